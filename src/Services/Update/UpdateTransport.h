#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

// The self-updater's two requests over libcurl: the feed, read into memory, and the archive,
// written to a file. Both send "User-Agent: Nimbrel-Updater", verify TLS peers and host names,
// follow at most five redirects and only to https, and give up after `inactivity` without a
// byte received. Blocking; safe on any thread.
namespace UpdateTransport {

// The request did not complete: no connection, a time-out, a TLS failure. what() is the
// description shown after "Couldn't reach the update server: " or "The download failed: ".
class TransportError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The stop token was triggered while the transfer ran.
class Stopped : public std::exception
{ };

struct Answer
{
    // None for an address without HTTP (a file address).
    std::optional<int> status;
    std::string body;
};

// The answer's body is capped at `maxBodyBytes`; a longer one is a TransportError.
Answer fetch(const std::string &url, std::chrono::seconds inactivity, std::size_t maxBodyBytes);

using Progress = std::function<void(std::int64_t received, std::int64_t expected)>;

// Writes the body to the open file `fd` when the status is 200 (or there is no status); for any
// other status nothing is written and the status is returned. `progress` gets the bytes
// received so far and the total the server announced (0 when it gave none), on the calling
// thread, whenever more have arrived.
std::optional<int> download(const std::string &url, int fd, std::chrono::seconds inactivity,
    const Progress &progress, std::stop_token stop);

} // namespace UpdateTransport
