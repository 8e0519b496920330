#include "AWS/Credentials/LoginCredentialsProvider.h"
#include "AWS/Credentials/CredentialResolutionError.h"
#include "AWS/Timestamp.h"

#include "support/FakeHttpServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The conformance cases' "now": their refreshed credentials expire 900 seconds after it.
const AWS::Timestamp caseNow = *AWS::parseTimestamp("2025-11-19T00:00:00Z");

const std::string session = "arn:aws:sts::012345678910:assumed-role/Admin/admin";

json decodedPart(const std::string &jwt, int index)
{
    const QStringList parts = QString::fromStdString(jwt).split(u'.');
    return json::parse(
        QByteArray::fromBase64(parts.value(index).toLatin1(), QByteArray::Base64UrlEncoding)
            .toStdString());
}

class LoginCacheFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.set("AWS_LOGIN_CACHE_DIRECTORY", cacheDir.path().toStdString());
        env.set("AWS_ENDPOINT_URL_SIGNIN", server.baseURL());
        env.unset("AWS_ENDPOINT_URL");
    }

    void writeCache(const std::string &file, const json &contents)
    {
        std::ofstream(fs::path(cacheDir.path().toStdString()) / file) << contents.dump();
    }

    json readCache(const std::string &file)
    {
        return json::parse(std::ifstream(fs::path(cacheDir.path().toStdString()) / file));
    }

    AWS::Credentials resolve(AWS::Timestamp now = caseNow)
    {
        AWS::LoginCredentialsProvider provider(
            {session, std::nullopt}, "us-east-1", [now] { return now; });
        return provider.resolve();
    }

    QTemporaryDir cacheDir;
    nimbrel::test::FakeHttpServer server;
    nimbrel::test::ScopedEnvironment env;
};

} // namespace

TEST_F(LoginCacheFixture, FollowsTheRecordedLoginCases)
{
    const auto path = nimbrel::test::testdataDir() / "aws/config/login-provider-test-cases.json";
    NIMBREL_REQUIRE_OR_SKIP(fs::exists(path), "no conformance data at " + path.string());
    const json cases = json::parse(std::ifstream(path));

    for (const json &testCase : cases) {
        SCOPED_TRACE(testCase["documentation"].get<std::string>());
        for (const auto &entry : fs::directory_iterator(cacheDir.path().toStdString()))
            fs::remove(entry.path());
        const json cache = testCase["cacheContents"];
        for (const auto &[file, contents] : cache.items())
            writeCache(file, contents);
        const json calls = testCase.value("mockApiCalls", json::array());
        const std::size_t before = server.requestCount();
        for (const json &call : calls) {
            if (call.contains("responseCode"))
                server.enqueue(
                    {call["responseCode"].get<int>(), {{"Content-Type", "application/json"}},
                        R"({"error":"TOKEN_EXPIRED","message":"expired"})", {}, {}, false});
            else
                server.enqueue({200, {{"Content-Type", "application/json"}},
                    call["response"]["tokenOutput"].dump(), {}, {}, false});
        }

        for (const json &outcome : testCase["outcomes"]) {
            const std::string result = outcome["result"];
            if (result == "credentials") {
                AWS::Credentials credentials;
                try {
                    credentials = resolve();
                } catch (const std::exception &error) {
                    ADD_FAILURE() << error.what();
                    continue;
                }
                EXPECT_EQ(credentials.accessKeyID, outcome["accessKeyId"]);
                EXPECT_EQ(credentials.secretAccessKey, outcome["secretAccessKey"]);
                EXPECT_EQ(credentials.sessionToken, outcome["sessionToken"]);
                EXPECT_EQ(credentials.expiration,
                    AWS::parseTimestamp(outcome["expiresAt"].get<std::string>()));
            } else if (result == "error") {
                EXPECT_THROW(resolve(), AWS::CredentialResolutionError);
            } else if (result == "cacheContents") {
                for (const auto &[file, contents] : outcome.items()) {
                    if (file == "result")
                        continue;
                    EXPECT_EQ(readCache(file), contents);
                    struct stat info
                    { };
                    ::stat((fs::path(cacheDir.path().toStdString()) / file).c_str(), &info);
                    EXPECT_EQ(info.st_mode & 0777, 0600u);
                }
            }
        }

        const auto requests = server.requests();
        ASSERT_EQ(requests.size() - before, calls.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const auto &request = requests[before + i];
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.path, "/v1/token");
            EXPECT_EQ(json::parse(request.body), calls[i]["request"]["tokenInput"]);
            EXPECT_FALSE(request.header("Authorization"));
            // The proof names this request and carries the cached key's public half.
            const std::string proof = request.header("DPoP").value_or("");
            EXPECT_EQ(decodedPart(proof, 1)["htu"], server.baseURL() + "/v1/token");
            EXPECT_EQ(decodedPart(proof, 1)["iat"],
                std::chrono::duration_cast<std::chrono::seconds>(caseNow.time_since_epoch())
                    .count());
            EXPECT_EQ(decodedPart(proof, 0)["alg"], "ES256");
        }
    }
}

TEST_F(LoginCacheFixture, NamesTheSessionNotTheSecretsWhenItFails)
{
    const std::string file
        = QCryptographicHash::hash(QByteArray::fromStdString(session), QCryptographicHash::Sha256)
              .toHex()
              .toStdString()
        + ".json";
    writeCache(file,
        {{"accessToken",
             {{"accessKeyId", "AKIAOLD"}, {"secretAccessKey", "OLD-SECRET-VALUE"},
                 {"sessionToken", "OLD-SESSION-TOKEN"}, {"accountId", "1"},
                 {"expiresAt", "2020-01-01T00:00:00Z"}}},
            {"clientId", "arn:aws:signin:::devtools/same-device"},
            {"refreshToken", "REFRESH-TOKEN-VALUE"}, {"dpopKey", "not a key"}});
    try {
        resolve();
        ADD_FAILURE() << "used a key it cannot read";
    } catch (const AWS::CredentialResolutionError &error) {
        const std::string text = error.what();
        for (const char *secret : {"OLD-SECRET-VALUE", "OLD-SESSION-TOKEN", "REFRESH-TOKEN-VALUE"})
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_NE(AWS::LoginCredentialsProvider::tokenCachePath({session, std::nullopt}).find(file),
        std::string::npos);
}
