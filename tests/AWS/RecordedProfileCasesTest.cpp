// The recorded end-to-end cases of the conformance data: each case's home folder (config,
// credentials, token caches) becomes HOME, its HTTP traffic is served by the fake server, and
// the named-profile resolver must make the recorded requests and come to the recorded result.

#include "AWS/Credentials/CredentialResolutionError.h"
#include "AWS/Credentials/ProfileCredentialsProvider.h"

#include "support/FakeHttpServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Cases for what this resolver deliberately does differently, and why.
const std::map<std::string, std::string> skipped {
    {"assume_role_override_global_profile_url",
        "endpoints come from AWS_ENDPOINT_URL and AWS_ENDPOINT_URL_<SERVICE> only; endpoint_url "
        "in the shared config files is not read"},
    {"assume_role_override_service_profile_url",
        "endpoints come from AWS_ENDPOINT_URL and AWS_ENDPOINT_URL_<SERVICE> only; services "
        "sections of the config file are not read"},
    {"e2e_fips_and_dual_stack_sts", "FIPS and dual-stack endpoints are not offered"},
    {"credential_process",
        "the command is a shell pipeline; credential_process runs without a shell, so the pipe "
        "is an argument of echo (ProcessCredentialsProvider's tests cover the kind)"},
    {"credential_process_account_id_fallback",
        "the command is a shell pipeline, and no account id is kept with the credentials"},
    {"credential_process_failure",
        "`exit 1` is a shell builtin; without a shell there is no program of that name (a "
        "non-zero exit is covered by ProcessCredentialsProvider's tests)"},
};

// The part of our error text that names the same fault as the recorded message.
const std::map<std::string, std::string> ourErrorWording {
    {"empty_config", "No profiles were defined"},
    {"invalid_config", "`default` did not contain credential information"},
    {"credential_process_invalid", "output of credential_process is not a JSON object"},
    {"invalid_sso_credentials_config",
        "selected profile will resolve an access token instead of credentials"},
    {"sso_token", "selected profile will resolve an access token instead of credentials"},
};

// A missing or empty file gives the parser no input, so it throws a parse error instead of
// returning an empty value. The test calls this outside its try blocks, so such an exception ends
// the whole test, not just the current case.
json readJSON(const fs::path &path)
{
    return json::parse(std::ifstream(path));
}

// One recorded request with the response that answers it. The request half is what the resolver is
// compared with; the response half is what the fake server replays.
struct Exchange
{
    std::string method;
    std::string uri;
    std::map<std::string, std::string> headers;
    std::string requestBody;
    // Stays 0 when the recording has no Response event for the request.
    int status = 0;
    std::vector<std::pair<std::string, std::string>> responseHeaders;
    std::string responseBody;
};

// Folds the flat event list into request/response pairs. A Request event opens a new exchange, and
// Response and Data events fill in the latest one, so a recording must begin with a Request and
// must not interleave exchanges. The traffic is const, so the keys indexed here have to be
// present; only the kind of action and the Utf8 member are probed first.
std::vector<Exchange> exchangesOf(const json &traffic)
{
    std::vector<Exchange> exchanges;
    for (const json &event : traffic["events"]) {
        const json &action = event["action"];
        if (action.contains("Request")) {
            const json &request = action["Request"]["request"];
            Exchange exchange;
            exchange.method = request["method"].get<std::string>();
            exchange.uri = request["uri"].get<std::string>();
            // Header values are recorded as arrays, and the first element is the one kept.
            for (const auto &[name, values] : request["headers"].items())
                exchange.headers[name] = values[0].get<std::string>();
            exchanges.push_back(exchange);
        } else if (action.contains("Response")) {
            // Only a response that was received, recorded under Ok, can be replayed.
            const json &response = action["Response"]["response"]["Ok"];
            exchanges.back().status = response["status"].get<int>();
            for (const auto &[name, values] : response["headers"].items()) {
                // The recorded length is not replayed, since the body served can differ from the
                // recorded one: data without a Utf8 member becomes an empty string below.
                if (name != "content-length")
                    exchanges.back().responseHeaders.emplace_back(
                        name, values[0].get<std::string>());
            }
        } else if (action.contains("Data")) {
            const json &content = action["Data"]["data"];
            const auto utf8 = content.find("Utf8");
            const std::string data = utf8 == content.end() ? "" : utf8->get<std::string>();
            // Bodies are assigned, not appended, so a later Data event in the same direction
            // replaces the earlier one.
            if (action["Data"]["direction"] == "Request")
                exchanges.back().requestBody = data;
            else
                exchanges.back().responseBody = data;
        }
    }
    return exchanges;
}

