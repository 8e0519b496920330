/*
 * Checks how a named profile is turned into a chain made of one base credential source and the
 * roles assumed on top of it. Recorded cases pass from JSON through configFrom() into
 * buildProfileChain(), and notation() turns the result back into the data's form for comparison.
 * Where a case expects an error, the exception's text is searched for the expected phrase,
 * reworded through ourWording if needed. The remaining tests build their configuration in code and
 * look at the chain's fields directly.
 */
#include "AWS/Credentials/ProfileChain.h"
#include "AWS/Credentials/CredentialResolutionError.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QString>

#include <fstream>
#include <map>

using nlohmann::json;

namespace {

// The values have to be JSON strings; get() throws on a number or a boolean, which fails the test
// instead of converting quietly.
AWS::CredentialConfig::Values valuesFrom(const json &object)
{
    AWS::CredentialConfig::Values values;
    for (const auto &[key, value] : object.items())
        values[key] = value.get<std::string>();
    return values;
}

AWS::CredentialConfig configFrom(const json &input)
{
    AWS::CredentialConfig config;
    // A case may leave out either section, which then counts as empty. The result is kept in a
    // variable because items() only refers to the object and would dangle on a temporary.
    const json profiles = input.value("profiles", json::object());
    const json sessions = input.value("sso_sessions", json::object());
    for (const auto &[name, values] : profiles.items())
        config.profiles[name] = valuesFrom(values);
    for (const auto &[name, values] : sessions.items())
        config.ssoSessions[name] = valuesFrom(values);
    return config;
}

// A missing value leaves the key out altogether. Writing null instead would make the comparison
// with the recorded chain fail.
void putOptional(json &object, const char *key, const std::optional<std::string> &value)
{
    if (value)
        object[key] = *value;
}

// The chain in the conformance data's own notation: the base source first, then each role.
json notation(const AWS::ProfileChain &chain)
{
    json steps = json::array();
    // The lambda is compiled once for each alternative of the variant, and `if constexpr` drops
    // the branches whose fields that alternative does not have.
    std::visit(
        [&](const auto &base) {
            using T = std::decay_t<decltype(base)>;
            json step;
            if constexpr (std::is_same_v<T, AWS::StaticKeysSource>) {
                // The session token has no place in this notation, so the test of the role
                // settings checks it separately.
                step["access_key_id"] = base.accessKeyID;
                step["secret_access_key"] = base.secretAccessKey;
                putOptional(step, "account_id", base.accountID);
                // The nested braces make an object with one entry, {"AccessKey": {...}}, not an
                // array.
                steps.push_back({{"AccessKey", step}});
            } else if constexpr (std::is_same_v<T, AWS::NamedCredentialSource>) {
                steps.push_back({{"NamedSource", base.name}});
            } else if constexpr (std::is_same_v<T, AWS::WebIdentitySource>) {
                step["role_arn"] = base.roleArn;
                step["web_identity_token_file"] = base.tokenFile;
                putOptional(step, "role_session_name", base.sessionName);
                steps.push_back({{"WebIdentityToken", step}});
            } else if constexpr (std::is_same_v<T, AWS::SsoSource>) {
                putOptional(step, "sso_session", base.sessionName);
                step["sso_region"] = base.region;
                step["sso_start_url"] = base.startURL;
                putOptional(step, "sso_account_id", base.accountID);
                putOptional(step, "sso_role_name", base.roleName);
                steps.push_back({{"Sso", step}});
            } else {
                // ProcessSource and LoginSource end up here. The odd entry makes the comparison
                // fail visibly if a recorded case ever leads to one of them.
                steps.push_back({{"Unexpected", true}});
            }
        },
        chain.base);
    // Arrays compare in order, so the sequence of the roles is checked along with their content.
    for (const AWS::AssumeRoleStep &role : chain.roles) {
        json step {{"role_arn", role.roleArn}};
        putOptional(step, "role_session_name", role.sessionName);
        putOptional(step, "external_id", role.externalID);
        steps.push_back({{"AssumeRole", step}});
    }
    return steps;
}

// QString does the comparison because std::string has no search that ignores case.
bool containsIgnoringCase(const std::string &text, const std::string &part)
{
    return QString::fromStdString(text).contains(QString::fromStdString(part), Qt::CaseInsensitive);
}

// Where our sentence words a fault differently from the data's, the part of ours that names it.
const std::map<std::string, std::string> ourWording {
    {"profile contained both source_profile and credential_source",
        "contained both source_profile and credential_source"},
    {"profile missing aws_secret_access_key", "is missing aws_secret_access_key"},
    {"profile missing aws_access_key_id", "is missing aws_access_key_id"},
    {"could not find source profile B referenced from A",
        "could not find source profile `B` referenced from `A`"},
    {"profile formed an infinite loop", "formed an infinite loop"},
};

} // namespace

