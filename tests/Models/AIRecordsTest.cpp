/*
 * Checks how the AI provider settings and the assessment answers are read from and written to
 * JSON. Settings are read leniently, falling back to defaults, while an assessment is accepted or
 * rejected as a whole. Table-driven cases either plant a stored value or edit one valid answer and
 * then decode it. The remaining tests cover the way back: compact output, snake_case keys and a
 * round trip that loses nothing the types hold.
 */
#include "Models/AIAssessment.h"
#include "Models/AISettings.h"
#include "Platform/Defaults.h"

#include "support/TemporaryDefaults.h"

#include <QFile>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

TEST(AIProviderType, CasesLabelsAndExactMatch)
{
    const std::vector<std::pair<AIProviderType, std::string>> rows {
        {AIProviderType::openAIAPI, "OpenAI API"},
        {AIProviderType::claudeAPI, "Claude API"},
        {AIProviderType::deepSeekAPI, "DeepSeek API"},
    };
    // Must be an ASSERT, because the loop indexes allCases with the positions of this table.
    ASSERT_EQ(allCases<AIProviderType>().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(allCases<AIProviderType>()[i], rows[i].first);
        EXPECT_EQ(rawValue(rows[i].first), rows[i].second);
        EXPECT_EQ(fromRawValue<AIProviderType>(rows[i].second), rows[i].first);
    }
    // Matching is exact: a difference in case, or a trailing space as in the next line, finds
    // nothing.
    EXPECT_EQ(fromRawValue<AIProviderType>("claude api"), std::nullopt);
    EXPECT_EQ(fromRawValue<AIProviderType>("Claude API "), std::nullopt);
}

// Each case fills at most one of data and string, and with neither nothing is stored. If both were
// filled the string would win, because it is written second under the same key.
struct StoredSettingsCase
{
    const char *name;
    // What is planted under "ai_settings": bytes (a data value), or a plain string.
    std::optional<std::string> data;
    std::optional<QString> string;
    AISettings expected;
};

// GoogleTest finds this overload by argument type and prints the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const StoredSettingsCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class StoredSettings : public testing::TestWithParam<StoredSettingsCase>
{ };

TEST_P(StoredSettings, LoadsLeniently)
{
    // Has to exist before anything is planted or loaded, since both then work on the temporary
    // store.
    nimbrel::test::TemporaryDefaults defaults;
    {
        // The inner block ends the life of this QSettings object, whose destructor writes pending
        // changes out, before load() reads them.
        QSettings raw = defaults.raw();
        if (GetParam().data)
            raw.setValue(
                QStringLiteral("ai_settings"), QByteArray::fromStdString(*GetParam().data));
        if (GetParam().string)
            raw.setValue(QStringLiteral("ai_settings"), *GetParam().string);
    }
    EXPECT_EQ(AISettings::load(), GetParam().expected);
}

using P = AIProviderType;

// A member that is absent, null or an unknown provider name falls back on its own, so the other
// member survives. A member of the wrong type discards everything: with provider 2 and the flag
// true, the flag comes back false as well. Text stored as a string instead of bytes counts as
// nothing stored.
const std::vector<StoredSettingsCase> storedSettingsCases {
    {"NothingStored", std::nullopt, std::nullopt, {P::openAIAPI, false}},
    {"EmptyObject", "{}", std::nullopt, {P::openAIAPI, false}},
    {"ProviderOnly", R"({"providerType":"Claude API"})", std::nullopt, {P::claudeAPI, false}},
    {"BothMembers", R"({"providerType":"DeepSeek API","isConfigured":true,"x":1})", std::nullopt,
        {P::deepSeekAPI, true}},
    {"UnknownProviderKeepsFlag", R"({"providerType":"claude api","isConfigured":true})",
        std::nullopt, {P::openAIAPI, true}},
    {"NullMembersTakeDefaults", R"({"providerType":null,"isConfigured":null})", std::nullopt,
        {P::openAIAPI, false}},
    {"ProviderAsNumberFailsAll", R"({"providerType":2,"isConfigured":true})", std::nullopt,
        {P::openAIAPI, false}},
    {"FlagAsStringFailsAll", R"({"providerType":"Claude API","isConfigured":"true"})", std::nullopt,
        {P::openAIAPI, false}},
    {"NotAnObject", R"(["Claude API"])", std::nullopt, {P::openAIAPI, false}},
    {"NotJSON", "{providerType", std::nullopt, {P::openAIAPI, false}},
    {"NotADataValue", std::nullopt, QStringLiteral(R"({"providerType":"Claude API"})"),
        {P::openAIAPI, false}},
};

