#pragma once

#include "Models/UserFacingError.h"

#include <optional>
#include <string>

namespace AWS {

// The one error type of the AWS client layer. what() is the ready-to-show sentence; for a
// service error it holds the service's error code and message, for example
// "DryRunOperation: Request would have succeeded, but DryRun flag is set. (HTTP 412)".
// It never holds a key, a session token, a signature or a request body.
class AWSError : public UserFacingError
{
public:
    enum class Kind {
        service, // the service answered with an error envelope (code and message)
        network, // no answer: resolve, connect, TLS or a dropped connection
        timeout, // the connect or inactivity time-out ran out
        cancelled, // a CancellationFlag ended the call
        malformedResponse, // an answer that could not be read, or a member of the wrong type
        configuration, // the client cannot be made (unknown service or region, bad override)
    };

    AWSError(Kind kind, std::string text, std::string code = {}, std::string message = {},
        std::optional<int> statusCode = std::nullopt, std::string requestId = {});

    // A service error from its parts; what() becomes "<code>: <message> (HTTP <status>)".
    static AWSError serviceError(
        std::string code, std::string message, int statusCode, std::string requestId = {});

    Kind kind() const noexcept { return m_kind; }
    // The service's error code ("AccessDenied", "ThrottlingException"), without any
    // namespace prefix; empty unless kind() is service (or a malformed error answer).
    const std::string &code() const noexcept { return m_code; }
    const std::string &message() const noexcept { return m_message; }
    // The HTTP status of the answer, when there was one.
    std::optional<int> statusCode() const noexcept { return m_statusCode; }
    const std::string &requestId() const noexcept { return m_requestId; }
    // For a call that got no answer (network, timeout): the HTTP client's own result number
    // (libcurl's), which callers outside the AWS layer report as the failure's code; 0 when
    // there is none.
    int transportCode() const noexcept { return m_transportCode; }
    AWSError &setTransportCode(int code) noexcept
    {
        m_transportCode = code;
        return *this;
    }

private:
    Kind m_kind;
    std::string m_code;
    std::string m_message;
    std::optional<int> m_statusCode;
    std::string m_requestId;
    int m_transportCode = 0;
};

} // namespace AWS
