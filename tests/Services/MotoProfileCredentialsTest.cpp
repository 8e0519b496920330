// Profile credentials against moto's STS with its signature and permission checks on: a role
// chain two roles deep and a web identity profile, each ending in calls that moto accepts only
// when they are signed with the credentials of the role they name.

#include "AWS/Credentials/StaticCredentialsProvider.h"
#include "AWS/ServiceClient.h"
#include "Services/AWSClientFactory.h"
#include "Services/AWSProfileError.h"

#include "support/MotoServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

using AWS::OperationRequest;
using nimbrel::test::MotoServer;
namespace fs = std::filesystem;

namespace {

const std::string account = "123456789012";

std::string policy(const nlohmann::json &statement)
{
    return nlohmann::json {{"Version", "2012-10-17"}, {"Statement", {statement}}}.dump();
}

class MotoProfileCredentials : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.set("HOME", home.path().toStdString());
        // moto_server runs from pyenv's shim, which needs its root when HOME changes.
        if (std::getenv("PYENV_ROOT") == nullptr)
            env.set("PYENV_ROOT", "/root/.pyenv");
        for (const char *variable : {"AWS_CONFIG_FILE", "AWS_SHARED_CREDENTIALS_FILE",
                 "AWS_ENDPOINT_URL_STS", "AWS_ENDPOINT_URL_EC2", "AWS_ENDPOINT_URL_IAM",
                 "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "http_proxy", "HTTP_PROXY"})
            env.unset(variable);
        fs::create_directories(awsFolder());
    }

    // Starts moto checking every request after the first `uncheckedCalls`.
    bool startMoto(int uncheckedCalls)
    {
        moto
            = MotoServer::start({{"INITIAL_NO_AUTH_ACTION_COUNT", std::to_string(uncheckedCalls)}});
        if (moto)
            env.set("AWS_ENDPOINT_URL", moto->baseURL());
        return moto != nullptr;
    }

    static AWS::OperationResponse call(const AWS::ServiceDescriptor &service,
        std::shared_ptr<AWS::CredentialsProvider> provider, const OperationRequest &request)
    {
        AWS::ClientConfiguration configuration;
        configuration.service = service;
        configuration.region = "us-east-1";
        configuration.credentialsProvider = std::move(provider);
        return AWS::ServiceClient(std::move(configuration)).call(request);
    }

    // Setup calls run before moto starts checking; the keys are not checked then.
    static AWS::OperationResponse setup(const OperationRequest &request)
    {
        return call(AWS::ServiceDescriptor::iam(),
            std::make_shared<AWS::StaticCredentialsProvider>("setup", "setup"), request);
    }

    static void createRole(const std::string &name, const nlohmann::json &trust)
    {
        nlohmann::json statement {{"Effect", "Allow"},
            {"Action", trust.value("Action", "sts:AssumeRole")}, {"Principal", trust["Principal"]}};
        if (trust.contains("Condition"))
            statement["Condition"] = trust["Condition"];
        setup(OperationRequest::rpc(
            "CreateRole", {{"RoleName", name}, {"AssumeRolePolicyDocument", policy(statement)}}));
        setup(OperationRequest::rpc("PutRolePolicy",
            {{"RoleName", name}, {"PolicyName", "all"},
                {"PolicyDocument",
                    policy({{"Effect", "Allow"}, {"Action", "*"}, {"Resource", "*"}})}}));
    }

    fs::path awsFolder() const { return fs::path(home.path().toStdString()) / ".aws"; }

    std::string callerArn(const AWSClientFactory &factory)
    {
        return call(AWS::ServiceDescriptor::sts(), factory.resolver(),
            OperationRequest::rpc("GetCallerIdentity"))
            .body["Arn"]
            .string()
            .value_or("");
    }

    QTemporaryDir home;
    nimbrel::test::ScopedEnvironment env;
    std::unique_ptr<MotoServer> moto;
};

} // namespace