// The names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(AISettings, StoredSettings, testing::ValuesIn(storedSettingsCases),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(AISettings, SaveWritesBothMembersAndLoadsBack)
{
    nimbrel::test::TemporaryDefaults defaults;
    AISettings {P::deepSeekAPI, false}.save();
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(AISettings::load(), (AISettings {P::deepSeekAPI, false}));

    const auto stored = Defaults::data(Defaults::aiSettingsKey);
    ASSERT_TRUE(stored);
    // Comparing parsed values ignores spacing and the order of members; the next check then pins
    // down the exact text.
    EXPECT_EQ(json::parse(stored->toStdString()),
        json::parse(R"({"providerType":"DeepSeek API","isConfigured":false})"));
    // dump() writes no spaces and sorts the keys, so the stored text must have isConfigured before
    // providerType.
    EXPECT_EQ(stored->toStdString(), json::parse(stored->toStdString()).dump()) << "compact";

    AISettings {P::claudeAPI, true}.save();
    EXPECT_EQ(AISettings::load(), (AISettings {P::claudeAPI, true}));
    EXPECT_TRUE(QFile::exists(defaults.file())) << "written to disk at once";
}

// A complete answer in the camelCase spelling the providers ask for.
json camelAnswer()
{
    // One section serves three of the four topics, while costOptimization gets empty lists. The
    // empty description is deliberate input: empty text is valid, whereas leaving the member out
    // is rejected in the cases below. json::array keeps the braces from being read as an object.
    const json section = {
        {"findings",
            json::array({{{"severity", "critical"}, {"title", "Open SSH"}, {"description", "0/0"}},
                {{"severity", "info"}, {"title", "Tags"}, {"description", ""}}})},
        {"recommendations", json::array({"Close port 22"})},
    };
    return {
        {"executiveSummary", "Mostly fine."},
        {"security", section},
        {"costOptimization", {{"findings", json::array()}, {"recommendations", json::array()}}},
        {"reliability", section},
        {"performance", section},
        {"priorityActions",
            json::array({{{"rank", 1}, {"action", "Close SSH"}, {"impact", "High"}},
                {{"rank", -7}, {"action", "Tag"}, {"impact", "Low"}}})},
    };
}

// Renames only the three keys made of two words, since the single-word ones are spelled alike in
// both styles. Values are copied before the old keys are erased; reading an erased key with []
// would insert a null.
json snakeAnswer()
{
    json answer = camelAnswer();
    answer["executive_summary"] = answer["executiveSummary"];
    answer["cost_optimization"] = answer["costOptimization"];
    answer["priority_actions"] = answer["priorityActions"];
    answer.erase("executiveSummary");
    answer.erase("costOptimization");
    answer.erase("priorityActions");
    return answer;
}

TEST(AIAssessment, CamelAndSnakeCaseDecodeAlike)
{
    const auto camel = AIAssessment::fromJSON(camelAnswer().dump());
    const auto snake = AIAssessment::fromJSON(snakeAnswer().dump());
    ASSERT_TRUE(camel);
    ASSERT_TRUE(snake);
    EXPECT_EQ(*camel, *snake);

    EXPECT_EQ(camel->executiveSummary, "Mostly fine.");
    ASSERT_EQ(camel->security.findings.size(), 2u);
    EXPECT_EQ(camel->security.findings[0],
        (AIAssessment::Finding {AIAssessment::Finding::Severity::critical, "Open SSH", "0/0"}));
    EXPECT_EQ(camel->security.recommendations, std::vector<std::string> {"Close port 22"});
    EXPECT_TRUE(camel->costOptimization.findings.empty());
    ASSERT_EQ(camel->priorityActions.size(), 2u);
    // A negative rank passes through unchanged, so ranks are neither limited to a range nor
    // renumbered.
    EXPECT_EQ(camel->priorityActions[1], (AIAssessment::PriorityAction {-7, "Tag", "Low"}));
}

// The edit is a plain function pointer, so the lambdas in the table cannot capture anything.
struct AnswerCase
{
    const char *name;
    // Turns the valid camelCase answer into the case's document.
    void (*edit)(json &);
    // False means that fromJSON returns an empty optional for the document; there is no partly
    // filled result.
    bool decodes;
};

