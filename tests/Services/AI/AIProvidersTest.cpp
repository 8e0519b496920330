#include "Services/AI/AIAnalysisError.h"
#include "Services/AI/ClaudeAPIProvider.h"
#include "Services/AI/InfrastructureSerializer.h"
#include "Services/AI/OpenAICompatibleProvider.h"

#include "support/FakeHttpServer.h"
#include "support/InMemoryKeyring.h"
#include "support/SampleRecords.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using nimbrel::test::FakeHttpServer;
using nimbrel::test::InMemoryKeyring;
using nlohmann::json;
using Provider = AIAPIKeyStore::Provider;
using Answer = FakeHttpServer::Answer;

constexpr const char *claudeKey = "sk-ant-test-0123456789";
constexpr const char *openAIKey = "sk-openai-test-0123456789";
constexpr const char *deepSeekKey = "sk-deepseek-test-0123456789";

// A complete assessment in the camelCase form the prompt asks for.
const json camelCaseAssessment = {
    {"executiveSummary", "Two public subnets; the database is not encrypted."},
    {"security",
        {{"findings",
             {{{"severity", "critical"}, {"title", "Open SSH"}, {"description", "22 open"}}}},
            {"recommendations", {"Close port 22"}}}},
    {"costOptimization", {{"findings", json::array()}, {"recommendations", json::array()}}},
    {"reliability",
        {{"findings", {{{"severity", "warning"}, {"title", "One AZ"}, {"description", "a"}}}},
            {"recommendations", {"Spread"}}}},
    {"performance", {{"findings", json::array()}, {"recommendations", json::array()}}},
    {"priorityActions", {{{"rank", 1}, {"action", "Close SSH"}, {"impact", "High"}}}},
};

AIAssessment expectedAssessment()
{
    return *AIAssessment::fromJSON(camelCaseAssessment.dump());
}

std::string claudeReply(const std::string &text, const json &extra = json::object())
{
    json reply = {{"id", "msg_1"}, {"type", "message"},
        {"content", {{{"type", "text"}, {"text", text}}}}, {"stop_reason", "end_turn"}};
    reply.update(extra);
    return reply.dump();
}

