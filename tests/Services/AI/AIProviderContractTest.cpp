/*
 * Pins down the fixed texts of the AI providers, the strict reading of an assessment, and the
 * provider that the factory builds from the stored settings. The factory tests write settings into
 * a TemporaryDefaults and then call AIProviderFactory::make, which follows the choice stored at
 * that moment. The last test adds a keyring that counts its reads, to show that a key is looked up
 * when analyze runs and not when the provider is made.
 */
#include "Services/AI/AIAnalysisError.h"
#include "Services/AI/AIEndpoints.h"
#include "Services/AI/AIProviderFactory.h"
#include "Services/AI/ClaudeAPIProvider.h"
#include "Services/AI/OpenAICompatibleProvider.h"

#include "support/InMemoryKeyring.h"
#include "support/SampleRecords.h"
#include "support/TemporaryDefaults.h"

#include "Models/AISettings.h"
#include "Platform/Defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(AIProviderContract, PromptAndLeadIns)
{
    const std::string_view prompt = AIAnalysisProvider::systemPrompt();
    // Length, line count, beginning and end stand in for the whole text, so an edit that changes
    // the length fails here. The last line has no newline after it, hence 42 newlines for 43
    // lines.
    EXPECT_EQ(prompt.size(), 1912u);
    EXPECT_EQ(std::count(prompt.begin(), prompt.end(), '\n'), 42) << "43 lines";
    EXPECT_TRUE(prompt.starts_with("You are an AWS Solutions Architect reviewing"));
    EXPECT_TRUE(prompt.ends_with("- Focus on actionable, concrete recommendations"));

    const std::string_view strict = AIAnalysisProvider::strictLeadIn();
    EXPECT_EQ(strict.size(), 301u);
    // Both lead-ins end with an empty line, which sets them off from the text that follows.
    EXPECT_TRUE(strict.ends_with("Begin your response with `{` and end it with `}`.\n\n"));
    EXPECT_EQ(AIAnalysisProvider::shortLeadIn(),
        "Analyze this AWS infrastructure and respond in json format:\n\n");
}

TEST(AIProviderContract, UserTexts)
{
    // The text is put together from the code and the message. An empty message still leaves the
    // colon and the blank, and message() gives the bare part back.
    EXPECT_STREQ(AIAnalysisError::apiError(-1001, "offline").what(), "API error (-1001): offline");
    EXPECT_STREQ(AIAnalysisError::apiError(429, "").what(), "API error (429): ");
    EXPECT_EQ(AIAnalysisError::apiError(7, "m").message(), "m");
    EXPECT_STREQ(AIAnalysisError::parsingFailed().what(),
        "Failed to parse the AI assessment. The response was not in the expected format.");
    EXPECT_STREQ(AIAnalysisError::notConfigured().what(),
        "AI provider is not configured. Go to Settings to set up your AI connection.");
    EXPECT_STREQ(AIAnalysisError::invalidResponse().what(),
        "Received an invalid response from the AI service.");
}

TEST(AIProviderContract, StrictDecoding)
{
    // RANK is a placeholder that makes this invalid JSON until it is replaced.
    const std::string good = R"({"executiveSummary":"s",
        "security":{"findings":[{"severity":"info","title":"t","description":"d"}],"recommendations":[]},
        "costOptimization":{"findings":[],"recommendations":["r"]},
        "reliability":{"findings":[],"recommendations":[]},
        "performance":{"findings":[],"recommendations":[]},
        "priorityActions":[{"rank":RANK,"action":"a","impact":"i"}]})";
    // Puts the raw token in place of the four letters, in a copy, so that good can be used again.
    // The search minds case and passes over the key "rank". A quoted token gives "rank":"1", a
    // string where a number belongs.
    const auto with = [&good](const std::string &rank) {
        std::string text = good;
        return text.replace(text.find("RANK"), 4, rank);
    };
    EXPECT_EQ(AIAnalysisProvider::decodeAssessment(with("-3")).priorityActions.at(0).rank, -3);
    // The largest 64-bit value has to come through exactly. A detour through double would round it
    // up to 9223372036854775808, which no longer fits.
    EXPECT_EQ(AIAnalysisProvider::decodeAssessment(with("9223372036854775807"))
                  .priorityActions.at(0)
                  .rank,
        INT64_MAX);
    // Whole numbers only, and only those that fit: nothing is truncated or wrapped.
    for (const char *rank : {"1.5", "\"1\"", "9223372036854775808", "1e400", "null", "true"}) {
        // 9223372036854775808 is one above the limit and must not wrap to a negative rank, and
        // 1e400 is too large even for a double.
        SCOPED_TRACE(rank);
        EXPECT_THROW(AIAnalysisProvider::decodeAssessment(with(rank)), AIAnalysisError);
    }
    std::string critical = with("1");
    // The 6 covers the four letters and both quotes. An unknown severity fails the whole decoding
    // and is not mapped to another level.
    critical.replace(critical.find("\"info\""), 6, "\"Critical\"");
    EXPECT_THROW(AIAnalysisProvider::decodeAssessment(critical), AIAnalysisError);
    EXPECT_THROW(AIAnalysisProvider::decodeAssessment(""), AIAnalysisError);
}

