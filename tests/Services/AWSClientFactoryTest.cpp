/*
 * Runs AWSClientFactory against a fake HTTP server and a temporary home folder, so profile lookup,
 * credential calls, signing and client settings are tested without reaching AWS. The fixture's
 * SetUp points the environment at both before a test builds a factory. Tests then write config and
 * cache files, queue server answers in the order the calls will use them, and run the credential
 * check followed by an EC2 call. The recorded requests are inspected afterwards, mainly by signing
 * them again with the expected identity and comparing the Authorization headers. Failure cases
 * compare the text of the error raised by the check.
 */
#include "Services/AWSClientFactory.h"
#include "AWS/AWSError.h"
#include "AWS/SigV4Signer.h"
#include "Services/AWSProfileError.h"

#include "support/FakeHttpServer.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using nimbrel::test::FakeHttpServer;

namespace {

// The smallest answer that connectionTest can read: one item under regionInfo, whose regionName it
// compares with eu-west-1.
const std::string describeRegionsAnswer
    = "<DescribeRegionsResponse><regionInfo><item><regionName>eu-west-1</regionName>"
      "</item></regionInfo></DescribeRegionsResponse>";

// Builds an STS answer whose wrapper elements follow the operation, so "AssumeRole" gives
// AssumeRoleResponse around AssumeRoleResult. Only the access key varies between callers. The
// secret and token are fixed, which is why the role cases below all expect role-secret and
// role-token. The 2099 expiration keeps the credentials current while the test runs.
std::string assumeRoleAnswer(const std::string &operation, const std::string &key)
{
    return "<" + operation + "Response><" + operation
        + "Result><AssumedRoleUser><Arn>arn:aws:sts::111122223333:assumed-role/R/s</Arn>"
          "</AssumedRoleUser><Credentials><AccessKeyId>"
        + key
        + "</AccessKeyId><SecretAccessKey>role-secret</SecretAccessKey><SessionToken>role-token"
          "</SessionToken><Expiration>2099-01-01T00:00:00Z</Expiration></Credentials></"
        + operation + "Result></" + operation + "Response>";
}

// Checks that the request the fake server read carries a valid Signature Version 4 for the
// given identity: the signature is computed again over the headers it names.
void expectSignedBy(const FakeHttpServer::Request &sent, const std::string &key,
    const std::string &secret, const std::optional<std::string> &token, const std::string &region,
    const std::string &service)
{
    // A missing header becomes an empty string, so an unsigned request fails the next assertion
    // instead of throwing here.
    const std::string authorization = sent.header("Authorization").value_or("");
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test. It has to be fatal because the parsing below relies on the header's layout. The fatal
    // return leaves this helper only; the calling test goes on.
    ASSERT_EQ(authorization.rfind("AWS4-HMAC-SHA256 Credential=" + key + "/", 0), 0u)
        << authorization;
    // Both sides are optional, so an expected nullopt demands that the token header is absent, not
    // merely empty.
    EXPECT_EQ(sent.header("X-Amz-Security-Token"), token);

    // The request is rebuilt from what arrived over the wire, so a change to the path, query or
    // body after signing would show up as a different signature.
    AWS::HttpRequest request;
    request.method = sent.method;
    request.scheme = "http";
    request.path = sent.path;
    request.query = sent.query;
    request.body = sent.body;
    // 14 is the length of "SignedHeaders=", so the position lands on the first name. From
    // "SignedHeaders=host;x-amz-date, Signature=..." the text up to the comma is cut out and split
    // into host and x-amz-date.
    const auto signedStart = authorization.find("SignedHeaders=") + 14;
    const QStringList names = QString::fromStdString(
        authorization.substr(signedStart, authorization.find(',', signedStart) - signedStart))
                                  .split(u';');
    // Only the named headers are copied. Others that the server received were not part of the
    // original signature and must not enter the new one.
    for (const QString &name : names)
        request.headers.emplace_back(
            name.toStdString(), sent.header(name.toStdString()).value_or(""));

    // The signing time is part of what is signed, so it has to come from the request; the current
    // time would give another signature.
    const std::string date = sent.header("X-Amz-Date").value_or("");
    // Zeroed first because strptime sets only the fields its format names. timegm below reads the
    // result as UTC, so the machine's time zone has no influence.
    std::tm utc {};
    ::strptime(date.c_str(), "%Y%m%dT%H%M%SZ", &utc);
    AWS::SigV4Signer::Parameters parameters;
    parameters.region = region;
    parameters.service = service;
    parameters.time = std::chrono::system_clock::from_time_t(::timegm(&utc));
    // Signs with the expected secret, not one taken from the request. A request signed with a
    // different secret therefore fails the comparison even when its access key is right.
    AWS::SigV4Signer::sign(request, {key, secret, token, std::nullopt}, parameters);
    // Comparing the whole header covers the date, region and service in the credential scope and
    // the list of signed headers as well as the signature.
    EXPECT_EQ(request.header("Authorization"), authorization);
}

// Gives each test its own home folder, server and environment. Google Test builds a new fixture
// object per test, so files, queued answers and request counts do not carry over.
class AWSClientFactoryTest : public ::testing::Test
{
protected:
    // Has to finish before a factory is used, since the tests depend on these variables to find
    // the files and the server. Settings from the machine running the tests are cleared because
    // they could supply other keys, redirect file lookups, send a service to another endpoint or
    // put a proxy in between.
    void SetUp() override
    {
        env.set("HOME", home.path().toStdString());
        for (const char *variable :
            {"AWS_CONFIG_FILE", "AWS_SHARED_CREDENTIALS_FILE", "AWS_LOGIN_CACHE_DIRECTORY",
                "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN",
                "AWS_ENDPOINT_URL_EC2", "AWS_ENDPOINT_URL_STS", "AWS_ENDPOINT_URL_SSO",
                "AWS_ENDPOINT_URL_SSO_OIDC", "AWS_ENDPOINT_URL_SIGNIN", "http_proxy", "HTTP_PROXY"})
            env.unset(variable);
        // The general endpoint variable covers EC2, STS and the sign-in services together. It
        // takes effect for them because the service-specific variables, which would take
        // precedence, were removed above.
        env.set("AWS_ENDPOINT_URL", server.baseURL());
        fs::create_directories(awsFolder());
    }