std::string chatReply(const json &content)
{
    return json {{"id", "chatcmpl-1"},
        {"choices", {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", content}}}}}}}
        .dump();
}

// Runs the analysis and returns the failure's user text, or "" when it succeeded.
std::string failureOf(const AIAnalysisProvider &provider, AIAnalysisError::Kind *kind = nullptr,
    std::int64_t *code = nullptr)
{
    try {
        provider.analyze(nimbrel::test::sampleGraph());
    } catch (const AIAnalysisError &error) {
        if (kind != nullptr)
            *kind = error.kind();
        if (code != nullptr)
            *code = error.statusCode();
        return error.what();
    }
    return {};
}

std::set<std::string> keysOf(const json &object)
{
    std::set<std::string> keys;
    for (const auto &[key, value] : object.items())
        keys.insert(key);
    return keys;
}

class AIProviderTest : public testing::Test
{
protected:
    AIProviderTest()
    {
        m_keyring.setKey(Provider::anthropic, claudeKey);
        m_keyring.setKey(Provider::openAI, openAIKey);
        m_keyring.setKey(Provider::deepSeek, deepSeekKey);
    }

    ClaudeAPIProvider claude(std::chrono::milliseconds timeout = std::chrono::seconds(90)) const
    {
        ClaudeAPIProvider::Configuration configuration;
        configuration.endpoint = m_server.baseURL() + "/v1/messages";
        configuration.statusHost = "status.anthropic.example";
        configuration.inactivityTimeout = timeout;
        return ClaudeAPIProvider(configuration);
    }

    OpenAICompatibleProvider openAI(
        std::chrono::milliseconds timeout = std::chrono::seconds(180)) const
    {
        OpenAICompatibleProvider::Configuration configuration;
        configuration.providerName = "OpenAI API";
        configuration.endpoint = m_server.baseURL() + "/v1/chat/completions";
        configuration.model = "gpt-5.4";
        configuration.keyStoreProvider = Provider::openAI;
        configuration.statusPage = "status.openai.example";
        configuration.inactivityTimeout = timeout;
        return OpenAICompatibleProvider(configuration);
    }

    OpenAICompatibleProvider deepSeek() const
    {
        OpenAICompatibleProvider::Configuration configuration;
        configuration.providerName = "DeepSeek API";
        configuration.endpoint = m_server.baseURL() + "/chat/completions";
        configuration.model = "deepseek-v4-pro";
        configuration.keyStoreProvider = Provider::deepSeek;
        configuration.statusPage = "status.deepseek.example";
        configuration.maxTokens = 16000;
        return OpenAICompatibleProvider(configuration);
    }

    InMemoryKeyring m_keyring;
    FakeHttpServer m_server;
};

TEST_F(AIProviderTest, ClaudeRequest)
{
    m_server.enqueue({.status = 200, .body = claudeReply(camelCaseAssessment.dump())});
    EXPECT_EQ(claude().analyze(nimbrel::test::sampleGraph()), expectedAssessment());

    ASSERT_EQ(m_server.requestCount(), 1u);
    const FakeHttpServer::Request request = m_server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/messages");
    EXPECT_EQ(request.header("x-api-key"), claudeKey);
    EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Authorization"), std::nullopt);

    const json body = json::parse(request.body);
    EXPECT_EQ(keysOf(body), (std::set<std::string> {"model", "max_tokens", "system", "messages"}));
    EXPECT_EQ(body["model"], "claude-sonnet-4-6");
    EXPECT_EQ(body["max_tokens"], 16000);
    EXPECT_TRUE(body["max_tokens"].is_number_integer());
    EXPECT_EQ(body["system"], std::string(AIAnalysisProvider::systemPrompt()));
    ASSERT_EQ(body["messages"].size(), 1u);
    EXPECT_EQ(keysOf(body["messages"][0]), (std::set<std::string> {"role", "content"}));
    EXPECT_EQ(body["messages"][0]["role"], "user");
    EXPECT_EQ(body["messages"][0]["content"],
        std::string(AIAnalysisProvider::strictLeadIn())
            + InfrastructureSerializer::serialize(nimbrel::test::sampleGraph()));
}

TEST_F(AIProviderTest, ChatCompletionsRequestInBothConfigurations)
{
    struct Case
    {
        const char *why;
        std::function<OpenAICompatibleProvider()> make;
        const char *path;
        const char *key;
        const char *model;
        std::optional<int> maxTokens;
    };
    const std::vector<Case> cases {
        {"OpenAI", [this] { return openAI(); }, "/v1/chat/completions", openAIKey, "gpt-5.4",
            std::nullopt},
        {"DeepSeek", [this] { return deepSeek(); }, "/chat/completions", deepSeekKey,
            "deepseek-v4-pro", 16000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const size_t before = m_server.requestCount();
        m_server.enqueue({.status = 200, .body = chatReply(camelCaseAssessment.dump())});
        EXPECT_EQ(c.make().analyze(nimbrel::test::sampleGraph()), expectedAssessment());

        ASSERT_EQ(m_server.requestCount(), before + 1);
        const FakeHttpServer::Request request = m_server.requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, c.path);
        EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + c.key);
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("x-api-key"), std::nullopt);

        const json body = json::parse(request.body);
        std::set<std::string> keys {"model", "response_format", "messages"};
        if (c.maxTokens)
            keys.insert("max_tokens");
        EXPECT_EQ(keysOf(body), keys);
        EXPECT_EQ(body["model"], c.model);
        EXPECT_EQ(body["response_format"], json({{"type", "json_object"}}));
        if (c.maxTokens) {
            EXPECT_EQ(body["max_tokens"], *c.maxTokens);
        }
        ASSERT_EQ(body["messages"].size(), 2u);
        EXPECT_EQ(body["messages"][0],
            json({{"role", "system"},
                {"content", std::string(AIAnalysisProvider::systemPrompt())}}));
        EXPECT_EQ(body["messages"][1],
            json({{"role", "user"},
                {"content",
                    std::string(AIAnalysisProvider::shortLeadIn())
                        + InfrastructureSerializer::serialize(nimbrel::test::sampleGraph())}}));
    }
}

TEST_F(AIProviderTest, AnswerTextsThatDecode)
{
    const std::string bare = camelCaseAssessment.dump(2);
    json snake = camelCaseAssessment;
    snake["executive_summary"] = snake["executiveSummary"];
    snake["cost_optimization"] = snake["costOptimization"];
    snake["priority_actions"] = snake["priorityActions"];
    snake.erase("executiveSummary");
    snake.erase("costOptimization");
    snake.erase("priorityActions");
    snake["unknownMember"] = {1, 2};

    struct Case
    {
        const char *why;
        std::string text;
        bool claudeDecodes;
        bool chatDecodes;
    };
    const std::vector<Case> cases {
        {"bare with blank lines around", "\n\n  " + bare + "\n \n", true, true},
        {"snake-case keys and an extra member", snake.dump(), true, true},
        {"fence line, answer, closing fence", "```json\n" + bare + "\n```", true, false},
        {"fences on the answer's own line", "```" + camelCaseAssessment.dump() + "```", true,
            false},
        {"prose before the answer", "Here is the review:\n" + bare, false, false},
        {"a fence in the middle", bare + "\n```\n", false, false},
    };
    const std::string parseFailure
        = "Failed to parse the AI assessment. The response was not in the expected format.";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m_server.enqueue({.status = 200, .body = claudeReply(c.text)});
        EXPECT_EQ(failureOf(claude()), c.claudeDecodes ? "" : parseFailure);
        m_server.enqueue({.status = 200, .body = chatReply(c.text)});
        EXPECT_EQ(failureOf(openAI()), c.chatDecodes ? "" : parseFailure);
    }
}

