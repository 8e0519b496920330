/*
 * Checks how a cached single sign-on token is turned into role credentials, and when it is renewed
 * first. The tests put a token file under a temporary home directory, queue answers on a local
 * HTTP server and resolve against a fixed clock. They then look at the credentials or the error
 * text, the requests that arrived and the cache file left behind. Answers are used in the order
 * they are queued, so one for a renewal has to come before the one for the role.
 */
#include "AWS/Credentials/SsoCredentialsProvider.h"
#include "AWS/Credentials/CredentialResolutionError.h"
#include "AWS/Timestamp.h"

#include "support/FakeHttpServer.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using nimbrel::test::FakeHttpServer;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The clock handed to the provider. The expiry times in the tests are chosen relative to this
// moment, so moving it changes which tokens count as expired.
const AWS::Timestamp now = *AWS::parseTimestamp("2026-03-01T12:00:00Z");

// The expiration is in milliseconds since the epoch, here 13:00 UTC on the day of now, one hour
// later. Read as seconds it would lie far in the future.
const std::string roleAnswer
    = R"({"roleCredentials": {"accessKeyId": "ASIASSO", "secretAccessKey": "sso-secret",
         "sessionToken": "sso-token", "expiration": 1772370000000}})";

class SsoFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps the token cache inside the temporary directory, away from the login of whoever
        // runs the tests.
        env.set("HOME", home.path().toStdString());
        env.set("AWS_ENDPOINT_URL", server.baseURL());
        // A service's own endpoint variable takes precedence over the general one. If either were
        // set outside, its calls would go past the fake server.
        env.unset("AWS_ENDPOINT_URL_SSO");
        env.unset("AWS_ENDPOINT_URL_SSO_OIDC");
    }

    // A source with a session name, an account and a role, the complete form. Tests for other
    // kinds of profile start from this and reset the optional members.
    AWS::SsoSource sessionSource() const
    {
        return {"corp", "https://corp.awsapps.com/start", "eu-west-1", "111122223333", "Reader"};
    }

    void writeToken(const AWS::SsoSource &source, const json &token)
    {
        // Asking the provider for the path keeps the test independent of how the file name is
        // formed. An existing file is overwritten, so a test can call this again for its next
        // step.
        const fs::path path = AWS::SsoCredentialsProvider::tokenCachePath(source);
        fs::create_directories(path.parent_path());
        std::ofstream(path) << token.dump();
    }

    json readToken(const AWS::SsoSource &source)
    {
        return json::parse(std::ifstream(AWS::SsoCredentialsProvider::tokenCachePath(source)));
    }

    // A token that can be renewed: it has a refresh token and a client registration valid well
    // past now. The expiry decides whether renewal is attempted, and the "old-" values can be told
    // from those in a renewal answer.
    static json token(const std::string &expiresAt)
    {
        return {{"accessToken", "old-access"}, {"expiresAt", expiresAt},
            {"refreshToken", "old-refresh"}, {"clientId", "client-1"},
            {"clientSecret", "client-secret"}, {"registrationExpiresAt", "2026-06-01T00:00:00Z"},
            {"region", "eu-west-1"}, {"startUrl", "https://corp.awsapps.com/start"}};
    }

    // Builds a new provider per call, so a later step in the same test starts from the cache file
    // as it is then.
    AWS::Credentials resolve(const AWS::SsoSource &source)
    {
        return AWS::SsoCredentialsProvider(source, [] { return now; }).resolve();
    }

    std::string failure(const AWS::SsoSource &source)
    {
        try {
            resolve(source);
        } catch (const AWS::CredentialResolutionError &error) {
            return error.what();
        }
        // Reached when no error was thrown. The failure must be recorded here, because an empty
        // text would satisfy the checks that a secret does not appear in it. Exceptions of other
        // types pass through and fail the test.
        ADD_FAILURE() << "resolved";
        return {};
    }

    QTemporaryDir home;
    FakeHttpServer server;
    nimbrel::test::ScopedEnvironment env;
};

} // namespace