    fs::path awsFolder() const { return fs::path(home.path().toStdString()) / ".aws"; }

    // Creates missing parent folders, which the nested cache paths such as login/cache need. An
    // existing file is replaced, not extended.
    void writeFile(const fs::path &path, const std::string &text)
    {
        fs::create_directories(path.parent_path());
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a factory or a child process reads it.
        std::ofstream(path) << text;
    }
    // A second call in the same test would replace the first text, so a test passes all its
    // sections at once.
    void config(const std::string &text) { writeFile(awsFolder() / "config", text); }
    void credentialsFile(const std::string &text) { writeFile(awsFolder() / "credentials", text); }

    // Leaves the typed keys empty, so credentials can only come from the profile. The region
    // eu-west-1 is the one the signature checks expect for both the EC2 and the STS calls.
    static AWSClientFactory profileFactory(const std::string &profile)
    {
        return AWSClientFactory({"", "", "eu-west-1", profile});
    }

    // The project's connection test: the check, then one EC2 call.
    FakeHttpServer::Request connectionTest(const AWSClientFactory &factory)
    {
        // Runs before the EC2 answer is queued, so a credential call made by the check takes the
        // answer its test queued earlier. A failed check throws and the EC2 call is not made.
        factory.verifyCredentials();
        server.enqueue({200, {{"Content-Type", "text/xml"}}, describeRegionsAnswer, {}, {}, false});
        const AWS::OperationResponse answer
            = factory.makeEC2Client()->call(AWS::OperationRequest::rpc("DescribeRegions"));
        EXPECT_EQ(answer.body["regionInfo"].items().at(0)["regionName"].string(), "eu-west-1");
        // The last request is the EC2 call; credential calls, if there were any, come before it.
        return server.requests().back();
    }

