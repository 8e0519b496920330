#pragma once

#include "Models/UserFacingError.h"

#include <cstdint>
#include <string>

// The error of the AI side: a failed assessment request, or a keychain failure of the AI key
// store. what() is the user text, which the error card classifies by its words, so every
// message is fixed.
class AIAnalysisError : public UserFacingError
{
public:
    enum class Kind {
        // Anything with a message of its own: a status other than 200, a transport failure
        // (-1 for a time-out), an answer cut off at the output limit, a keychain failure.
        apiError,
        // The model's text was empty or did not decode into an assessment.
        parsingFailed,
        // The chosen provider has no API key.
        notConfigured,
        // Not an HTTP answer, or no model text where the answer should carry it.
        invalidResponse,
    };

    // "API error (<statusCode>): <message>"
    static AIAnalysisError apiError(std::int64_t statusCode, std::string message);
    static AIAnalysisError parsingFailed();
    static AIAnalysisError notConfigured();
    static AIAnalysisError invalidResponse();

    Kind kind() const noexcept { return m_kind; }
    // For apiError only; 0 and empty otherwise.
    std::int64_t statusCode() const noexcept { return m_statusCode; }
    const std::string &message() const noexcept { return m_message; }

private:
    AIAnalysisError(
        Kind kind, const std::string &text, std::int64_t statusCode, std::string message);

    Kind m_kind;
    std::int64_t m_statusCode;
    std::string m_message;
};
