/*
 * Sends the inventory as a system and a user message and decodes the first choice of the answer.
 * The configuration supplies the service's name, address, model, key slot and token limit, so one
 * class serves several services. analyze() fetches the key first, then serializes the graph,
 * builds the Request and passes the reply through modelText() and trimming to decodeAssessment().
 * An answer of the wrong shape fails as invalidResponse, blank text as parsingFailed.
 */
#include "Services/AI/OpenAICompatibleProvider.h"

#include "Platform/UnicodeText.h"
#include "Services/AI/AIAnalysisError.h"
#include "Services/AI/InfrastructureSerializer.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// The model's text: the first choice's message content, which must be a string.
std::string modelText(const std::string &body)
{
    // A parse failure yields a discarded value instead of an exception, and the object test below
    // catches it.
    const json document = json::parse(body, nullptr, false);
    if (!document.is_object())
        throw AIAnalysisError::invalidResponse();
    const auto choices = document.find("choices");
    if (choices == document.end() || !choices->is_array() || choices->empty())
        throw AIAnalysisError::invalidResponse();
    // All choices are checked though only the first is used; a non-object in any place rejects the
    // answer.
    for (const json &choice : *choices) {
        if (!choice.is_object())
            throw AIAnalysisError::invalidResponse();
    }
    const json &first = choices->front();
    const auto message = first.find("message");
    if (message == first.end() || !message->is_object())
        throw AIAnalysisError::invalidResponse();
    const auto content = message->find("content");
    // A null content, like a missing one, counts as a wrong shape. An empty string passes and is
    // caught in analyze().
    if (content == message->end() || !content->is_string())
        throw AIAnalysisError::invalidResponse();
    return content->get<std::string>();
}

} // namespace

OpenAICompatibleProvider::OpenAICompatibleProvider(Configuration configuration)
    : m_configuration(std::move(configuration))
{ }

AIAssessment OpenAICompatibleProvider::analyze(const InfrastructureGraph &graph) const
{
    const std::string key = requireKey(m_configuration.keyStoreProvider);
    const std::string user
        = std::string(shortLeadIn()) + InfrastructureSerializer::serialize(graph);
    json body {
        {"model", m_configuration.model},
        {"response_format", {{"type", "json_object"}}},
        {"messages",
            json::array({
                {{"role", "system"}, {"content", systemPrompt()}},
                {{"role", "user"}, {"content", user}},
            })},
    };
    // Tests whether a limit is set, not its value, so a stored 0 would still be sent.
    if (m_configuration.maxTokens)
        body["max_tokens"] = *m_configuration.maxTokens;

    Request request;
    request.providerName = m_configuration.providerName;
    request.endpoint = m_configuration.endpoint;
    request.headers = {
        {"Authorization", "Bearer " + key},
        {"Content-Type", "application/json"},
    };
    // Invalid UTF-8 in the inventory becomes U+FFFD here, where the default handler would throw.
    request.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    request.inactivityTimeout = m_configuration.inactivityTimeout;
    request.timeoutMessage = m_configuration.providerName + " ("
        + AITransport::hostOf(m_configuration.endpoint) + ") did not respond within "
        + wholeSeconds(m_configuration.inactivityTimeout)
        + " seconds. The service may be slow, or your network may be blocking the domain. Check "
        + m_configuration.statusPage + ".";
    request.apiKey = key;

    // Unlike Claude's answers, a code fence is not removed here: the service was asked for
    // JSON output, and a fenced answer fails to decode.
    const std::string text = UnicodeText::trimmed(modelText(send(request)));
    if (text.empty())
        throw AIAnalysisError::parsingFailed();
    return decodeAssessment(text);
}