TEST_F(MotoProfileCredentials, AssumesARoleChainTwoRolesDeep)
{
    // CreateUser, PutUserPolicy, CreateAccessKey, and two calls for each of the two roles.
    NIMBREL_REQUIRE_OR_SKIP(startMoto(7), MotoServer::unavailableReason());
    setup(OperationRequest::rpc("CreateUser", {{"UserName", "base"}}));
    setup(OperationRequest::rpc("PutUserPolicy",
        {{"UserName", "base"}, {"PolicyName", "assume"},
            {"PolicyDocument",
                policy({{"Effect", "Allow"}, {"Action", "sts:AssumeRole"}, {"Resource", "*"}})}}));
    const auto key = setup(OperationRequest::rpc("CreateAccessKey", {{"UserName", "base"}}));
    // Each role trusts only the identity one step before it, and the second wants the
    // profile's external id.
    createRole("first", {{"Principal", {{"AWS", "arn:aws:iam::" + account + ":user/base"}}}});
    createRole("second",
        {{"Principal", {{"AWS", "arn:aws:sts::" + account + ":assumed-role/first/middle-session"}}},
            {"Condition", {{"StringEquals", {{"sts:ExternalId", "ext-2024"}}}}}});

    std::ofstream(awsFolder() / "credentials")
        << "[base]\naws_access_key_id = " << key.body["AccessKey"]["AccessKeyId"].string().value()
        << "\naws_secret_access_key = " << key.body["AccessKey"]["SecretAccessKey"].string().value()
        << "\n[wrong-base]\naws_access_key_id = "
        << key.body["AccessKey"]["AccessKeyId"].string().value()
        << "\naws_secret_access_key = not-the-secret\n";
    std::ofstream(awsFolder() / "config")
        << "[profile chain]\nrole_arn = arn:aws:iam::" << account << ":role/second\n"
        << "source_profile = middle\nexternal_id = ext-2024\nrole_session_name = chain-session\n"
        << "[profile middle]\nrole_arn = arn:aws:iam::" << account << ":role/first\n"
        << "source_profile = base\nrole_session_name = middle-session\n"
        << "[profile broken-chain]\nrole_arn = arn:aws:iam::" << account << ":role/first\n"
        << "source_profile = wrong-base\n";

    const AWSClientFactory factory({"", "", "us-east-1", "chain"});
    ASSERT_NO_THROW(factory.verifyCredentials());
    EXPECT_EQ(callerArn(factory), "arn:aws:sts::" + account + ":assumed-role/second/chain-session");
    const auto regions = factory.makeEC2Client()->call(OperationRequest::rpc("DescribeRegions"));
    EXPECT_FALSE(regions.body["regionInfo"].items().empty());

    // The middle profile alone stops one role short.
    EXPECT_EQ(callerArn(AWSClientFactory({"", "", "us-east-1", "middle"})),
        "arn:aws:sts::" + account + ":assumed-role/first/middle-session");

    // A source whose secret is wrong: moto refuses the signature, and the check says so.
    try {
        AWSClientFactory({"", "", "us-east-1", "broken-chain"}).verifyCredentials();
        ADD_FAILURE() << "a wrongly signed AssumeRole was accepted";
    } catch (const AWSProfileError &error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("AssumeRole failed."), std::string::npos) << text;
        EXPECT_NE(text.find("SignatureDoesNotMatch"), std::string::npos) << text;
        EXPECT_EQ(text.find("not-the-secret"), std::string::npos) << text;
    }
}

TEST_F(MotoProfileCredentials, ExchangesAWebIdentityTokenForTheRole)
{
    // CreateRole and PutRolePolicy, then AssumeRoleWithWebIdentity, which AWS takes unsigned
    // (the token is the authorisation) while moto's check would want a signature: it runs in
    // the unchecked window. Everything after it is checked.
    NIMBREL_REQUIRE_OR_SKIP(startMoto(3), MotoServer::unavailableReason());
    createRole("web-reader",
        {{"Action", "sts:AssumeRoleWithWebIdentity"},
            {"Principal", {{"Federated", "arn:aws:iam::" + account + ":oidc-provider/example"}}}});
    std::ofstream(awsFolder() / "token.jwt") << "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJjaSJ9.c2ln";
    std::ofstream(awsFolder() / "config")
        << "[profile web]\nrole_arn = arn:aws:iam::" << account << ":role/web-reader\n"
        << "web_identity_token_file = " << (awsFolder() / "token.jwt").string() << "\n"
        << "role_session_name = ci-job\n";

    const AWSClientFactory factory({"", "", "us-east-1", "web"});
    ASSERT_NO_THROW(factory.verifyCredentials());
    EXPECT_EQ(callerArn(factory), "arn:aws:sts::" + account + ":assumed-role/web-reader/ci-job");
    const auto regions = factory.makeEC2Client()->call(OperationRequest::rpc("DescribeRegions"));
    EXPECT_FALSE(regions.body["regionInfo"].items().empty());
}