    // Returns the message of the expected error. Only AWSProfileError is caught, so an exception
    // of an unrelated type still escapes and fails the test. If the profile resolves, a non-fatal
    // failure is recorded and an empty text returned, which lets a loop over profiles continue.
    std::string failureText(const std::string &profile)
    {
        try {
            profileFactory(profile).verifyCredentials();
        } catch (const AWSProfileError &error) {
            return error.what();
        }
        ADD_FAILURE() << "profile " << profile << " resolved";
        return {};
    }

    // Members are destroyed in reverse order, so the environment object goes first, while the
    // server and the folder that its variables point to still exist.
    QTemporaryDir home;
    FakeHttpServer server;
    nimbrel::test::ScopedEnvironment env;
};

} // namespace

TEST_F(AWSClientFactoryTest, ChoosesTheResolverByProfileName)
{
    credentialsFile(
        "[dev]\naws_access_key_id = AKIAPROFILE\naws_secret_access_key = profile-secret\n");

    // A profile name wins over typed keys, which are then ignored.
    const auto request
        = connectionTest(AWSClientFactory({"AKIATYPED", "typed", "eu-west-1", "dev"}));
    // The profile has no session token, so the request must not carry a token header either.
    expectSignedBy(request, "AKIAPROFILE", "profile-secret", std::nullopt, "eu-west-1", "ec2");

    // An empty profile name is key mode; the check accepts keys AWS would refuse.
    for (const std::optional<std::string> &profile :
        {std::optional<std::string>(), std::optional<std::string>("")}) {
        // The spaces around the secret show that typed keys are handed on unchanged. Trimming them
        // would alter the signing key.
        const AWSClientFactory keys({"AKIATYPED", " not-trimmed ", "eu-west-1", profile});
        EXPECT_NO_THROW(keys.verifyCredentials());
        const AWS::Credentials typed = keys.resolver()->resolve();
        EXPECT_EQ(typed.accessKeyID, "AKIATYPED");
        EXPECT_EQ(typed.secretAccessKey, " not-trimmed ");
        EXPECT_FALSE(typed.sessionToken);
    }
}