struct FailureRow
{
    const char *why;
    Answer answer;
    std::string expected;
    AIAnalysisError::Kind kind = AIAnalysisError::Kind::apiError;
};

void expectFailures(
    const AIAnalysisProvider &provider, FakeHttpServer &server, const std::vector<FailureRow> &rows)
{
    for (const FailureRow &row : rows) {
        SCOPED_TRACE(row.why);
        server.enqueue(row.answer);
        AIAnalysisError::Kind kind {};
        std::int64_t code = 0;
        EXPECT_EQ(failureOf(provider, &kind, &code), row.expected);
        EXPECT_EQ(kind, row.kind);
        if (row.kind == AIAnalysisError::Kind::apiError && row.answer.status != 200) {
            EXPECT_EQ(code, row.answer.status);
        }
    }
}

const std::string invalidResponseText = "Received an invalid response from the AI service.";
const std::string parseFailureText
    = "Failed to parse the AI assessment. The response was not in the expected format.";
constexpr auto invalidKind = AIAnalysisError::Kind::invalidResponse;
constexpr auto parseKind = AIAnalysisError::Kind::parsingFailed;

TEST_F(AIProviderTest, ClaudeFailureRows)
{
    const std::string html = "<html><body><h1>500 Internal Server Error</h1></body></html>";
    const std::string textBlockSecond
        = json {{"content",
                    {{{"type", "tool_use"}, {"id", "t"}},
                        {{"type", "text"}, {"text", camelCaseAssessment.dump()}}}}}
              .dump();
    // clang-format off
    expectFailures(claude(), m_server, {
        {"401 with an error object",
         {.status = 401, .body = R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})"},
         "API error (401): Anthropic API: invalid x-api-key"},
        {"500 with an HTML page", {.status = 500, .body = html}, "API error (500): Anthropic API: " + html},
        {"empty body", {.status = 529, .body = ""}, "API error (529): Anthropic API: "},
        {"body that is not UTF-8", {.status = 502, .body = "\xff\xfe bad"}, "API error (502): Anthropic API: Unknown error"},
        {"error member without a message", {.status = 400, .body = R"({"error":{"type":"x"}})"},
         R"(API error (400): Anthropic API: {"error":{"type":"x"}})"},
        {"a redirect is an answer, not followed",
         {.status = 307, .headers = {{"Location", "http://127.0.0.1:9/elsewhere"}}, .body = ""},
         "API error (307): Anthropic API: "},
        {"another 2xx", {.status = 201, .body = claudeReply(camelCaseAssessment.dump())},
         "API error (201): Anthropic API: " + claudeReply(camelCaseAssessment.dump())},
        {"200 that is not JSON", {.status = 200, .body = "<html></html>"}, invalidResponseText, invalidKind},
        {"200 without content", {.status = 200, .body = R"({"content":[]})"}, invalidResponseText, invalidKind},
        {"first block not text", {.status = 200, .body = textBlockSecond}, invalidResponseText, invalidKind},
        {"empty text", {.status = 200, .body = claudeReply("")}, invalidResponseText, invalidKind},
        {"cut off at the output limit",
         {.status = 200, .body = claudeReply(camelCaseAssessment.dump(), {{"stop_reason", "max_tokens"}})},
         "API error (200): Claude ran out of output tokens mid-response. Your infrastructure is "
         "larger than the v1.1 fixed limit can describe in one pass. Try the OpenAI API provider, "
         "or wait for the v1.2 model/token picker."},
        {"a stop reason of another type lets it through",
         {.status = 200, .body = claudeReply("{}", {{"stop_reason", 7}})}, parseFailureText, parseKind},
    });
    // clang-format on
    EXPECT_EQ(m_server.requestCount(), 13u) << "one request each, none retried or redirected";
}