// Makes query strings and form bodies comparable regardless of parameter order and
// percent-encoding: a=1&b=x%3Ay and b=x:y&a=1 give the same result. A multiset keeps repeated
// parameters, so sending one twice still differs from sending it once.
std::multiset<std::pair<std::string, std::string>> parameters(const std::string &encoded)
{
    std::multiset<std::pair<std::string, std::string>> result;
    const QUrlQuery query(QString::fromStdString(encoded));
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
        // Our default session name differs from the recording's; it is checked separately.
        if (name != QStringLiteral("RoleSessionName"))
            result.emplace(name.toStdString(), value.toStdString());
    }
    return result;
}

// Every request as the recording has it, but sent to the fake server.
void expectRecordedRequests(const std::vector<Exchange> &recorded,
    const std::vector<nimbrel::test::FakeHttpServer::Request> &sent, const std::string &region)
{
    // A fatal assertion returns from this function only. It has to precede the loop, which uses
    // one index for both lists.
    ASSERT_EQ(sent.size(), recorded.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const QUrl uri(QString::fromStdString(recorded[i].uri));
        EXPECT_EQ(sent[i].method, recorded[i].method);
        const std::string path = uri.path().isEmpty() ? "/" : uri.path().toStdString();
        EXPECT_EQ(sent[i].path, path);
        EXPECT_EQ(parameters(sent[i].query), parameters(uri.query().toStdString()));
        EXPECT_EQ(parameters(sent[i].body), parameters(recorded[i].requestBody));
        // The session name was dropped from the comparison above, so its presence is checked here,
        // by prefix because the rest of the name is not fixed.
        if (recorded[i].requestBody.find("RoleSessionName=") != std::string::npos) {
            EXPECT_NE(sent[i].body.find("RoleSessionName=nimbrel-session-"), std::string::npos);
        }
        // Just these two headers are compared; other recorded headers may differ or be absent
        // without failing the case.
        for (const auto &[name, value] : recorded[i].headers) {
            if (name == "x-amz-sso_bearer_token") {
                EXPECT_EQ(sent[i].header(name), value);
            } else if (name == "authorization") {
                // Same key and scope; the signature differs with the time of signing.
                const std::string key = value.substr(0, value.find('/'));
                // The recorded value is cut at its first slash, so "AWS4-HMAC-SHA256
                // Credential=KEY/20200101/..." leaves "AWS4-HMAC-SHA256 Credential=KEY". Searching
                // backwards from position 0 makes this a prefix test, and a missing header becomes
                // an empty string, which fails it.
                EXPECT_EQ(sent[i].header(name).value_or("").rfind(key + "/", 0), 0u);
                // The date between key and region is left out of both checks, because it follows
                // the day of signing.
                EXPECT_NE(
                    sent[i].header(name).value_or("").find("/" + region + "/sts/aws4_request"),
                    std::string::npos);
            }
        }
    }
}

// A case without a home folder is valid and leaves the target empty. When the target already
// exists, the contents of the source are merged into it.
void copyTree(const fs::path &from, const fs::path &to)
{
    if (fs::exists(from))
        fs::copy(from, to, fs::copy_options::recursive);
}

} // namespace