// Sets up one profile for each way of getting credentials, then runs the same check and calls for
// each. Afterwards it looks back at the recorded requests to see how the credential calls
// themselves were made.
TEST_F(AWSClientFactoryTest, EveryProfileKindPassesTheCheckAndSignsACall)
{
    const fs::path tokenFile = awsFolder() / "web-token.jwt";
    writeFile(tokenFile, "eyJ.web.identity");
    const fs::path script = awsFolder() / "creds.sh";
    writeFile(script,
        "#!/bin/sh\necho '{\"Version\": 1, \"AccessKeyId\": \"ASIAPROCESS\", "
        "\"SecretAccessKey\": \"process-secret\", \"SessionToken\": \"process-token\", "
        "\"Expiration\": \"2099-01-01T00:00:00Z\"}'\n");
    // The profile names the script itself as the command, so it needs the execute permission to
    // run.
    fs::permissions(script, fs::perms(0700));
    const std::string loginSession = "arn:aws:sts::111122223333:assumed-role/Admin/me";
    // The login cache file is found by the lower-case hex SHA-256 of the login_session value. The
    // config text below must therefore use exactly the same string, or the cached login is missed.
    const std::string loginFile = QCryptographicHash::hash(
        QByteArray::fromStdString(loginSession), QCryptographicHash::Sha256)
                                      .toHex()
                                      .toStdString();
    writeFile(awsFolder() / "login/cache" / (loginFile + ".json"),
        R"({"accessToken": {"accessKeyId": "ASIALOGIN", "secretAccessKey": "login-secret",
            "sessionToken": "login-token", "accountId": "111122223333",
            "expiresAt": "2099-01-01T00:00:00Z"}, "clientId": "arn:aws:signin:::devtools/same-device",
            "refreshToken": "r", "dpopKey": "k"})");
    // The single sign-on cache uses SHA-1 instead, taken over the session name "corp" and not over
    // the start URL.
    const std::string ssoFile
        = QCryptographicHash::hash("corp", QCryptographicHash::Sha1).toHex().toStdString();
    writeFile(awsFolder() / "sso/cache" / (ssoFile + ".json"),
        R"({"accessToken": "portal-bearer", "expiresAt": "2099-01-01T00:00:00Z"})");
    // This profile serves twice: as a case of its own and as the source_profile whose keys sign
    // the AssumeRole call of the role profile.
    credentialsFile("[base]\naws_access_key_id = AKIABASE\naws_secret_access_key = base-secret\n");
    // sso_region differs on purpose from the factory's region: the EC2 call made with the single
    // sign-on credentials must still be signed for eu-west-1. The script path is quoted so that it
    // stays one word when the command is split.
    config("[profile role]\nrole_arn = arn:aws:iam::111122223333:role/R\nsource_profile = base\n"
           "[profile web]\nrole_arn = arn:aws:iam::111122223333:role/W\n"
           "web_identity_token_file = "
        + tokenFile.string()
        + "\n"
          "[profile sso]\nsso_session = corp\nsso_account_id = 111122223333\n"
          "sso_role_name = Reader\n"
          "[sso-session corp]\nsso_region = eu-central-1\n"
          "sso_start_url = https://corp.awsapps.com/start\n"
          "[profile process]\ncredential_process = '"
        + script.string()
        + "'\n"
          "[profile env-role]\nrole_arn = arn:aws:iam::111122223333:role/E\n"
          "credential_source = Environment\n"
          "[profile login]\nlogin_session = "
        + loginSession + "\n");

    // One profile with the identity its EC2 call must be signed with. sourceAnswers holds one
    // answer per HTTP call needed to get the credentials, and is empty when they come from a file
    // or a command.
    struct Case
    {
        std::string profile;
        std::vector<FakeHttpServer::Answer> sourceAnswers;
        std::string key;
        std::string secret;
        std::optional<std::string> token;
    };
    // The order matters later: role runs before env-role, so the first AssumeRole request recorded
    // belongs to role. The single sign-on expiration counts milliseconds, unlike the text dates
    // elsewhere: 4070908800000 / 1000 seconds after 1970 is 2099-01-01T00:00:00Z.
    const std::vector<Case> cases {
        {"base", {}, "AKIABASE", "base-secret", std::nullopt},
        {"role", {{200, {}, assumeRoleAnswer("AssumeRole", "ASIAROLE"), {}, {}, false}}, "ASIAROLE",
            "role-secret", "role-token"},
        {"web",
            {{200, {}, assumeRoleAnswer("AssumeRoleWithWebIdentity", "ASIAWEB"), {}, {}, false}},
            "ASIAWEB", "role-secret", "role-token"},
        {"sso",
            {{200, {{"Content-Type", "application/json"}},
                R"({"roleCredentials": {"accessKeyId": "ASIASSO", "secretAccessKey": "sso-secret",
                    "sessionToken": "sso-token", "expiration": 4070908800000}})",
                {}, {}, false}},
            "ASIASSO", "sso-secret", "sso-token"},
        {"process", {}, "ASIAPROCESS", "process-secret", "process-token"},
        {"login", {}, "ASIALOGIN", "login-secret", "login-token"},
        {"env-role", {{200, {}, assumeRoleAnswer("AssumeRole", "ASIAENVROLE"), {}, {}, false}},
            "ASIAENVROLE", "role-secret", "role-token"},
    };
    // credential_source = Environment signs the role's AssumeRole with these.
    env.set("AWS_ACCESS_KEY_ID", "AKIAENVIRONMENT");
    env.set("AWS_SECRET_ACCESS_KEY", "environment-secret");
    env.set("AWS_SESSION_TOKEN", "environment-token");
    // The environment keys stay set for the whole loop. The other profiles therefore also show
    // that their own credentials are used in preference to those in the environment.
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.profile);
        for (const FakeHttpServer::Answer &answer : testCase.sourceAnswers)
            server.enqueue(answer);
        // The server is shared by all cases, so the calls of one case are counted as a difference.
        const std::size_t before = server.requestCount();
        const AWSClientFactory factory = profileFactory(testCase.profile);
        const auto request = connectionTest(factory);
        expectSignedBy(request, testCase.key, testCase.secret, testCase.token, "eu-west-1", "ec2");

        // The check and every later client draw on one cached identity.
        server.enqueue({200, {}, describeRegionsAnswer, {}, {}, false});
        // Copying the factory must not lose the cached credentials. A copy that resolved them
        // again would make an extra source call.
        const AWSClientFactory copy = factory;
        copy.makeEC2Client()->call(AWS::OperationRequest::rpc("DescribeRegions"));
        // Two EC2 calls plus the source calls: 0 + 2 = 2 for base and 1 + 2 = 3 for role. A second
        // AssumeRole would make it 4.
        EXPECT_EQ(server.requestCount() - before, testCase.sourceAnswers.size() + 2);
    }

    // What the source calls carried.
    const auto requests = server.requests();
    // Returns the first match from the list copied above. When nothing matches it records a
    // failure and returns an empty request, which avoids reading past the end and lets the
    // remaining checks report too.
    auto find = [&](const std::function<bool(const FakeHttpServer::Request &)> &match) {
        const auto found = std::find_if(requests.begin(), requests.end(), match);
        EXPECT_NE(found, requests.end());
        return found == requests.end() ? FakeHttpServer::Request() : *found;
    };
    // The ampersand ends the action name, so AssumeRoleWithWebIdentity does not match.
    const auto assume = find(
        [](const auto &r) { return r.body.find("Action=AssumeRole&") != std::string::npos; });
    expectSignedBy(assume, "AKIABASE", "base-secret", std::nullopt, "eu-west-1", "sts");
    // env-role sends the same action as role, so it is told apart by its role ARN. The body is
    // form-encoded: %3A stands for a colon and %2F for a slash, making the ending role/E.
    const auto fromEnvironment = find([](const auto &r) {
        return r.body.find("RoleArn=arn%3Aaws%3Aiam%3A%3A111122223333%3Arole%2FE&")
            != std::string::npos;
    });
    expectSignedBy(fromEnvironment, "AKIAENVIRONMENT", "environment-secret", "environment-token",
        "eu-west-1", "sts");
    const auto web = find([](const auto &r) {
        return r.body.find("Action=AssumeRoleWithWebIdentity&") != std::string::npos;
    });
    // The web identity token in the body is the proof of identity here, so the call goes out
    // unsigned.
    EXPECT_FALSE(web.header("Authorization"));
    EXPECT_NE(web.body.find("WebIdentityToken=eyJ.web.identity"), std::string::npos);
    // The portal call is authorised by the cached bearer token in its own header, again without a
    // signature.
    const auto portal = find([](const auto &r) { return r.path == "/federation/credentials"; });
    EXPECT_EQ(portal.query, "role_name=Reader&account_id=111122223333");
    EXPECT_EQ(portal.header("x-amz-sso_bearer_token"), "portal-bearer");
    EXPECT_FALSE(portal.header("Authorization"));
}

