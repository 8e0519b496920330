// The client against moto_server: one call per protocol and per signing name with moto's
// signature check on, and the path-style REST calls (whose correct signatures moto rejects)
// checked against botocore's signer on the very same request.
#include "AWS/AWSError.h"
#include "AWS/Credentials/StaticCredentialsProvider.h"
#include "AWS/ServiceClient.h"
#include "AWS/SigV4Signer.h"

#include "support/MotoServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

using AWS::AWSError;
using AWS::OperationRequest;
using AWS::OperationResponse;
using AWS::ServiceClient;
using AWS::ServiceDescriptor;
using nimbrel::test::MotoServer;

namespace {

// Calls made before moto starts checking: CreateUser, PutUserPolicy, CreateAccessKey.
constexpr int setupCalls = 3;

class MotoIntegrationTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        checkedServer
            = MotoServer::start({{"INITIAL_NO_AUTH_ACTION_COUNT", std::to_string(setupCalls)}});
        uncheckedServer = MotoServer::start();
        if (!checkedServer) {
            return;
        }
        nimbrel::test::ScopedEnvironment env;
        env.set("AWS_ENDPOINT_URL", checkedServer->baseURL());
        const ServiceClient iam = makeClient(ServiceDescriptor::iam(),
            std::make_shared<AWS::StaticCredentialsProvider>("setup", "setup"));
        iam.call(OperationRequest::rpc("CreateUser", {{"UserName", "scanner"}}));
        iam.call(OperationRequest::rpc("PutUserPolicy",
            {{"UserName", "scanner"}, {"PolicyName", "everything"},
                {"PolicyDocument",
                    R"({"Version":"2012-10-17","Statement":[{"Effect":"Allow","Action":"*","Resource":"*"}]})"}}));
        const OperationResponse key
            = iam.call(OperationRequest::rpc("CreateAccessKey", {{"UserName", "scanner"}}));
        userKeys = std::make_shared<AWS::StaticCredentialsProvider>(
            key.body["AccessKey"]["AccessKeyId"].string().value_or(""),
            key.body["AccessKey"]["SecretAccessKey"].string().value_or(""));
    }

    static void TearDownTestSuite()
    {
        checkedServer.reset();
        uncheckedServer.reset();
    }

    void SetUp() override
    {
        NIMBREL_REQUIRE_OR_SKIP(checkedServer && uncheckedServer, MotoServer::unavailableReason());
        env.unset("http_proxy");
        env.unset("https_proxy");
        for (const auto &service : ServiceDescriptor::all()) {
            env.unset(AWS::Endpoint::overrideVariableName(service));
        }
    }

    static ServiceClient makeClient(
        ServiceDescriptor service, std::shared_ptr<AWS::CredentialsProvider> provider)
    {
        AWS::ClientConfiguration configuration;
        configuration.service = std::move(service);
        configuration.region = "us-east-1";
        configuration.credentialsProvider = std::move(provider);
        configuration.maxAttempts = 1;
        configuration.inactivityTimeout = std::chrono::seconds(20);
        return ServiceClient(std::move(configuration));
    }

    static inline std::unique_ptr<MotoServer> checkedServer;
    static inline std::unique_ptr<MotoServer> uncheckedServer;
    static inline std::shared_ptr<AWS::CredentialsProvider> userKeys;
    nimbrel::test::ScopedEnvironment env;
};

struct Call
{
    ServiceDescriptor service;
    OperationRequest request;
    // Checks something the answer must hold.
    std::function<void(const OperationResponse &)> check;
};

OperationRequest rest(const char *name, const char *method, const char *uri)
{
    return OperationRequest::rest(name, method, uri);
}