TEST_F(AIProviderTest, ChatCompletionsFailureRows)
{
    // clang-format off
    expectFailures(openAI(), m_server, {
        {"401 with an error object",
         {.status = 401, .body = R"({"error":{"message":"Incorrect API key provided.","type":"invalid_request_error"}})"},
         "API error (401): OpenAI API: Incorrect API key provided."},
        {"429", {.status = 429, .body = R"({"error":{"message":"Rate limit reached"}})"},
         "API error (429): OpenAI API: Rate limit reached"},
        {"empty body", {.status = 500, .body = ""}, "API error (500): OpenAI API: "},
        {"redirect", {.status = 301, .headers = {{"Location", "https://example.invalid/"}}, .body = "moved"},
         "API error (301): OpenAI API: moved"},
        {"no choices", {.status = 200, .body = R"({"choices":[]})"}, invalidResponseText, invalidKind},
        {"content null", {.status = 200, .body = chatReply(nullptr)}, invalidResponseText, invalidKind},
        {"message missing", {.status = 200, .body = R"({"choices":[{"index":0}]})"}, invalidResponseText, invalidKind},
        {"blank content", {.status = 200, .body = chatReply(" \n\t\n ")}, parseFailureText, parseKind},
    });
    expectFailures(deepSeek(), m_server, {
        {"503 that is not JSON", {.status = 503, .body = "Service Unavailable"},
         "API error (503): DeepSeek API: Service Unavailable"},
    });
    // clang-format on
}

TEST_F(AIProviderTest, NoKeyMeansNothingIsSent)
{
    const std::string notConfigured
        = "AI provider is not configured. Go to Settings to set up your AI connection.";
    m_keyring.setKey(Provider::openAI, "");
    EXPECT_EQ(failureOf(openAI()), notConfigured) << "an empty key";

    InMemoryKeyring empty;
    EXPECT_EQ(failureOf(claude()), notConfigured);
    EXPECT_EQ(failureOf(deepSeek()), notConfigured);

    // A keyring that cannot be read is not a missing key.
    empty.failReads(SecretStore::interactionNotAllowed);
    EXPECT_EQ(failureOf(openAI()), "API error (-25308): Keychain read failed (OSStatus -25308)");
    EXPECT_EQ(m_server.requestCount(), 0u);
}

