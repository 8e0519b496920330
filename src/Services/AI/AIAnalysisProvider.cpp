/*
 * Holds the prompt texts and the steps around one request: requireKey obtains the key, send posts
 * the request, and decodeAssessment turns the model's text into an assessment. send hands back the
 * body of a 200 reply unparsed, and turns transport failures and other statuses into
 * AIAnalysisError. Messages taken from the transport or the service pass through withoutKey first,
 * since they may repeat the API key and end up in user text.
 */
#include "Services/AI/AIAnalysisProvider.h"

#include "Platform/UnicodeText.h"
#include "Services/AI/AIAnalysisError.h"

#include <nlohmann/json.hpp>

namespace {

// decodeAssessment reads the model's answer with AIAssessment::fromJSON, so a change to the field
// names or nesting requested here has to agree with that parser.
constexpr std::string_view systemPromptText
    = R"PROMPT(You are an AWS Solutions Architect reviewing a client's AWS infrastructure. Analyze the infrastructure inventory provided and generate a comprehensive assessment based strictly on the AWS Well-Architected Framework (Security, Reliability, Performance Efficiency, Cost Optimization, and Operational Excellence pillars).

You MUST respond with valid JSON only. No markdown, no code fences, no explanation outside the JSON.

The JSON must follow this exact structure:
{
  "executiveSummary": "2-3 sentence overview of the infrastructure health and key concerns",
  "security": {
    "findings": [
      {"severity": "critical|warning|info", "title": "Short title", "description": "Detailed finding"}
    ],
    "recommendations": ["Actionable recommendation 1", "Actionable recommendation 2"]
  },
  "costOptimization": {
    "findings": [
      {"severity": "critical|warning|info", "title": "Short title", "description": "Detailed finding"}
    ],
    "recommendations": ["Actionable recommendation 1"]
  },
  "reliability": {
    "findings": [
      {"severity": "critical|warning|info", "title": "Short title", "description": "Detailed finding"}
    ],
    "recommendations": ["Actionable recommendation 1"]
  },
  "performance": {
    "findings": [
      {"severity": "critical|warning|info", "title": "Short title", "description": "Detailed finding"}
    ],
    "recommendations": ["Actionable recommendation 1"]
  },
  "priorityActions": [
    {"rank": 1, "action": "What to do", "impact": "Expected improvement"}
  ]
}

Rules:
- Base all findings on AWS official best practices
- Severity "critical" = immediate risk, "warning" = should address soon, "info" = suggestion for improvement
- Provide at least 2 findings per section
- Provide at least 3 priority actions, ranked by urgency
- Be specific: reference actual resource names and IDs from the inventory
- Focus on actionable, concrete recommendations)PROMPT";

// Refers to the schema without repeating it, so it only makes sense when sent together with
// systemPromptText. The blank line at its end sets it apart from the text that follows.
constexpr std::string_view strictLeadInText
    = "Analyze this AWS infrastructure and respond with ONLY a valid JSON object matching the "
      "schema described in the system prompt. Do NOT wrap the output in markdown code fences "
      "(```json ... ```). Do NOT include any prose before or after the JSON object. Begin your "
      "response with `{` and end it with `}`.\n\n";

constexpr std::string_view shortLeadInText
    = "Analyze this AWS infrastructure and respond in json format:\n\n";

// Takes the string at error.message, so {"error":{"message":"Bad key"}} gives Bad key. Any other
// shape gives nothing, and send then falls back to the body itself.
std::optional<std::string> parseErrorMessage(const std::string &body)
{
    // The false turns parse exceptions off. Malformed text, such as an HTML error page, becomes a
    // discarded value, which is not an object and fails the next check.
    const nlohmann::json document = nlohmann::json::parse(body, nullptr, false);
    if (!document.is_object())
        return std::nullopt;
    const auto error = document.find("error");
    if (error == document.end() || !error->is_object())
        return std::nullopt;
    const auto message = error->find("message");
    if (message == error->end() || !message->is_string())
        return std::nullopt;
    return message->get<std::string>();
}

std::string withoutKey(std::string text, const std::string &key)
{
    // An empty search string is found at every position, so without this return the loop would
    // insert the marker endlessly.
    if (key.empty())
        return text;
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
        text.replace(at, key.size(), "[API key]");
    return text;
}

} // namespace

std::string_view AIAnalysisProvider::systemPrompt()
{
    return systemPromptText;
}

std::string_view AIAnalysisProvider::strictLeadIn()
{
    return strictLeadInText;
}

std::string_view AIAnalysisProvider::shortLeadIn()
{
    return shortLeadInText;
}

AIAssessment AIAnalysisProvider::decodeAssessment(std::string_view text)
{
    std::optional<AIAssessment> assessment = AIAssessment::fromJSON(text);
    if (!assessment)
        throw AIAnalysisError::parsingFailed();
    // The dereferenced optional is not a plain local variable, so the return would copy the
    // assessment without the explicit move.
    return std::move(*assessment);
}

std::string AIAnalysisProvider::requireKey(AIAPIKeyStore::Provider provider)
{
    // A keyring failure, such as a locked keyring, leaves load as an apiError and passes through
    // here. Only an absent key becomes notConfigured, so the user is not told to set up a key that
    // merely could not be read.
    std::optional<std::string> key = AIAPIKeyStore::load(provider);
    if (!key || key->empty())
        throw AIAnalysisError::notConfigured();
    return std::move(*key);
}

std::string AIAnalysisProvider::wholeSeconds(std::chrono::milliseconds timeout)
{
    // The cast drops the fraction: 1500 ms gives "1", and anything under a second gives "0".
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count());
}

std::string AIAnalysisProvider::send(const Request &request)
{
    AITransport::Reply reply;
    try {
        reply = AITransport::post(
            request.endpoint, request.headers, request.body, request.inactivityTimeout);
    } catch (const AITransport::Failure &failure) {
        // A time-out gets the request's own message and the fixed code -1 in place of the
        // transport's code and text.
        if (failure.timedOut())
            throw AIAnalysisError::apiError(-1, request.timeoutMessage);
        throw AIAnalysisError::apiError(failure.code(),
            "Network error reaching " + request.providerName + ": "
                + withoutKey(failure.what(), request.apiKey));
    }
    // Tested before the comparison with 200, which would otherwise report a reply without a status
    // as an apiError with code 0.
    if (reply.statusCode == 0)
        throw AIAnalysisError::invalidResponse();
    if (reply.statusCode != 200) {
        std::optional<std::string> message = parseErrorMessage(reply.body);
        // The whole body serves as the message when it holds no error.message. Bytes that are not
        // UTF-8 are kept out of the user text, while an empty body passes and leaves nothing after
        // the provider's name and colon.
        if (!message)
            message = UnicodeText::isValidUTF8(reply.body) ? reply.body : "Unknown error";
        throw AIAnalysisError::apiError(reply.statusCode,
            request.providerName + ": " + withoutKey(std::move(*message), request.apiKey));
    }
    // A member of a local object is not moved implicitly on return, so the explicit move avoids
    // copying the body.
    return std::move(reply.body);
}
