/*
 * Asks Claude for an assessment and digs the model's JSON out of the answer. analyze() gets the
 * key before it serializes the graph, so a missing key costs no work, then builds the body and the
 * Request. The reply passes through send(), modelText(), stripMarkdownFences() and
 * decodeAssessment() in that order, each throwing or handing plain text on. No state changes
 * between calls; only the configuration is kept.
 */
#include "Services/AI/ClaudeAPIProvider.h"

#include "Platform/UnicodeText.h"
#include "Services/AI/AIAnalysisError.h"
#include "Services/AI/InfrastructureSerializer.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// The name every failure text of this provider carries, so that the error card recognises
// the service even where Anthropic's own message does not name it.
constexpr const char *anthropicProviderName = "Anthropic API";

// Looks at every element although only the first block is read later, so one stray non-object
// rejects the whole answer. An empty array passes, which is why modelText() tests for that
// separately.
bool isArrayOfObjects(const json &value)
{
    if (!value.is_array())
        return false;
    for (const json &element : value) {
        if (!element.is_object())
            return false;
    }
    return true;
}

// The model's text: the first content block, which must be a non-empty text block.
std::string modelText(const std::string &body)
{
    // With exceptions turned off, malformed JSON gives a discarded value. That is not an object,
    // so bad syntax and a wrong top level both end as invalidResponse.
    const json document = json::parse(body, nullptr, false);
    if (!document.is_object())
        throw AIAnalysisError::invalidResponse();
    const auto content = document.find("content");
    if (content == document.end() || !isArrayOfObjects(*content) || content->empty())
        throw AIAnalysisError::invalidResponse();
    const json &first = content->front();
    const auto type = first.find("type");
    const auto text = first.find("text");
    if (type == first.end() || *type != "text" || text == first.end() || !text->is_string()
        || text->get_ref<const std::string &>().empty())
        throw AIAnalysisError::invalidResponse();

    // An answer cut off at the output limit fails even when what arrived happens to decode.
    if (const auto stop = document.find("stop_reason");
        stop != document.end() && *stop == "max_tokens")
        throw AIAnalysisError::apiError(200,
            "Claude ran out of output tokens mid-response. Your infrastructure is larger than "
            "the v1.1 fixed limit can describe in one pass. Try the OpenAI API provider, or wait "
            "for the v1.2 model/token picker.");
    return text->get<std::string>();
}

} // namespace

ClaudeAPIProvider::ClaudeAPIProvider(Configuration configuration)
    : m_configuration(std::move(configuration))
{ }

std::string ClaudeAPIProvider::stripMarkdownFences(std::string_view text)
{
    std::string result = UnicodeText::trimmed(text);
    if (!result.starts_with("```"))
        return result;
    // The whole first line goes, and with it a language tag: three backticks plus "json", a line
    // feed, {"a":1}, a line feed and three backticks leave {"a":1}. Without a line feed only the
    // three backticks are cut, so a tag on that line would stay.
    if (const std::size_t lineFeed = result.find('\n'); lineFeed != std::string::npos)
        result.erase(0, lineFeed + 1);
    else
        result.erase(0, 3);
    if (result.ends_with("```"))
        result.erase(result.size() - 3);
    return UnicodeText::trimmed(result);
}

AIAssessment ClaudeAPIProvider::analyze(const InfrastructureGraph &graph) const
{
    const std::string key = requireKey(AIAPIKeyStore::Provider::anthropic);
    const std::string user
        = std::string(strictLeadIn()) + InfrastructureSerializer::serialize(graph);
    const json body {
        {"model", m_configuration.model},
        {"max_tokens", m_configuration.maxTokens},
        {"system", systemPrompt()},
        {"messages", json::array({{{"role", "user"}, {"content", user}}})},
    };

    Request request;
    request.providerName = anthropicProviderName;
    request.endpoint = m_configuration.endpoint;
    request.headers = {
        {"x-api-key", key},
        {"anthropic-version", m_configuration.anthropicVersion},
        {"Content-Type", "application/json"},
    };
    // Strict dumping throws on invalid UTF-8; the replace handler writes U+FFFD instead, so a
    // resource name with broken bytes does not stop the analysis.
    request.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    request.inactivityTimeout = m_configuration.inactivityTimeout;
    request.timeoutMessage = std::string(anthropicProviderName) + " ("
        + AITransport::hostOf(m_configuration.endpoint) + ") did not respond within "
        + wholeSeconds(m_configuration.inactivityTimeout)
        + " seconds. The service may be slow, your network may be blocking the domain, or the "
          "request is unusually large. Check "
        + m_configuration.statusHost + ".";
    request.apiKey = key;

    return decodeAssessment(stripMarkdownFences(modelText(send(request))));
}