TEST_F(AIProviderTest, TimeOutTextsNameProviderHostSecondsAndStatusPage)
{
    const auto limit = std::chrono::seconds(1);
    m_server.enqueue({.status = 200, .body = claudeReply("{}"), .delay = std::chrono::seconds(5)});
    std::int64_t code = 0;
    EXPECT_EQ(failureOf(claude(limit), nullptr, &code),
        "API error (-1): Anthropic API (127.0.0.1) did not respond within 1 seconds. The service "
        "may be slow, your network may be blocking the domain, or the request is unusually "
        "large. Check status.anthropic.example.");
    EXPECT_EQ(code, -1);

    // Headers arrive, then the body stalls: inactivity all the same.
    m_server.enqueue({.status = 200,
        .body = chatReply(camelCaseAssessment.dump()),
        .stallAfterHeaders = std::chrono::seconds(5)});
    EXPECT_EQ(failureOf(openAI(limit)),
        "API error (-1): OpenAI API (127.0.0.1) did not respond within 1 seconds. The service may "
        "be slow, or your network may be blocking the domain. Check status.openai.example.");

    EXPECT_EQ(ClaudeAPIProvider::Configuration {}.inactivityTimeout, std::chrono::seconds(90));
    EXPECT_EQ(
        OpenAICompatibleProvider::Configuration {}.inactivityTimeout, std::chrono::seconds(180));
}

TEST_F(AIProviderTest, TransportFailuresCarryTheTransportCode)
{
    // libcurl's numbers: 52 for a connection closed without an answer, 7 for a refused one.
    m_server.enqueue({.dropConnection = true});
    std::int64_t code = 0;
    std::string text = failureOf(claude(), nullptr, &code);
    EXPECT_TRUE(text.starts_with("API error (52): Network error reaching Anthropic API: ")) << text;
    EXPECT_EQ(code, 52);

    m_server.enqueue({.dropConnection = true});
    text = failureOf(deepSeek(), nullptr, &code);
    EXPECT_TRUE(text.starts_with("API error (52): Network error reaching DeepSeek API: ")) << text;

    const std::string base = m_server.baseURL();
    m_server.stop();
    OpenAICompatibleProvider::Configuration refused = openAI().configuration();
    refused.endpoint = base + "/v1/chat/completions";
    text = failureOf(OpenAICompatibleProvider(refused), nullptr, &code);
    EXPECT_TRUE(text.starts_with("API error (7): Network error reaching OpenAI API: ")) << text;
    EXPECT_EQ(code, 7);
}

TEST_F(AIProviderTest, EndpointsMustBeHttpsExceptOnThisComputer)
{
    const std::vector<std::string> refused {
        "http://example.com/v1/messages",
        "http://10.0.0.1/v1/messages",
        "ftp://127.0.0.1/v1/messages",
        "https://user:secret@example.com/v1/messages",
        "not an address",
    };
    for (const std::string &endpoint : refused) {
        SCOPED_TRACE(endpoint);
        ClaudeAPIProvider::Configuration configuration = claude().configuration();
        configuration.endpoint = endpoint;
        EXPECT_THROW(ClaudeAPIProvider(configuration).analyze(nimbrel::test::sampleGraph()),
            UserFacingError);
        try {
            ClaudeAPIProvider(configuration).analyze(nimbrel::test::sampleGraph());
        } catch (const AIAnalysisError &) {
            ADD_FAILURE() << "sent";
        } catch (const UserFacingError &) { }
    }

    m_server.enqueue({.status = 200, .body = claudeReply(camelCaseAssessment.dump())});
    ClaudeAPIProvider::Configuration local = claude().configuration();
    local.endpoint = "http://localhost:" + std::to_string(m_server.port()) + "/v1/messages";
    EXPECT_EQ(ClaudeAPIProvider(local).analyze(nimbrel::test::sampleGraph()), expectedAssessment());
    EXPECT_EQ(m_server.requestCount(), 1u);
}

TEST_F(AIProviderTest, TheKeyIsNeverPrintedNorRepeatedInAFailureText)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // A service (or a proxy in front of it) that repeats the request's key in its error.
    m_server.enqueue({.status = 401,
        .body = std::string(R"({"error":{"message":"key )") + openAIKey + R"( is revoked"}})"});
    const std::string openAIText = failureOf(openAI());
    m_server.enqueue({.status = 403, .body = std::string("denied for ") + claudeKey});
    const std::string claudeText = failureOf(claude());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(openAIText, "API error (401): OpenAI API: key [API key] is revoked");
    EXPECT_EQ(claudeText, "API error (403): Anthropic API: denied for [API key]");
    for (const char *key : {claudeKey, openAIKey}) {
        EXPECT_EQ(out.find(key), std::string::npos) << out;
        EXPECT_EQ(err.find(key), std::string::npos) << err;
    }
}

} // namespace
