#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The one way an AI request leaves the program: a blocking JSON POST over the project's HTTP
// client, from a worker thread. TLS peers are always verified; redirects are never followed
// (a 3xx is an answer like any other, so the key is never carried to another host); only
// https is spoken, except plain http to a loopback address (local stand-ins and tests).
// Nothing of a request, its headers or its body is ever printed or put in an error text.
namespace AITransport {

struct Reply
{
    int statusCode = 0;
    std::string body;
};

// No answer came. timedOut() when nothing moved for the whole inactivity limit (or the
// connection could not be made within it); code() is the HTTP client's result number and
// what() a readable description of the failure.
class Failure : public std::runtime_error
{
public:
    Failure(bool timedOut, int code, const std::string &description)
        : std::runtime_error(description)
        , m_timedOut(timedOut)
        , m_code(code)
    { }

    bool timedOut() const noexcept { return m_timedOut; }
    int code() const noexcept { return m_code; }

private:
    bool m_timedOut;
    int m_code;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// The endpoint's host name for messages; the whole text when it has none.
std::string hostOf(const std::string &endpoint);

// Sends the body to the endpoint (an absolute address) and waits for the whole answer.
// Throws UserFacingError when the endpoint is not https (or http to a loopback address),
// Failure when no answer came.
Reply post(const std::string &endpoint, const Headers &headers, const std::string &body,
    std::chrono::milliseconds inactivityTimeout);

} // namespace AITransport