TEST(AIProviderFactory, TheStoredChoiceDecidesTheProvider)
{
    nimbrel::test::TemporaryDefaults defaults;
    // Makes a provider from the current settings and returns a copy of its configuration, since
    // the provider itself is destroyed on return. If it is of another class, the test is marked as
    // failed and an empty configuration is returned, so no null pointer is followed.
    const auto chatConfiguration = [] {
        const std::unique_ptr<AIAnalysisProvider> provider = AIProviderFactory::make();
        const auto *chat = dynamic_cast<const OpenAICompatibleProvider *>(provider.get());
        EXPECT_NE(chat, nullptr);
        return chat != nullptr ? chat->configuration() : OpenAICompatibleProvider::Configuration {};
    };

    // Nothing stored, or something that does not decode: OpenAI.
    for (const char *stored : {"", "not json", R"({"providerType":"Gemini API"})"}) {
        SCOPED_TRACE(stored);
        // The empty string means that nothing is stored. It has to come first in the list, while
        // the defaults are still untouched by the other two.
        if (*stored != '\0')
            Defaults::setData(Defaults::aiSettingsKey, QByteArray(stored));
        const OpenAICompatibleProvider::Configuration openAI = chatConfiguration();
        EXPECT_EQ(openAI.providerName, "OpenAI API");
        EXPECT_EQ(openAI.endpoint, AIEndpoints::openAI);
        EXPECT_EQ(openAI.model, "gpt-5.4");
        EXPECT_EQ(openAI.keyStoreProvider, AIAPIKeyStore::Provider::openAI);
        EXPECT_EQ(openAI.statusPage, AIEndpoints::openAIStatusHost);
        EXPECT_EQ(openAI.maxTokens, std::nullopt);
        EXPECT_EQ(openAI.inactivityTimeout, std::chrono::seconds(180));
    }

    // DeepSeek shares its class with OpenAI, so the same helper reads it. The configuration tells
    // them apart, for example by a limit of 16000 tokens where OpenAI has none.
    AISettings {AIProviderType::deepSeekAPI, false}.save();
    const OpenAICompatibleProvider::Configuration deepSeek = chatConfiguration();
    EXPECT_EQ(deepSeek.providerName, "DeepSeek API");
    EXPECT_EQ(deepSeek.endpoint, AIEndpoints::deepSeek);
    EXPECT_EQ(deepSeek.model, "deepseek-v4-pro");
    EXPECT_EQ(deepSeek.keyStoreProvider, AIAPIKeyStore::Provider::deepSeek);
    EXPECT_EQ(deepSeek.statusPage, AIEndpoints::deepSeekStatusHost);
    EXPECT_EQ(deepSeek.maxTokens, 16000);

    AISettings {AIProviderType::claudeAPI, true}.save();
    const std::unique_ptr<AIAnalysisProvider> provider = AIProviderFactory::make();
    const auto *claude = dynamic_cast<const ClaudeAPIProvider *>(provider.get());
    // Claude has a class of its own. The test stops here if the cast fails, as the pointer is used
    // below.
    ASSERT_NE(claude, nullptr);
    EXPECT_EQ(claude->configuration().endpoint, AIEndpoints::claude);
    EXPECT_EQ(claude->configuration().statusHost, AIEndpoints::anthropicStatusHost);
    EXPECT_EQ(claude->configuration().model, "claude-sonnet-4-6");
    EXPECT_EQ(claude->configuration().anthropicVersion, "2023-06-01");
    EXPECT_EQ(claude->configuration().maxTokens, 16000);
    EXPECT_EQ(claude->configuration().inactivityTimeout, std::chrono::seconds(90));
}

TEST(AIProviderFactory, AMissingKeyShowsOnlyWhenTheAnalysisRuns)
{
    nimbrel::test::TemporaryDefaults defaults;
    nimbrel::test::InMemoryKeyring keyring;
    for (const AIProviderType type : allCases<AIProviderType>()) {
        AISettings {type, false}.save();
        const std::unique_ptr<AIAnalysisProvider> provider = AIProviderFactory::make();
        EXPECT_EQ(keyring.reads(), 0) << "making a provider reads no key";
        try {
            provider->analyze(nimbrel::test::sampleGraph());
            ADD_FAILURE() << "analysed without a key";
        } catch (const AIAnalysisError &error) {
            EXPECT_EQ(error.kind(), AIAnalysisError::Kind::notConfigured);
        }
        // One analysis makes one read even though it finds no key. The count is then reset,
        // because the next provider type expects to start from zero.
        EXPECT_EQ(keyring.reads(), 1);
        keyring.resetReads();
    }
}

} // namespace