void PrintTo(const AnswerCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class AnswerDecoding : public testing::TestWithParam<AnswerCase>
{ };

TEST_P(AnswerDecoding, AcceptsOrRejectsTheWholeDocument)
{
    // Each case edits its own fresh answer, so no change leaks into another case.
    json answer = camelAnswer();
    GetParam().edit(answer);
    EXPECT_EQ(AIAssessment::fromJSON(answer.dump()).has_value(), GetParam().decodes);
}

// Moves the section to another key. With Cost_Optimization the underscore triggers the conversion
// to costOptimization and the answer decodes; CostOptimization has none, stays as it is, and the
// required section is then missing. The new key must differ from the old one, or the erase would
// remove the section.
void renameCost(json &a, const char *to)
{
    a[to] = a["costOptimization"];
    a.erase("costOptimization");
}

// Every edit starts from the valid answer and, in the rejected cases, breaks one rule. The rank 1
// << 63 is 9223372036854775808, one more than the largest signed 64-bit value, so it must be
// refused rather than wrap to a negative number.
const std::vector<AnswerCase> answerCases {
    {"Unchanged", [](json &) {}, true},
    {"CapitalisedWordsWithUnderscore", [](json &a) { renameCost(a, "Cost_Optimization"); }, true},
    {"CapitalisedWordsWithoutUnderscore", [](json &a) { renameCost(a, "CostOptimization"); },
        false},
    {"SeverityCapitalised", [](json &a) { a["security"]["findings"][0]["severity"] = "Critical"; },
        false},
    {"SeverityUnknown", [](json &a) { a["security"]["findings"][0]["severity"] = "high"; }, false},
    {"MissingDescription", [](json &a) { a["reliability"]["findings"][1].erase("description"); },
        false},
    {"RankAsString", [](json &a) { a["priorityActions"][0]["rank"] = "1"; }, false},
    {"RankAsFraction", [](json &a) { a["priorityActions"][0]["rank"] = 1.5; }, false},
    {"RankBeyondSignedRange",
        [](json &a) { a["priorityActions"][0]["rank"] = std::uint64_t(1) << 63; }, false},
    {"RecommendationsNull", [](json &a) { a["performance"]["recommendations"] = nullptr; }, false},
    {"RecommendationNotText", [](json &a) { a["performance"]["recommendations"][0] = 3; }, false},
    {"SectionMissing", [](json &a) { a.erase("reliability"); }, false},
    {"FindingsNotArray", [](json &a) { a["security"]["findings"] = json::object(); }, false},
    {"EmptyListsEverywhere",
        [](json &a) {
            for (const char *key : {"security", "costOptimization", "reliability", "performance"})
                a[key] = {{"findings", json::array()}, {"recommendations", json::array()}};
            a["priorityActions"] = json::array();
        },
        true},
    {"ExtraSectionIgnored",
        [](json &a) {
            // This section would be malformed if it were decoded, since its findings are a number;
            // acceptance shows that unknown members are not looked into.
            a["sustainability"] = {{"findings", 1}};
        },
        true},
    {"NotAnObject", [](json &a) { a = json::array(); }, false},
};

INSTANTIATE_TEST_SUITE_P(AIAssessment, AnswerDecoding, testing::ValuesIn(answerCases),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(AIAssessment, NotJSONFails)
{
    // Empty text, a document cut off after a colon and a byte that is not valid UTF-8 must each
    // give an empty result. An exception escaping from fromJSON would fail the test.
    EXPECT_FALSE(AIAssessment::fromJSON(""));
    EXPECT_FALSE(AIAssessment::fromJSON("{\"executiveSummary\":"));
    EXPECT_FALSE(AIAssessment::fromJSON("\xff"));
}

TEST(AIAssessment, StoredFormIsSnakeCaseAndDropsUnknownMembers)
{
    json answer = camelAnswer();
    answer["sustainability"] = "extra";
    const auto assessment = AIAssessment::fromJSON(answer.dump());
    ASSERT_TRUE(assessment);

    const std::string stored = assessment->toJSON();
    const json document = json::parse(stored);
    for (const char *key : {"executive_summary", "cost_optimization", "priority_actions",
             "security", "reliability", "performance"})
        EXPECT_TRUE(document.contains(key)) << key;
    for (const char *key :
        {"executiveSummary", "costOptimization", "priorityActions", "sustainability"})
        EXPECT_FALSE(document.contains(key)) << key;
    // Parsing and dumping again gives the same text only if the output has no spaces and its keys
    // are in sorted order.
    EXPECT_EQ(stored, document.dump()) << "compact output";
    // Reading the stored form back must give an equal value, which ties the snake_case writer to
    // the reader.
    EXPECT_EQ(AIAssessment::fromJSON(stored), assessment);
}

TEST(AIAssessment, KeyConversionFromSnakeCase)
{
    // Leading and trailing underscores are kept, and a key without an inner underscore is returned
    // unchanged, capitals included. Otherwise the first word becomes lower case and each later one
    // gets a capital followed by lower case. PRIORITY__ACTIONS splits into PRIORITY, an empty word
    // and ACTIONS; the empty one vanishes, which leaves priorityActions.
    const std::vector<std::pair<std::string, std::string>> cases {
        {"", ""},
        {"___", "___"},
        {"single", "single"},
        {"_single_", "_single_"},
        {"executive_summary", "executiveSummary"},
        {"_cost_optimization__", "_costOptimization__"},
        {"Cost_Optimization", "costOptimization"},
        {"PRIORITY__ACTIONS", "priorityActions"},
        {"a_b_c", "aBC"},
        {"CamelCase", "CamelCase"},
    };
    for (const auto &[key, expected] : cases)
        EXPECT_EQ(AIAssessment::convertFromSnakeCase(key), expected) << key;
}

} // namespace