// botocore's SigV4Auth on the same method, URL, headers and body, at the same time.
std::string botocoreSignature(const AWS::HttpRequest &request, const std::string &region,
    const std::string &service, const AWS::Credentials &credentials)
{
    nlohmann::json input;
    input["method"] = request.method;
    input["url"] = request.url();
    input["body"] = request.body;
    input["region"] = region;
    input["service"] = service;
    input["key"] = credentials.accessKeyID;
    input["secret"] = credentials.secretAccessKey;
    input["headers"] = nlohmann::json::array();
    for (const auto &[name, value] : request.headers) {
        if (name != "Authorization") {
            input["headers"].push_back({name, value});
        }
    }
    const char *script = R"(
import json, sys
from botocore.auth import SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials
c = json.load(sys.stdin)
r = AWSRequest(method=c["method"], url=c["url"], data=c["body"].encode())
for name, value in c["headers"]:
    r.headers[name] = value
amz_date = r.headers["X-Amz-Date"]
r.context["timestamp"] = amz_date
auth = SigV4Auth(Credentials(c["key"], c["secret"]), c["service"], c["region"])
canonical = auth.canonical_request(r)
print(auth.signature(auth.string_to_sign(r, canonical), r))
)";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script)});
    if (!python.waitForStarted(10000)) {
        return "python3 did not start";
    }
    python.write(QByteArray::fromStdString(input.dump()));
    python.closeWriteChannel();
    python.waitForFinished(30000);
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed().toStdString()
        + QString::fromUtf8(python.readAllStandardError()).trimmed().toStdString();
}

std::string signatureOf(const AWS::HttpRequest &request)
{
    const std::string authorization = request.header("Authorization").value_or("");
    const size_t at = authorization.find("Signature=");
    return at == std::string::npos ? "" : authorization.substr(at + 10);
}

} // namespace

