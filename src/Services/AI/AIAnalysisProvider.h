#pragma once

#include "Models/AIAssessment.h"
#include "Models/InfrastructureGraph.h"
#include "Services/AI/AIAPIKeyStore.h"
#include "Services/AI/AITransport.h"

#include <chrono>
#include <string>
#include <string_view>

// An AI service that reviews an infrastructure graph: one request, one assessment. A provider
// holds only its configuration; nothing survives from one call to the next, and nothing is
// cached or retried.
class AIAnalysisProvider
{
public:
    virtual ~AIAnalysisProvider() = default;

    // Blocking: runs on a worker thread while the caller's main thread waits for the result.
    // Reads the provider's key from the keyring (a keyring failure passes through), fails with
    // AIAnalysisError::notConfigured before anything is sent when there is none, sends one
    // request and decodes the model's answer. Failures are AIAnalysisError values, except a
    // refused endpoint (UserFacingError).
    virtual AIAssessment analyze(const InfrastructureGraph &graph) const = 0;

    // The instructions every provider sends with the inventory.
    static std::string_view systemPrompt();
    // Placed directly before the inventory text in the user message: the strict one asks a
    // model that tends to wrap its answer in a code fence not to.
    static std::string_view strictLeadIn();
    static std::string_view shortLeadIn();

    // The model's text as an assessment: JSON whose keys may be camelCase or snake_case, every
    // member required and strictly typed. Throws AIAnalysisError::parsingFailed otherwise.
    static AIAssessment decodeAssessment(std::string_view text);

protected:
    // The stored key, used exactly as stored; AIAnalysisError::notConfigured when there is none.
    static std::string requireKey(AIAPIKeyStore::Provider provider);

    struct Request
    {
        // Names the service in every failure text: "OpenAI API", "Anthropic API".
        std::string providerName;
        std::string endpoint;
        AITransport::Headers headers;
        std::string body;
        std::chrono::milliseconds inactivityTimeout {0};
        // The failure text when nothing came back within the inactivity limit.
        std::string timeoutMessage;
        // Never appears in a failure text, even where the service's answer repeats it.
        std::string apiKey;
    };

    // Sends the request once and returns the body of a status-200 answer. Otherwise fails with
    // AIAnalysisError::apiError: -1 and the time-out text; the transport's code and "Network
    // error reaching <provider>: <description>"; or the status and "<provider>: " followed by
    // the answer's "error"."message", else its body, else "Unknown error".
    static std::string send(const Request &request);

    // The whole number of seconds of a time-out, as the failure texts give it.
    static std::string wholeSeconds(std::chrono::milliseconds timeout);
};
