/*
 * Composes the sentence a user sees from an error's parts and keeps those parts readable beside
 * it.
 */
#include "AWS/AWSError.h"

#include <utility>

namespace AWS {

AWSError::AWSError(Kind kind, std::string text, std::string code, std::string message,
    std::optional<int> statusCode, std::string requestId)
    : UserFacingError(text)
    , m_kind(kind)
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_statusCode(statusCode)
    , m_requestId(std::move(requestId))
{ }

AWSError AWSError::serviceError(
    std::string code, std::string message, int statusCode, std::string requestId)
{
    // The code is copied because the original is still moved into m_code. With code "", message ""
    // and status 500 the text is "Unknown error (HTTP 500)", while code() stays empty.
    std::string text = code.empty() ? std::string("Unknown error") : code;
    if (!message.empty()) {
        text += ": " + message;
    }
    text += " (HTTP " + std::to_string(statusCode) + ")";
    return AWSError(Kind::service, std::move(text), std::move(code), std::move(message), statusCode,
        std::move(requestId));
}

} // namespace AWS