TEST(ProfileChain, FollowsTheRecordedAssumeRoleCases)
{
    const auto path = nimbrel::test::testdataDir() / "aws/config/assume-role-tests.json";
    NIMBREL_REQUIRE_OR_SKIP(
        std::filesystem::exists(path), "no conformance data at " + path.string());
    const json cases = json::parse(std::ifstream(path));
    // With no cases the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(cases.empty());

    for (const json &testCase : cases) {
        SCOPED_TRACE(testCase["docs"].get<std::string>());
        const AWS::CredentialConfig config = configFrom(testCase["input"]);
        const std::string selected = testCase["input"]["selected_profile"];
        const json &output = testCase["output"];
        if (output.contains("ProfileChain")) {
            EXPECT_EQ(notation(AWS::buildProfileChain(config, selected)), output["ProfileChain"]);
            continue;
        }
        const std::string expected = output["Error"];
        // The lookup needs the data's whole message. A message without an entry must appear in our
        // text as it stands. For "profile missing aws_access_key_id" the phrase becomes "is
        // missing aws_access_key_id", which leaves our sentence free to name the profile in
        // between.
        const auto reworded = ourWording.find(expected);
        const std::string phrase = reworded == ourWording.end() ? expected : reworded->second;
        try {
            // The chain is put into notation only so that the failure message can show what was
            // built instead of the error.
            const json chain = notation(AWS::buildProfileChain(config, selected));
            ADD_FAILURE() << "expected an error, got " << chain.dump();
        } catch (const AWS::CredentialResolutionError &error) {
            EXPECT_TRUE(containsIgnoringCase(error.what(), phrase))
                << error.what() << "\n  should say: " << phrase;
        }
    }
}

TEST(ProfileChain, ReadsTheRoleSettingsAndRejectsABadDuration)
{
    AWS::CredentialConfig config;
    config.profiles["base"] = {{"aws_access_key_id", "AKID"}, {"aws_secret_access_key", "SECRET"},
        {"aws_session_token", "TOKEN"}};
    config.profiles["role"] = {{"role_arn", "arn:aws:iam::1:role/R"}, {"source_profile", "base"},
        {"external_id", "ext"}, {"duration_seconds", "1800"}, {"mfa_serial", "arn:mfa"}};

    const AWS::ProfileChain chain = AWS::buildProfileChain(config, "role");
    EXPECT_EQ(chain.baseProfile, "base");
    // An ASSERT, because the lines below index roles[0] and must not run on an empty list.
    ASSERT_EQ(chain.roles.size(), 1u);
    EXPECT_EQ(chain.roles[0].durationSeconds, 1800);
    EXPECT_EQ(chain.roles[0].externalID, "ext");
    EXPECT_EQ(chain.roles[0].mfaSerial, "arn:mfa");
    EXPECT_EQ(std::get<AWS::StaticKeysSource>(chain.base).sessionToken, "TOKEN");

    // Empty, not a number, a number with trailing text, negative and zero. The rest of the profile
    // stays as it was when it resolved above, so the duration alone can cause the error.
    for (const char *bad : {"", "abc", "90x", "-5", "0"}) {
        config.profiles["role"]["duration_seconds"] = bad;
        EXPECT_THROW(AWS::buildProfileChain(config, "role"), AWS::CredentialResolutionError) << bad;
    }
}

