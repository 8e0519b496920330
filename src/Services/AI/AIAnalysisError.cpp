/*
 * Builds each kind of error through a named factory over the private constructor; apiError
 * composes its text from a code and a message, while the others use a fixed text with code 0 and
 * an empty message.
 */
#include "Services/AI/AIAnalysisError.h"

AIAnalysisError::AIAnalysisError(
    Kind kind, const std::string &text, std::int64_t statusCode, std::string message)
    : UserFacingError(text)
    , m_kind(kind)
    , m_statusCode(statusCode)
    , m_message(std::move(message))
{ }

AIAnalysisError AIAnalysisError::apiError(std::int64_t statusCode, std::string message)
{
    // Composed before message is moved away in the return. Code 401 with "Bad key" reads "API
    // error (401): Bad key".
    const std::string text = "API error (" + std::to_string(statusCode) + "): " + message;
    return AIAnalysisError(Kind::apiError, text, statusCode, std::move(message));
}

AIAnalysisError AIAnalysisError::parsingFailed()
{
    return AIAnalysisError(Kind::parsingFailed,
        "Failed to parse the AI assessment. The response was not in the expected format.", 0, {});
}

AIAnalysisError AIAnalysisError::notConfigured()
{
    return AIAnalysisError(Kind::notConfigured,
        "AI provider is not configured. Go to Settings to set up your AI connection.", 0, {});
}

AIAnalysisError AIAnalysisError::invalidResponse()
{
    return AIAnalysisError(
        Kind::invalidResponse, "Received an invalid response from the AI service.", 0, {});
}