TEST_F(MotoIntegrationTest, EveryProtocolAndSigningNamePassesTheSignatureCheck)
{
    env.set("AWS_ENDPOINT_URL", checkedServer->baseURL());
    const auto present = [](const char *member) {
        return [member](const OperationResponse &answer) {
            EXPECT_TRUE(answer.body[member].isPresent()) << member;
        };
    };
    const std::vector<Call> calls = {
        {ServiceDescriptor::ec2(), OperationRequest::rpc("DescribeVpcs"),
            [](const OperationResponse &answer) {
                const auto vpcs = answer.body["vpcSet"].items();
                ASSERT_FALSE(vpcs.empty());
                EXPECT_TRUE(vpcs[0]["vpcId"].string()->starts_with("vpc-"));
                EXPECT_EQ(vpcs[0]["isDefault"].boolean(), true);
            }},
        {ServiceDescriptor::sts(), OperationRequest::rpc("GetCallerIdentity"),
            [](const OperationResponse &answer) {
                EXPECT_NE(answer.body["Arn"].string().value_or("").find("user/scanner"),
                    std::string::npos);
            }},
        {ServiceDescriptor::iam(), OperationRequest::rpc("ListUsers"),
            [](const OperationResponse &answer) {
                ASSERT_EQ(answer.body["Users"].items().size(), 1u);
                EXPECT_EQ(answer.body["Users"].items()[0]["UserName"].string(), "scanner");
                EXPECT_TRUE(answer.body["Users"].items()[0]["CreateDate"].timestamp().has_value());
                EXPECT_EQ(answer.body["IsTruncated"].boolean(), false);
            }},
        {ServiceDescriptor::sns(), OperationRequest::rpc("ListTopics"), present("Topics")},
        {ServiceDescriptor::rds(), OperationRequest::rpc("DescribeDBInstances"),
            present("DBInstances")},
        {ServiceDescriptor::docDB(),
            OperationRequest::rpc(
                "DescribeDBClusters", {{"Filters", {{{"Name", "engine"}, {"Values", {"docdb"}}}}}}),
            present("DBClusters")},
        {ServiceDescriptor::neptune(), OperationRequest::rpc("DescribeDBClusters"),
            present("DBClusters")},
        {ServiceDescriptor::elasticLoadBalancingV2(),
            OperationRequest::rpc("DescribeLoadBalancers"), present("LoadBalancers")},
        {ServiceDescriptor::redshift(), OperationRequest::rpc("DescribeClusters"),
            present("Clusters")},
        {ServiceDescriptor::elastiCache(), OperationRequest::rpc("DescribeCacheClusters"),
            present("CacheClusters")},
        {ServiceDescriptor::cloudWatch(), OperationRequest::rpc("DescribeAlarms"),
            present("MetricAlarms")},
        {ServiceDescriptor::dynamoDB(), OperationRequest::rpc("ListTables"), present("TableNames")},
        {ServiceDescriptor::glue(), OperationRequest::rpc("GetJobs"), present("Jobs")},
        {ServiceDescriptor::ecs(), OperationRequest::rpc("ListClusters"), present("clusterArns")},
        {ServiceDescriptor::ecr(), OperationRequest::rpc("DescribeRepositories"),
            present("repositories")},
        {ServiceDescriptor::sqs(), OperationRequest::rpc("ListQueues"), {}},
        {ServiceDescriptor::sfn(), OperationRequest::rpc("ListStateMachines"),
            present("stateMachines")},
        {ServiceDescriptor::eventBridge(), OperationRequest::rpc("ListEventBuses"),
            [](const OperationResponse &answer) {
                const auto buses = answer.body["EventBuses"].items();
                ASSERT_FALSE(buses.empty());
                EXPECT_EQ(buses[0]["Name"].string(), "default");
            }},
        {ServiceDescriptor::kinesis(), OperationRequest::rpc("ListStreams"),
            present("StreamNames")},
        {ServiceDescriptor::athena(), OperationRequest::rpc("ListWorkGroups"),
            present("WorkGroups")},
        {ServiceDescriptor::emr(), OperationRequest::rpc("ListClusters"), present("Clusters")},
        {ServiceDescriptor::secretsManager(),
            OperationRequest::rpc("ListSecrets", {{"IncludePlannedDeletion", false}}),
            present("SecretList")},
        {ServiceDescriptor::kms(), OperationRequest::rpc("ListKeys"), present("Keys")},
        {ServiceDescriptor::codePipeline(), OperationRequest::rpc("ListPipelines"),
            present("pipelines")},
        {ServiceDescriptor::codeBuild(), OperationRequest::rpc("ListProjects"),
            present("projects")},
        {ServiceDescriptor::s3(), rest("ListBuckets", "GET", "/"), present("Buckets")},
    };
    for (const auto &call : calls) {
        SCOPED_TRACE(call.service.serviceId + " " + call.request.name);
        try {
            const OperationResponse answer = makeClient(call.service, userKeys).call(call.request);
            if (call.check) {
                call.check(answer);
            }
        } catch (const std::exception &error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST_F(MotoIntegrationTest, AWrongSecretIsRejected)
{
    env.set("AWS_ENDPOINT_URL", checkedServer->baseURL());
    const auto keys = userKeys->resolve();
    const auto wrong = std::make_shared<AWS::StaticCredentialsProvider>(keys.accessKeyID, "not-it");
    for (const auto &service :
        {ServiceDescriptor::ec2(), ServiceDescriptor::iam(), ServiceDescriptor::dynamoDB()}) {
        SCOPED_TRACE(service.serviceId);
        try {
            makeClient(service, wrong)
                .call(OperationRequest::rpc(service.protocol == AWS::ServiceProtocol::json
                        ? "ListTables"
                        : (service.protocol == AWS::ServiceProtocol::ec2 ? "DescribeVpcs"
                                                                         : "ListUsers")));
            ADD_FAILURE() << "accepted a wrong signature";
        } catch (const AWSError &error) {
            EXPECT_EQ(error.kind(), AWSError::Kind::service);
            EXPECT_FALSE(error.code().empty());
            EXPECT_EQ(error.statusCode().value_or(0) / 100, 4) << error.what();
        }
    }
}

TEST_F(MotoIntegrationTest, ResourcesWrittenAreReadBackThroughEachProtocol)
{
    env.set("AWS_ENDPOINT_URL", checkedServer->baseURL());
    const ServiceClient sns = makeClient(ServiceDescriptor::sns(), userKeys);
    sns.call(OperationRequest::rpc("CreateTopic", {{"Name", "alerts"}}));
    const auto topics = sns.call(OperationRequest::rpc("ListTopics")).body["Topics"].items();
    ASSERT_EQ(topics.size(), 1u);
    EXPECT_NE(topics[0]["TopicArn"].string()->find(":alerts"), std::string::npos);

    const ServiceClient sqs = makeClient(ServiceDescriptor::sqs(), userKeys);
    sqs.call(OperationRequest::rpc("CreateQueue", {{"QueueName", "jobs"}}));
    const auto queues = sqs.call(OperationRequest::rpc("ListQueues")).body["QueueUrls"].items();
    ASSERT_EQ(queues.size(), 1u);
    const auto attributes
        = sqs.call(OperationRequest::rpc("GetQueueAttributes",
                       {{"QueueUrl", *queues[0].string()}, {"AttributeNames", {"All"}}}))
              .body["Attributes"]
              .map();
    ASSERT_TRUE(attributes.has_value());
    EXPECT_FALSE(attributes->empty());

    const ServiceClient s3 = makeClient(ServiceDescriptor::s3(), userKeys);
    auto create = rest("CreateBucket", "PUT", "/{Bucket}");
    create.labels["Bucket"] = "map-bucket";
    s3.call(create);
    const auto buckets = s3.call(rest("ListBuckets", "GET", "/")).body["Buckets"].items();
    ASSERT_EQ(buckets.size(), 1u);
    EXPECT_EQ(buckets[0]["Name"].string(), "map-bucket");
    EXPECT_TRUE(buckets[0]["CreationDate"].timestamp().has_value());
}

TEST_F(MotoIntegrationTest, DryRunRunInstancesReportsDryRunOperation)
{
    env.set("AWS_ENDPOINT_URL", checkedServer->baseURL());
    try {
        makeClient(ServiceDescriptor::ec2(), userKeys)
            .call(OperationRequest::rpc("RunInstances",
                {{"ImageId", "ami-12c6146b"}, {"MinCount", 1}, {"MaxCount", 1},
                    {"InstanceType", "t2.micro"}, {"DryRun", true}}));
        ADD_FAILURE() << "the dry run succeeded";
    } catch (const AWSError &error) {
        EXPECT_NE(std::string(error.what()).find("DryRunOperation"), std::string::npos)
            << error.what();
    }
}

TEST_F(MotoIntegrationTest, PathStyleRestCallsWorkAndAreSignedAsBotocoreSignsThem)
{
    env.set("AWS_ENDPOINT_URL", uncheckedServer->baseURL());
    const auto keys = std::make_shared<AWS::StaticCredentialsProvider>(
        "AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "session/token+=");
    auto function = rest("GetFunction", "GET", "/2015-03-31/functions/{FunctionName}");
    function.labels["FunctionName"] = "no such fn";
    auto restApis = rest("GetRestApis", "GET", "/restapis");
    restApis.query = {{"limit", "500"}};
    auto zones = rest("ListHostedZones", "GET", "/2013-04-01/hostedzone");
    zones.query = {{"marker", "a b/c"}};
    const std::vector<Call> calls = {
        {ServiceDescriptor::lambda(), rest("ListFunctions", "GET", "/2015-03-31/functions/"),
            [](const OperationResponse &answer) {
                EXPECT_TRUE(answer.body["Functions"].list().has_value());
            }},
        {ServiceDescriptor::apiGateway(), restApis, {}},
        {ServiceDescriptor::eks(), rest("ListClusters", "GET", "/clusters"),
            [](const OperationResponse &answer) {
                EXPECT_TRUE(answer.body["clusters"].list().has_value());
            }},
        {ServiceDescriptor::kafka(), rest("ListClusters", "GET", "/v1/clusters"), {}},
        {ServiceDescriptor::route53(), rest("ListHostedZones", "GET", "/2013-04-01/hostedzone"),
            [](const OperationResponse &answer) {
                EXPECT_TRUE(answer.body["HostedZones"].list().has_value());
            }},
        {ServiceDescriptor::cloudFront(),
            rest("ListDistributions", "GET", "/2020-05-31/distribution"),
            [](const OperationResponse &answer) { EXPECT_TRUE(answer.body.isPresent()); }},
    };
    for (const auto &call : calls) {
        SCOPED_TRACE(call.service.serviceId + " " + call.request.name);
        try {
            const OperationResponse answer = makeClient(call.service, keys).call(call.request);
            if (call.check) {
                call.check(answer);
            }
        } catch (const std::exception &error) {
            ADD_FAILURE() << error.what();
        }
    }

    // The signature of each path-style request, and of ones with labels and queries that
    // need encoding, is what botocore computes for the same request.
    const std::vector<Call> signedCalls = {calls[0], calls[1], calls[4], calls[5],
        {ServiceDescriptor::lambda(), function, {}}, {ServiceDescriptor::route53(), zones, {}}};
    for (const auto &call : signedCalls) {
        SCOPED_TRACE(call.service.serviceId + " " + call.request.name);
        const ServiceClient client = makeClient(call.service, keys);
        AWS::HttpRequest request = client.buildRequest(call.request);
        AWS::SigV4Signer::Parameters parameters {client.endpoint().signingRegion,
            client.endpoint().signingName, std::chrono::system_clock::now()};
        const AWS::Credentials credentials = keys->resolve();
        AWS::SigV4Signer::sign(request, credentials, parameters);
        EXPECT_EQ(botocoreSignature(request, parameters.region, parameters.service, credentials),
            signatureOf(request));
    }
}