TEST(ProfileChain, PicksTheBaseSourceOfEachProfileKind)
{
    AWS::CredentialConfig config;
    // No profile has the name given as source_profile, so following it would fail. Without a
    // role_arn it must have no effect.
    config.profiles["process"] = {{"credential_process", "/bin/creds --json"},
        {"aws_account_id", "123"}, {"source_profile", "ignored-without-role"}};
    config.profiles["login"]
        = {{"login_session", "arn:aws:sts::1:assumed-role/A/b"}, {"region", "eu-west-1"}};
    config.profiles["empty-role"]
        = {{"role_arn", ""}, {"aws_access_key_id", "A"}, {"aws_secret_access_key", "S"}};
    // The profile says us-east-1, while the session `corp` it refers to says eu-central-1.
    config.profiles["mixed"] = {{"sso_session", "corp"}, {"sso_account_id", "1"},
        {"sso_role_name", "R"}, {"sso_region", "us-east-1"}};
    config.ssoSessions["corp"] = {{"sso_region", "eu-central-1"}, {"sso_start_url", "https://x"}};

    // std::get throws if the base is of another kind, so this line checks the kind as well. The
    // source is copied out because the chain is a temporary.
    const auto process
        = std::get<AWS::ProcessSource>(AWS::buildProfileChain(config, "process").base);
    EXPECT_EQ(process.command, "/bin/creds --json");
    EXPECT_EQ(process.accountID, "123");
    const auto login = std::get<AWS::LoginSource>(AWS::buildProfileChain(config, "login").base);
    EXPECT_EQ(login.region, "eu-west-1");
    // An empty role_arn sets no role.
    EXPECT_TRUE(std::holds_alternative<AWS::StaticKeysSource>(
        AWS::buildProfileChain(config, "empty-role").base));
    // A profile's sso_region that contradicts its session's is refused rather than guessed.
    EXPECT_THROW(AWS::buildProfileChain(config, "mixed"), AWS::CredentialResolutionError);
    // An unknown profile name is an error, not an empty chain.
    EXPECT_THROW(AWS::buildProfileChain(config, "absent"), AWS::CredentialResolutionError);
}

TEST(ProfileChain, AChainLongerThanItsLimitIsRefusedWithTheChainInTheError)
{
    // p0 takes its role's credentials from p1, p1 from p2, and so on; only the last holds keys.
    const auto chainOf = [](std::size_t profiles) {
        AWS::CredentialConfig config;
        // With three profiles, p0 points to p1 and p1 to p2, and the loop stops there, leaving p2
        // for the keys below.
        for (std::size_t i = 0; i + 1 < profiles; ++i)
            config.profiles["p" + std::to_string(i)]
                = {{"role_arn", "arn:aws:iam::1:role/r" + std::to_string(i)},
                    {"source_profile", "p" + std::to_string(i + 1)}};
        config.profiles["p" + std::to_string(profiles - 1)]
            = {{"aws_access_key_id", "AKID"}, {"aws_secret_access_key", "secret"}};
        return config;
    };

    // A chain exactly at the limit is still accepted. It has one role fewer than it has profiles,
    // since the last profile holds keys and no role.
    EXPECT_EQ(AWS::buildProfileChain(chainOf(AWS::maxChainLength), "p0").roles.size(),
        AWS::maxChainLength - 1);
    try {
        // Eight profiles more than allowed, so the message can be seen to stop at the limit and
        // not at the end of the chain.
        AWS::buildProfileChain(chainOf(AWS::maxChainLength + 8), "p0");
        FAIL() << "a chain past the limit was followed";
    } catch (const AWS::CredentialResolutionError &error) {
        const std::string text = error.what();
        // rfind with position 0 can match only at the start, so the message has to begin with this
        // text.
        EXPECT_EQ(text.rfind("The source_profile references of profile `p0` go on past 32 "
                             "profiles: `p0` -> `p1` -> ",
                      0),
            0u)
            << text;
        // Counting from p0, p31 is the 32nd profile and p32 the first one past the limit. The
        // message ends there although the configuration goes on to p39.
        EXPECT_TRUE(text.ends_with("`p31` -> `p32`.")) << text;
        EXPECT_EQ(text.find("secret"), std::string::npos);
    }
}