// Breaks each kind of profile in its own way and checks both parts of the message: the advice
// chosen by kind and the underlying detail.
TEST_F(AWSClientFactoryTest, AFailingProfileGetsTheHintOfItsKind)
{
    // badkeys has a key ID without a secret, while base is complete so that the role profiles fail
    // for reasons of their own.
    credentialsFile("[badkeys]\naws_access_key_id = AKIAONLY\n"
                    "[base]\naws_access_key_id = AKIABASE\naws_secret_access_key = s\n");
    config("[profile sso]\nsso_session = corp\nsso_account_id = 1\nsso_role_name = R\n"
           "[sso-session corp]\nsso_region = eu-west-1\nsso_start_url = https://x/start\n"
           "[profile legacy-sso]\nsso_start_url = https://y/start\nsso_region = eu-west-1\n"
           "sso_account_id = 1\nsso_role_name = R\n"
           "[profile login]\nlogin_session = arn:aws:sts::1:assumed-role/A/b\n"
           "[profile role]\nrole_arn = arn:aws:iam::1:role/R\nsource_profile = base\n"
           "[profile mfa]\nrole_arn = arn:aws:iam::1:role/R\nsource_profile = base\n"
           "mfa_serial = arn:aws:iam::1:mfa/me\n"
           "[profile instance]\nrole_arn = arn:aws:iam::1:role/R\n"
           "credential_source = Ec2InstanceMetadata\n"
           "[profile env-role]\nrole_arn = arn:aws:iam::1:role/R\ncredential_source = Environment\n"
           "[profile process]\ncredential_process = /bin/false\n"
           "[profile web]\nrole_arn = arn:aws:iam::1:role/R\n"
           "web_identity_token_file = /nonexistent/token\n"
           "[profile regiononly]\nregion = eu-west-1\n"
           "[profile dev]\naws_access_key_id = A\naws_secret_access_key = S\n");
    // A single refusal is enough, because role is the one profile here that gets as far as an HTTP
    // call.
    server.enqueue({403, {{"Content-Type", "text/xml"}},
        "<ErrorResponse><Error><Code>AccessDenied</Code><Message>not allowed</Message></Error>"
        "</ErrorResponse>",
        {}, {}, false});

    const std::string checkTheProfile = "Check the profile in ~/.aws/config or ~/.aws/credentials.";
    // Each row holds the profile, its advice and a piece of the detail. The kind picks the advice,
    // not the point of failure: mfa, instance and env-role stop before a call yet get the
    // AssumeRole text. web has a role_arn too, but counts as web identity and gets the general
    // advice. env-role fails because SetUp removed the key variables.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases {
        {"sso", "Run `aws sso login --profile sso` in a terminal",
            "no cached single sign-on token"},
        {"legacy-sso", "Run `aws sso login --profile legacy-sso` in a terminal",
            "no cached single sign-on token"},
        {"login", "Run `aws login --profile login` in a terminal", "no cached console login"},
        {"role", "AssumeRole failed.", "AccessDenied: not allowed"},
        {"mfa", "AssumeRole failed.", "mfa_serial"},
        {"instance", "AssumeRole failed.", "Ec2InstanceMetadata"},
        {"env-role", "AssumeRole failed.", "needs AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY"},
        {"process", "The profile's `credential_process` command failed.", "exited with code 1"},
        {"web", checkTheProfile, "/nonexistent/token could not be read"},
        {"badkeys", checkTheProfile, "missing aws_secret_access_key"},
        {"regiononly", checkTheProfile, "did not contain credential information"},
        // Names match exactly: "Dev" is not "dev".
        {"Dev", "No profile named \"Dev\" was found", "`Dev` was not found"},
    };
    for (const auto &[profile, hint, detail] : cases) {
        SCOPED_TRACE(profile);
        const std::string text = failureText(profile);
        EXPECT_EQ(
            text.rfind("Couldn't get AWS credentials from profile \"" + profile + "\". ", 0), 0u)
            << text;
        EXPECT_NE(text.find(hint), std::string::npos) << text;
        EXPECT_NE(text.find("\n\nDetails: "), std::string::npos) << text;
        EXPECT_NE(text.find(detail), std::string::npos) << text;
    }
    // Only the role profile reached STS; the MFA and metadata profiles failed before calling.
    EXPECT_EQ(server.requestCount(), 1u);
}

