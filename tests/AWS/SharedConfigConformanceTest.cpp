// The shared-config parsing cases of the conformance data, read the way the credential
// resolvers read the files. The parser is deliberately plainer than the one those cases
// describe (no continuation lines, no comments after a value, an error only for a header
// without its closing bracket), so the cases that depend on those rules are skipped by name,
// each with the rule that differs.

#include "AWS/Credentials/CredentialConfig.h"
#include "AWS/Credentials/CredentialResolutionError.h"

#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <map>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The texts from here to credentialsNames are the reasons printed beside a skipped case. They must
// stay above differentRules: namespace-scope objects in one file are initialised from top to
// bottom, and the map copies these strings while it is being built.
const std::string noContinuations
    = "a line is never continued: an indented line is an ordinary line";
const std::string noErrors = "a malformed line is skipped, never an error for the whole file";
const std::string valuesKeepComments
    = "a # or ; after a value is part of the value, as the AWS CLI reads it";
const std::string anyName = "profile and key names are taken as written, whatever characters "
                            "they hold";
const std::string defaultMerge = "[default] and [profile default] are one profile, the later "
                                 "section winning per key";
const std::string credentialsNames
    = "in the credentials file the text between the brackets is the profile name, so [profile x] "
      "is the profile \"profile x\"";

// Maps a case's name to the rule that sets it apart. The lookup is by exact text, so a key has to
// repeat the name in the JSON data letter for letter, full stop included. A case whose name is not
// found here is run and compared, and a key that matches no case has no effect.
const std::map<std::string, std::string> differentRules {
    {"Properties must be defined in a profile.", noErrors},
    {"Property key cannot be empty.", noErrors},
    {"Property definitions must contain an equals sign.", noErrors},
    {"Continuations cannot be used outside of a profile.", noErrors},
    {"Continuations cannot be used outside of a property.", noErrors},
    {"Continuations reset with profile definitions.", noErrors},
    {"Invalid continuation", noErrors},
    {"Invalid sub-property definitions cause an error.", noErrors},
    {"Sub-property definitions cannot have an empty name.", noErrors},
    {"Property values can be continued on the next line.", noContinuations},
    {"Property values can be continued with multiple lines.", noContinuations},
    {"Continuations are trimmed.", noContinuations},
    {"Continuation values include pound comments.", noContinuations},
    {"Continuation values include semicolon comments.", noContinuations},
    {"Properties can have sub-properties.", noContinuations},
    {"Sub-property definitions can have an empty value.", noContinuations},
    {"Sub-property definitions can have an invalid name.", noContinuations},
    {"Sub-properties can have blank lines that are ignored", noContinuations},
    {"Pound sign comments are ignored.", valuesKeepComments},
    {"Semicolon sign comments are ignored.", valuesKeepComments},
    {"All comment types can be used together.", valuesKeepComments},
    {"Comments can be empty.", valuesKeepComments},
    {"Profile names support alphanumeric characters and - / . % @ _ : +", anyName},
    {"Invalid profile names are ignored.", anyName},
    {"Invalid property names are ignored.", anyName},
    {"properties from an invalid profile name are ignored", anyName},
    {"Default profile with profile prefix overrides default profile without prefix when profile "
     "prefix is first.",
        defaultMerge},
    {"Default profile with profile prefix overrides default profile without prefix when profile "
     "prefix is last.",
        defaultMerge},
    {"Default profiles with mixed prefixes in the config file ignore the one without prefix when "
     "merging.",
        defaultMerge},
    {"Default profiles with mixed prefixes merge with credentials", defaultMerge},
    {"Credentials profiles with prefix are ignored.", credentialsNames},
    {"profile name with extra whitespace in credentials", credentialsNames},
    {"Tabs can separate profile names from profile prefix.",
        "the header's prefix is the word profile and one space"},
};

// Turns the parser's two-level maps into the shape of the recorded output, so that one EXPECT_EQ
// compares everything and prints both sides on a mismatch.
json asJSON(
    const std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>
        &sections)
{
    json object = json::object();
    for (const auto &[name, values] : sections) {
        // Creates the entry before its keys are copied, so a section without keys still appears as
        // {}. Without this line an empty profile would vanish from the result and differ from a
        // case that expects it.
        object[name] = json::object();
        for (const auto &[key, value] : values)
            object[name][key] = value;
    }
    return object;
}

} // namespace

TEST(SharedConfigConformance, ReadsTheFilesAsTheRecordedCasesDo)
{
    const auto path = nimbrel::test::testdataDir() / "aws/config/profile-parser-tests.json";
    NIMBREL_REQUIRE_OR_SKIP(fs::exists(path), "no conformance data at " + path.string());
    // The tests array is copied out before the temporary document is destroyed. A file that is not
    // valid JSON makes parse() throw, which fails the test instead of skipping it.
    const json cases = json::parse(std::ifstream(path))["tests"];

    QTemporaryDir dir;
    const fs::path config = fs::path(dir.path().toStdString()) / "config";
    const fs::path credentials = fs::path(dir.path().toStdString()) / "credentials";
    nimbrel::test::ScopedEnvironment env;
    // load() takes no paths, so the two variables tell it where to read. They are set once, and
    // the loop changes what the files hold, not where they are.
    env.set("AWS_CONFIG_FILE", config.string());
    env.set("AWS_SHARED_CREDENTIALS_FILE", credentials.string());

    for (const json &testCase : cases) {
        const std::string name = testCase["name"];
        SCOPED_TRACE(name);
        if (const auto rule = differentRules.find(name); rule != differentRules.end()) {
            // Written by hand in the style of the test runner, because GTEST_SKIP() would return
            // from the whole test and leave the remaining cases unread.
            std::cout << "[ SKIPPED  ] " << name << ": " << rule->second << std::endl;
            continue;
        }
        const json &input = testCase["input"];
        // Opening the stream truncates the file, and the temporary closes it at the end of the
        // statement, so the text is on disk before load() runs. A case that gives no text for one
        // of the files gets an empty file, which also clears what the previous case wrote.
        std::ofstream(config) << input.value("configFile", "");
        std::ofstream(credentials) << input.value("credentialsFile", "");

        if (testCase["output"].contains("errorContaining")) {
            // Just the exception type is compared; the wording recorded under errorContaining is
            // not.
            EXPECT_THROW(AWS::CredentialConfig::load(), AWS::CredentialResolutionError);
            continue;
        }
        const AWS::CredentialConfig read = AWS::CredentialConfig::load();
        const json &expected = testCase["output"]["config"];
        // The whole object is compared, so a profile or key too many fails just as one too few
        // does.
        EXPECT_EQ(asJSON(read.profiles), expected["profiles"]);
        // The check has to come first: operator[] on a const json requires the key to exist. A
        // case that does not list sso_sessions is compared by its profiles alone.
        if (expected.contains("sso_sessions")) {
            EXPECT_EQ(asJSON(read.ssoSessions), expected["sso_sessions"]);
        }
    }
}