TEST(RecordedProfileCases, ResolveAsRecorded)
{
    const fs::path root = nimbrel::test::testdataDir() / "aws/config/profile-provider";
    NIMBREL_REQUIRE_OR_SKIP(fs::exists(root), "no conformance data at " + root.string());

    std::vector<fs::path> cases;
    for (const auto &entry : fs::directory_iterator(root))
        cases.push_back(entry.path());
    // Directory iteration order is unspecified; sorting keeps the order of cases the same on every
    // run.
    std::sort(cases.begin(), cases.end());
    ASSERT_FALSE(cases.empty());

    int ran = 0;
    for (const fs::path &folder : cases) {
        const std::string name = folder.filename().string();
        SCOPED_TRACE(name);
        if (const auto skip = skipped.find(name); skip != skipped.end()) {
            std::cout << "[ SKIPPED  ] " << name << ": " << skip->second << std::endl;
            continue;
        }
        ++ran;

        // Home and server are created anew for each case, so no cached token or logged request
        // carries over to the next one.
        QTemporaryDir home;
        copyTree(folder / "fs/home", home.path().toStdString());
        nimbrel::test::FakeHttpServer server;
        const std::vector<Exchange> exchanges = exchangesOf(readJSON(folder / "http-traffic.json"));
        // Responses are queued in recorded order before the resolver runs, so the order of its
        // requests decides which response each one gets.
        for (const Exchange &exchange : exchanges)
            server.enqueue(
                {exchange.status, exchange.responseHeaders, exchange.responseBody, {}, {}, false});

        nimbrel::test::ScopedEnvironment environment;
        // Clears values from the machine running the tests before the case's own are applied; the
        // reverse order would erase the case's settings.
        for (const char *variable : {"AWS_CONFIG_FILE", "AWS_SHARED_CREDENTIALS_FILE",
                 "AWS_PROFILE", "AWS_REGION", "AWS_ENDPOINT_URL", "AWS_ENDPOINT_URL_STS",
                 "AWS_ENDPOINT_URL_SSO", "AWS_LOGIN_CACHE_DIRECTORY"})
            environment.unset(variable);
        bool endpointGiven = false;
        const json caseEnvironment = readJSON(folder / "env.json");
        for (const auto &[variable, value] : caseEnvironment.items()) {
            if (variable == "HOME") {
                // The recorded HOME path is replaced by the temporary copy, where the case's
                // config and caches now are.
                environment.set(variable, home.path().toStdString());
            } else if (variable.rfind("AWS_ENDPOINT_URL", 0) == 0) {
                // The recording's override, pointed at the fake server instead.
                environment.set(variable, server.baseURL());
                endpointGiven = true;
            } else {
                environment.set(variable, value.get<std::string>());
            }
        }
        // Without a recorded override, the general endpoint variable still sends the traffic to
        // the fake server instead of the real services.
        if (!endpointGiven)
            environment.set("AWS_ENDPOINT_URL", server.baseURL());

        // Read only after the case's environment is in place, so these are the case's values or,
        // when it sets none, the defaults.
        const char *regionVariable = std::getenv("AWS_REGION");
        const std::string region = regionVariable ? regionVariable : "us-east-1";
        const char *profileVariable = std::getenv("AWS_PROFILE");
        AWS::ProfileCredentialsProvider provider(
            profileVariable ? profileVariable : "default", region);

        // A result without an Ok member is treated as an expected error.
        const json expected = readJSON(folder / "test-case.json")["result"];
        if (expected.contains("Ok")) {
            const json &ok = expected["Ok"];
            try {
                const AWS::Credentials credentials = provider.resolve();
                EXPECT_EQ(credentials.accessKeyID, ok["access_key_id"]);
                EXPECT_EQ(credentials.secretAccessKey, ok["secret_access_key"]);
                EXPECT_EQ(credentials.sessionToken, ok["session_token"]);
                // Guards the dereference below. Being fatal inside the test body, it also ends the
                // test, so the remaining cases do not run.
                ASSERT_TRUE(credentials.expiration);
                // The recorded expiry is in whole seconds since the epoch, so any fraction is cut
                // off before comparing.
                EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(
                              credentials.expiration->time_since_epoch())
                              .count(),
                    ok["expiry"].get<long long>());
            } catch (const std::exception &error) {
                // Records the failure without leaving the loop, so the requests are still compared
                // and later cases still run.
                ADD_FAILURE() << "failed: " << error.what();
            }
        } else {
            const auto wording = ourErrorWording.find(name);
            // A new error case in the data must get an entry in the wording table, or the test
            // stops here.
            ASSERT_NE(wording, ourErrorWording.end()) << "no wording for this error case";
            try {
                provider.resolve();
                // Reached only if resolving returned normally. An exception of another type is not
                // caught here and ends the test.
                ADD_FAILURE() << "expected an error";
            } catch (const AWS::CredentialResolutionError &error) {
                EXPECT_NE(std::string(error.what()).find(wording->second), std::string::npos)
                    << error.what();
            }
        }
        // Applies to error cases too: the resolver must have made exactly the recorded requests
        // before failing, or none if none were recorded.
        expectRecordedRequests(exchanges, server.requests(), region);
    }
    // Keeps the test from passing when nearly all cases are skipped or the data folder holds only
    // a few.
    EXPECT_GE(ran, 10);
}