// Checks the service, region, resolver and timing settings of each maker's client. No request is
// sent, so no answers are queued.
TEST_F(AWSClientFactoryTest, MakesEachServiceClientWithTheProjectsRegion)
{
    const AWSClientFactory factory({"AKIA", "secret", "ap-southeast-2", std::nullopt});
    using Maker = ScanClient (AWSClientFactory::*)() const;
    // The makers share one signature, so pointers to them fit in a table. A new maker needs a row
    // here to be covered.
    const std::vector<std::pair<Maker, std::string>> makers {
        {&AWSClientFactory::makeEC2Client, "EC2"},
        {&AWSClientFactory::makeS3Client, "S3"},
        {&AWSClientFactory::makeRDSClient, "RDS"},
        {&AWSClientFactory::makeLambdaClient, "Lambda"},
        {&AWSClientFactory::makeELBClient, "Elastic Load Balancing v2"},
        {&AWSClientFactory::makeAPIGatewayClient, "API Gateway"},
        {&AWSClientFactory::makeGlueClient, "Glue"},
        {&AWSClientFactory::makeDynamoDBClient, "DynamoDB"},
        {&AWSClientFactory::makeSQSClient, "SQS"},
        {&AWSClientFactory::makeSNSClient, "SNS"},
        {&AWSClientFactory::makeECSClient, "ECS"},
        {&AWSClientFactory::makeEKSClient, "EKS"},
        {&AWSClientFactory::makeECRClient, "ECR"},
        {&AWSClientFactory::makeCloudFrontClient, "CloudFront"},
        {&AWSClientFactory::makeRoute53Client, "Route 53"},
        {&AWSClientFactory::makeElastiCacheClient, "ElastiCache"},
        {&AWSClientFactory::makeSecretsManagerClient, "Secrets Manager"},
        {&AWSClientFactory::makeKMSClient, "KMS"},
        {&AWSClientFactory::makeIAMClient, "IAM"},
        {&AWSClientFactory::makeCloudWatchClient, "CloudWatch"},
        {&AWSClientFactory::makeSFNClient, "SFN"},
        {&AWSClientFactory::makeEventBridgeClient, "EventBridge"},
        {&AWSClientFactory::makeKinesisClient, "Kinesis"},
        {&AWSClientFactory::makeRedshiftClient, "Redshift"},
        {&AWSClientFactory::makeDocDBClient, "DocDB"},
        {&AWSClientFactory::makeNeptuneClient, "Neptune"},
        {&AWSClientFactory::makeAthenaClient, "Athena"},
        {&AWSClientFactory::makeEMRClient, "EMR"},
        {&AWSClientFactory::makeKafkaClient, "Kafka"},
        {&AWSClientFactory::makeCodePipelineClient, "CodePipeline"},
        {&AWSClientFactory::makeCodeBuildClient, "CodeBuild"},
    };
    for (const auto &[maker, serviceId] : makers) {
        SCOPED_TRACE(serviceId);
        const ScanClient client = (factory.*maker)();
        const AWS::ClientConfiguration &settings = client->configuration();
        EXPECT_EQ(settings.service.serviceId, serviceId);
        EXPECT_EQ(settings.region, "ap-southeast-2");
        // Clients hold the factory's own resolver, which is what lets them share one cached
        // identity.
        EXPECT_EQ(settings.credentialsProvider, factory.resolver());
        // Glue is the exception, with one attempt, 5 seconds to connect and 15 seconds of
        // inactivity. The others are compared with a default configuration instead of fixed
        // numbers, so changing the defaults does not break this test.
        const bool glue = serviceId == "Glue";
        EXPECT_EQ(settings.maxAttempts, glue ? 1 : AWS::ClientConfiguration().maxAttempts);
        EXPECT_EQ(settings.connectTimeout,
            glue ? std::chrono::milliseconds(5000) : AWS::ClientConfiguration().connectTimeout);
        EXPECT_EQ(settings.inactivityTimeout,
            glue ? std::chrono::milliseconds(15000) : AWS::ClientConfiguration().inactivityTimeout);
    }

    // Each call makes a new client.
    EXPECT_NE(factory.makeEC2Client(), factory.makeEC2Client());

    // A region that is no region code is the client configuration's own error.
    const AWSClientFactory broken({"AKIA", "secret", "not a region", std::nullopt});
    EXPECT_THROW(broken.makeS3Client(), AWS::AWSError);
    // The credential check does not look at the region, so a bad one surfaces only when a client
    // is made.
    EXPECT_NO_THROW(broken.verifyCredentials());
}

TEST_F(AWSClientFactoryTest, TheGlueClientMakesASingleAttempt)
{
    const AWSClientFactory factory({"AKIA", "secret", "eu-west-1", std::nullopt});
    // Four answers cover both clients: one for Glue's single attempt and three for SQS.
    for (int i = 0; i < 4; ++i)
        server.enqueue({503, {{"Content-Type", "application/x-amz-json-1.1"}},
            R"({"__type": "ServiceUnavailableException", "message": "busy"})", {}, {}, false});
    EXPECT_THROW(
        factory.makeGlueClient()->call(AWS::OperationRequest::rpc("GetDatabases")), AWS::AWSError);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_THROW(
        factory.makeSQSClient()->call(AWS::OperationRequest::rpc("ListQueues")), AWS::AWSError);
    // 1 + 3 = 4: the SQS client, on default settings, tries three times before it gives up on the
    // same error.
    EXPECT_EQ(server.requestCount(), 4u);
}