TEST_F(SsoFixture, RenewsAnExpiringSessionTokenAndRewritesTheCache)
{
    // Ten minutes left: inside the window in which a token is renewed.
    writeToken(sessionSource(), token("2026-03-01T12:10:00Z"));
    server.enqueue({200, {{"Content-Type", "application/json"}},
        R"({"accessToken": "new-access", "expiresIn": 28800, "refreshToken": "new-refresh",
            "tokenType": "Bearer"})",
        {}, {}, false});
    server.enqueue({200, {{"Content-Type", "application/json"}}, roleAnswer, {}, {}, false});

    const AWS::Credentials credentials = resolve(sessionSource());
    EXPECT_EQ(credentials.accessKeyID, "ASIASSO");
    EXPECT_EQ(credentials.expiration, AWS::Timestamp(std::chrono::milliseconds(1772370000000)));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/token");
    // The renewal comes before there are any AWS credentials, so it cannot be signed.
    EXPECT_FALSE(requests[0].header("Authorization"));
    // Compared as JSON, so the order of the keys is free but a field more or less fails.
    EXPECT_EQ(json::parse(requests[0].body),
        json({{"clientId", "client-1"}, {"clientSecret", "client-secret"},
            {"grantType", "refresh_token"}, {"refreshToken", "old-refresh"}}));
    EXPECT_EQ(requests[1].header("x-amz-sso_bearer_token"), "new-access");

    // The renewed token replaced the old one, everything else kept, readable by its owner only.
    json expected = token("2026-03-01T20:00:00Z");
    expected["accessToken"] = "new-access";
    expected["refreshToken"] = "new-refresh";
    EXPECT_EQ(readToken(sessionSource()), expected);
    struct stat info
    { };
    ::stat(AWS::SsoCredentialsProvider::tokenCachePath(sessionSource()).c_str(), &info);
    // The mask removes the file type bits from st_mode. writeToken() sets no permissions of its
    // own, so the mode checked here is that of the rewritten file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SsoFixture, UsesAValidTokenWhoseRenewalFailsAndRefusesAnExpiredOne)
{
    const std::string refused = R"({"error": "invalid_grant", "error_description": "expired"})";
    // Still valid for ten minutes: the failed renewal is not fatal.
    writeToken(sessionSource(), token("2026-03-01T12:10:00Z"));
    server.enqueue({400, {{"Content-Type", "application/json"}}, refused, {}, {}, false});
    server.enqueue({200, {{"Content-Type", "application/json"}}, roleAnswer, {}, {}, false});
    EXPECT_EQ(resolve(sessionSource()).accessKeyID, "ASIASSO");
    // The last request is the one for the role, sent with the cached token after the renewal was
    // refused.
    EXPECT_EQ(server.requests().back().header("x-amz-sso_bearer_token"), "old-access");
    EXPECT_EQ(readToken(sessionSource())["accessToken"], "old-access");

    // Expired, and the renewal fails: the user has to log in again.
    writeToken(sessionSource(), token("2026-03-01T11:00:00Z"));
    // One answer is enough, as an expired token must not be tried for the role. That makes three
    // requests in the whole test: two in the first half and one here.
    server.enqueue({400, {{"Content-Type", "application/json"}}, refused, {}, {}, false});
    const std::string text = failure(sessionSource());
    EXPECT_NE(text.find("has expired and could not be renewed"), std::string::npos) << text;
    EXPECT_EQ(text.find("old-refresh"), std::string::npos) << text;
    EXPECT_EQ(text.find("client-secret"), std::string::npos) << text;
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(SsoFixture, TokensThatCannotBeRenewedAreUsedUntilTheyExpire)
{
    // A legacy profile's token (keyed by its start URL) has no renewal at all.
    AWS::SsoSource legacy = sessionSource();
    legacy.sessionName.reset();
    // The expiry is one second before now and ends in "UTC" instead of "Z", a form the provider
    // has to read as well.
    writeToken(legacy, {{"accessToken", "legacy-access"}, {"expiresAt", "2026-03-01T11:59:59UTC"}});
    EXPECT_NE(failure(legacy).find("a profile with its own sso_start_url has no refresh"),
        std::string::npos);

    // An expired client registration ends renewal too.
    json lapsed = token("2026-03-01T11:00:00Z");
    lapsed["registrationExpiresAt"] = "2026-02-01T00:00:00Z";
    writeToken(sessionSource(), lapsed);
    EXPECT_NE(failure(sessionSource()).find("client registration has expired"), std::string::npos);
    EXPECT_EQ(server.requestCount(), 0u);

    // No cache file, an unreadable one, and a profile set up for a token only.
    fs::remove(AWS::SsoCredentialsProvider::tokenCachePath(sessionSource()));
    EXPECT_NE(failure(sessionSource()).find("no cached single sign-on token"), std::string::npos);
    std::ofstream(AWS::SsoCredentialsProvider::tokenCachePath(sessionSource())) << "{broken";
    EXPECT_NE(failure(sessionSource()).find("is not a JSON object"), std::string::npos);
    // The broken cache file is still in place, so this error has to come from the profile's
    // settings before the token is read.
    AWS::SsoSource tokenOnly = sessionSource();
    tokenOnly.accountID.reset();
    tokenOnly.roleName.reset();
    EXPECT_NE(failure(tokenOnly).find("access token instead of credentials"), std::string::npos);
}

TEST_F(SsoFixture, ReportsTheRoleThePortalRefused)
{
    // Twelve hours left, so no renewal is due and the single queued answer goes to the role
    // request.
    writeToken(sessionSource(), token("2026-03-02T00:00:00Z"));
    server.enqueue(
        {401, {{"Content-Type", "application/json"}, {"x-amzn-ErrorType", "UnauthorizedException"}},
            R"({"message": "Session token not found or invalid"})", {}, {}, false});
    const std::string text = failure(sessionSource());
    EXPECT_NE(text.find("role Reader in account 111122223333"), std::string::npos) << text;
    EXPECT_EQ(text.find("old-access"), std::string::npos) << text;
}
