#pragma once

#include "AWS/CancellationFlag.h"
#include "AWS/HttpRequest.h"
#include "AWS/HttpResponse.h"

#include <chrono>
#include <optional>

namespace AWS {

// Blocking HTTPS over libcurl, one request per call, safe to use from several threads.
//
// TLS peers and host names are always verified. Proxies come from the environment the way
// libcurl reads it (http_proxy, https_proxy, no_proxy). Redirects are not followed. Nothing
// about a request or its answer is ever printed.
//
// Failures throw AWSError: timeout when the connect time-out, the inactivity time-out (no
// byte moved for that long once connected) or the deadline (the whole call) runs out,
// cancelled when a flag is set, network for every other transport failure. Any HTTP status is
// an answer, not an error.
class HttpTransport
{
public:
    struct Settings
    {
        std::chrono::milliseconds connectTimeout {std::chrono::seconds(10)};
        std::chrono::milliseconds inactivityTimeout {std::chrono::seconds(60)};
        // The longest a call may take from start to end, however steadily its answer trickles
        // in; none when absent.
        std::optional<std::chrono::milliseconds> deadline;
        // An answer body beyond this ends the call (malformedResponse) rather than memory.
        size_t maxBodyBytes = size_t(256) * 1024 * 1024;
    };

    HttpTransport() = default;
    explicit HttpTransport(Settings settings);

    const Settings &settings() const noexcept { return m_settings; }

    // Either flag may be null; each is checked about every 100 ms.
    HttpResponse send(const HttpRequest &request, const CancellationFlag *cancel = nullptr,
        const CancellationFlag *alsoCancel = nullptr) const;

private:
    Settings m_settings;
};

} // namespace AWS
