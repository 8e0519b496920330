// The client against a local fake server: what goes on the wire per protocol, how answers
// and error envelopes are read, and how retries, time-outs, dropped connections and
// cancellation behave.
#include "AWS/ServiceClient.h"
#include "AWS/AWSError.h"
#include "AWS/Credentials/StaticCredentialsProvider.h"
#include "AWS/Timestamp.h"

#include "support/FakeHttpServer.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using AWS::AWSError;
using AWS::OperationRequest;
using AWS::ServiceClient;
using AWS::ServiceDescriptor;
using nimbrel::test::FakeHttpServer;

namespace {

constexpr const char *testSecret = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";
constexpr const char *testToken = "FQoGZXIvYXdzEXAMPLETOKEN//////////+/=";

// googletest builds a new fixture object for each test, so the queued answers and recorded
// requests start empty there. Indexes into server.requests() and the values of requestCount()
// therefore count from the start of the test, across all the clients it creates.
class ServiceClientTest : public ::testing::Test
{
protected:
    // Variables from the developer's own shell could lead calls away from the fake server, so the
    // endpoint overrides and proxy settings are cleared first. The general endpoint variable is
    // then pointed at the server, which as a member already exists when SetUp runs.
    void SetUp() override
    {
        env.unset("AWS_ENDPOINT_URL");
        // An override for a single service would compete with the general variable set below, so
        // the name is worked out and cleared for every service the descriptor list knows.
        for (const auto &service : ServiceDescriptor::all()) {
            env.unset(AWS::Endpoint::overrideVariableName(service));
        }
        env.unset("http_proxy");
        env.unset("HTTP_PROXY");
        env.unset("all_proxy");
        env.unset("ALL_PROXY");
        env.set("AWS_ENDPOINT_URL", server.baseURL());
    }

    // Builds a client tuned for quick tests: the 1 ms base delay keeps retries from slowing the
    // run. maxAttempts includes the first try, so the default of 3 means one call and at most two
    // retries. Tests that need other time limits, a deadline or a cancellation flag fill in their
    // own configuration.
    ServiceClient client(ServiceDescriptor service, int maxAttempts = 3)
    {
        AWS::ClientConfiguration configuration;
        configuration.service = std::move(service);
        // Deliberately not us-east-1, so that a global service signing for us-east-1 can be told
        // from one that simply used the client's region.
        configuration.region = "eu-west-1";
        configuration.credentialsProvider = std::make_shared<AWS::StaticCredentialsProvider>(
            "AKIDEXAMPLE", testSecret, testToken);
        configuration.maxAttempts = maxAttempts;
        configuration.retryBaseDelay = std::chrono::milliseconds(1);
        configuration.connectTimeout = std::chrono::seconds(2);
        // Long enough for a local answer, yet far below the 20-second stalls that the time-out
        // tests queue.
        configuration.inactivityTimeout = std::chrono::milliseconds(700);
        return ServiceClient(std::move(configuration));
    }

    // Runs a call that is expected to fail and hands its error back for inspection. An unexpected
    // success is recorded as a test failure, and a placeholder error is returned so that the
    // caller can go on. Exceptions of other types are not caught here and reach googletest.
    static AWSError callFailure(const ServiceClient &c, const OperationRequest &request)
    {
        try {
            c.call(request);
        } catch (const AWSError &error) {
            return error;
        }
        ADD_FAILURE() << "the call succeeded";
        return AWSError(AWSError::Kind::network, "none");
    }

    FakeHttpServer server;
    nimbrel::test::ScopedEnvironment env;
};

// Splits a form body into names and values without undoing the percent-encoding, so tests can
// check the encoding itself. "DryRun=false&MaxResults=5" gives DryRun with "false" and MaxResults
// with "5". A repeated name keeps its last value.
std::map<std::string, std::string> formFields(const std::string &body)
{
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) {
            end = body.size();
        }
        const std::string pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        // Without an equals sign the whole pair becomes the name, because substr with npos as its
        // length runs to the end, and the value is empty.
        fields[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
        // After the last pair, end equals the body size, so start moves one past it and the loop
        // stops.
        start = end + 1;
    }
    return fields;
}

} // namespace

TEST_F(ServiceClientTest, Ec2CallIsFormEncodedSignedAndReadFromTheRootElement)
{
    server.enqueue({.status = 200,
        .headers = {{"Content-Type", "text/xml;charset=UTF-8"}},
        .body = R"(<?xml version="1.0" encoding="UTF-8"?>
<DescribeVpcsResponse xmlns="http://ec2.amazonaws.com/doc/2016-11-15/">
  <requestId>req-7</requestId>
  <vpcSet><item><vpcId>vpc-1</vpcId></item></vpcSet>
  <nextToken>page2</nextToken>
</DescribeVpcsResponse>)"});
    // The filter is a list holding one structure, whose Value is itself a list of two. Flattening
    // numbers both lists from 1, so "a b" must come out as Filter.1.Value.2.
    const auto response = client(ServiceDescriptor::ec2())
                              .call(OperationRequest::rpc("DescribeVpcs",
                                  {{"Filter", {{{"Name", "vpc-id"}, {"Value", {"vpc-1", "a b"}}}}},
                                      {"DryRun", false}, {"MaxResults", 5}}));
    // Lookups begin at the children of DescribeVpcsResponse, with no step for the root, and the
    // item elements under vpcSet are read as a list.
    EXPECT_EQ(response.body["vpcSet"].items().at(0)["vpcId"].string(), "vpc-1");
    EXPECT_EQ(response.body["nextToken"].string(), "page2");
    EXPECT_EQ(response.requestId, "req-7");

    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    const auto fields = formFields(request.body);
    EXPECT_EQ(fields.at("Action"), "DescribeVpcs");
    EXPECT_EQ(fields.at("Version"), "2016-11-15");
    EXPECT_EQ(fields.at("Filter.1.Name"), "vpc-id");
    EXPECT_EQ(fields.at("Filter.1.Value.1"), "vpc-1");
    // The space has to be sent as %20, not as the plus sign that form encoding often uses.
    EXPECT_EQ(fields.at("Filter.1.Value.2"), "a%20b");
    EXPECT_EQ(fields.at("DryRun"), "false");
    EXPECT_EQ(fields.at("MaxResults"), "5");
    // The port belongs in the Host value because the server does not listen on the default one,
    // and host is among the signed headers checked below.
    EXPECT_EQ(request.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(request.header("X-Amz-Security-Token"), testToken);
    const std::string authorization = request.header("Authorization").value_or("");
    EXPECT_TRUE(authorization.starts_with("AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/"));
    EXPECT_NE(authorization.find("/eu-west-1/ec2/aws4_request"), std::string::npos);
    // Signature Version 4 lists signed headers in lower case and sorted order. The session token
    // has to be among them, not merely sent alongside.
    EXPECT_NE(authorization.find("SignedHeaders=content-type;host;x-amz-date;x-amz-security-token"),
        std::string::npos);
}

TEST_F(ServiceClientTest, QueryListsUseMemberAndAnswersComeFromTheResultElement)
{
    server.enqueue({.body = R"(<ListRolesResponse xmlns="https://iam.amazonaws.com/doc/2010-05-08/">
  <ListRolesResult><IsTruncated>false</IsTruncated><Roles><member><RoleName>r</RoleName></member></Roles></ListRolesResult>
  <ResponseMetadata><RequestId>rid</RequestId></ResponseMetadata>
</ListRolesResponse>)"});
    const auto iam = client(ServiceDescriptor::iam());
    const auto response
        = iam.call(OperationRequest::rpc("ListRoles", {{"Names", {"x", "y"}}, {"Marker", "m"}}));
    // The lookup starts inside ListRolesResult, one level deeper than for EC2. The request ID sits
    // beside that element in ResponseMetadata, so it has to be read from the envelope instead.
    EXPECT_EQ(response.body["IsTruncated"].boolean(), false);
    EXPECT_EQ(response.body["Roles"].items().at(0)["RoleName"].string(), "r");
    EXPECT_EQ(response.requestId, "rid");
    const auto fields = formFields(server.requests().at(0).body);
    EXPECT_EQ(fields.at("Version"), "2010-05-08");
    // The query protocol puts "member" between the list name and the 1-based index, where EC2
    // writes the index straight after the name.
    EXPECT_EQ(fields.at("Names.member.2"), "y");
    EXPECT_EQ(fields.at("Marker"), "m");
    // Global services are signed for us-east-1 whatever the client's region.
    EXPECT_NE(server.requests().at(0).header("Authorization")->find("/us-east-1/iam/aws4_request"),
        std::string::npos);
}

TEST_F(ServiceClientTest, JsonCallCarriesTargetAndBody)
{
    server.enqueue({.body = R"({"TableNames": ["a"], "LastEvaluatedTableName": "a"})"});
    const auto response = client(ServiceDescriptor::dynamoDB())
                              .call(OperationRequest::rpc("ListTables", {{"Limit", 10}}));
    EXPECT_EQ(response.body["TableNames"].items().at(0).string(), "a");
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.header("X-Amz-Target"), "DynamoDB_20120810.ListTables");
    EXPECT_EQ(request.header("Content-Type"), "application/x-amz-json-1.0");
    // Comparing parsed values rather than text keeps spacing and key order out of the check.
    EXPECT_EQ(nlohmann::json::parse(request.body), (nlohmann::json {{"Limit", 10}}));

    server.enqueue({.body = ""});
    // Two empty cases in one call: a request without parameters must still send an empty JSON
    // object, and an empty success body must be accepted. The XML service sns treats such a body
    // as malformed in a later test.
    client(ServiceDescriptor::kms()).call(OperationRequest::rpc("ListKeys"));
    EXPECT_EQ(server.requests().at(1).body, "{}");
    EXPECT_EQ(server.requests().at(1).header("Content-Type"), "application/x-amz-json-1.1");
}

TEST_F(ServiceClientTest, RestCallsFillLabelsQueryAndBody)
{
    server.enqueue({.body = R"({"Configuration": {}})"});
    auto request
        = OperationRequest::rest("GetFunction", "GET", "/2015-03-31/functions/{FunctionName}");
    // The slash in the value must become %2F. Left as it is, it would split the function name into
    // two path segments; the space likewise becomes %20.
    request.labels["FunctionName"] = "my fn/x";
    request.query = {{"Qualifier", "$LATEST"}};
    client(ServiceDescriptor::lambda()).call(request);
    EXPECT_EQ(
        server.requests().at(0).target, "/2015-03-31/functions/my%20fn%2Fx?Qualifier=%24LATEST");
    EXPECT_TRUE(server.requests().at(0).body.empty());

    server.enqueue({.body = "<ListHostedZonesResponse><HostedZones/><IsTruncated>false</"
                            "IsTruncated></ListHostedZonesResponse>"});
    auto zones = OperationRequest::rest("ListHostedZones", "GET", "/2013-04-01/hostedzone");
    zones.query = {{"marker", "Z1"}};
    const auto answer = client(ServiceDescriptor::route53()).call(zones);
    EXPECT_EQ(answer.body["IsTruncated"].boolean(), false);
    // An empty HostedZones element has to read as a list with no entries, not as a missing value.
    EXPECT_TRUE(answer.body["HostedZones"].list().has_value());
    EXPECT_EQ(server.requests().at(1).target, "/2013-04-01/hostedzone?marker=Z1");

    auto missing
        = OperationRequest::rest("GetFunction", "GET", "/2015-03-31/functions/{FunctionName}");
    // The label FunctionName is never filled in, so the call must fail as a configuration error
    // before anything is sent. That is why the request count below stays at 2.
    EXPECT_EQ(callFailure(client(ServiceDescriptor::lambda()), missing).kind(),
        AWSError::Kind::configuration);
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(ServiceClientTest, S3DeclaresItsBodyHash)
{
    server.enqueue({.body = "<ListAllMyBucketsResult><Buckets><Bucket><Name>b</Name></Bucket></"
                            "Buckets></ListAllMyBucketsResult>"});
    const auto answer
        = client(ServiceDescriptor::s3()).call(OperationRequest::rest("ListBuckets", "GET", "/"));
    EXPECT_EQ(answer.body["Buckets"].items().at(0)["Name"].string(), "b");
    // A GET has no body, so the expected value is the SHA-256 of zero bytes; the header is still
    // sent rather than left out.
    EXPECT_EQ(server.requests().at(0).header("x-amz-content-sha256"),
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(ServiceClientTest, ErrorEnvelopesOfEveryProtocolGiveCodeAndMessage)
{
    struct Case
    {
        const char *label;
        ServiceDescriptor service;
        FakeHttpServer::Answer answer;
        const char *code;
        const char *message;
    };
    // The envelopes differ in where the code sits and what surrounds it. A namespace up to "#" is
    // dropped from __type, and a suffix from ":" on is dropped from the x-amzn-ErrorType header.
    // The message key may be spelled with either case, and S3 has Error as its root where the
    // other XML services wrap it.
    const std::vector<Case> cases = {
        {"ec2", ServiceDescriptor::ec2(),
            {.status = 412,
                .body = "<Response><Errors><Error><Code>DryRunOperation</Code><Message>Request "
                        "would have "
                        "succeeded, but DryRun flag is "
                        "set.</Message></Error></Errors><RequestID>x</RequestID></Response>"},
            "DryRunOperation", "Request would have succeeded, but DryRun flag is set."},
        {"query", ServiceDescriptor::sns(),
            {.status = 403,
                .body = "<ErrorResponse><Error><Type>Sender</Type><Code>AuthorizationError</"
                        "Code><Message>"
                        "not allowed</Message></Error><RequestId>r</RequestId></ErrorResponse>"},
            "AuthorizationError", "not allowed"},
        {"json __type with namespace", ServiceDescriptor::dynamoDB(),
            {.status = 400,
                .body
                = R"({"__type":"com.amazonaws.dynamodb.v20120810#ResourceNotFoundException","message":"gone"})"},
            "ResourceNotFoundException", "gone"},
        {"json Message", ServiceDescriptor::kms(),
            {.status = 400, .body = R"({"__type":"AccessDeniedException","Message":"no"})"},
            "AccessDeniedException", "no"},
        {"rest-json header", ServiceDescriptor::lambda(),
            {.status = 404,
                .headers
                = {{"x-amzn-ErrorType", "ResourceNotFoundException:http://internal.amazon.com/"}},
                .body = R"({"Type":"User","Message":"Function not found"})"},
            "ResourceNotFoundException", "Function not found"},
        {"rest-json body code", ServiceDescriptor::apiGateway(),
            {.status = 403, .body = R"({"code":"UnauthorizedException","message":"denied"})"},
            "UnauthorizedException", "denied"},
        {"s3", ServiceDescriptor::s3(),
            {.status = 403,
                .body = "<Error><Code>AccessDenied</Code><Message>Access "
                        "Denied</Message><RequestId>1</RequestId></Error>"},
            "AccessDenied", "Access Denied"},
        {"route53", ServiceDescriptor::route53(),
            {.status = 400,
                .body
                = "<ErrorResponse "
                  "xmlns=\"https://route53.amazonaws.com/doc/2013-04-01/\"><Error><Type>Sender"
                  "</Type><Code>InvalidInput</Code><Message>bad "
                  "marker</Message></Error><RequestId>q</RequestId></ErrorResponse>"},
            "InvalidInput", "bad marker"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        server.enqueue(c.answer);
        // The request has to suit the service's protocol, since REST calls need a method and path
        // while the others need just an operation name. "Op" is enough because the queued answer
        // does not depend on it.
        const bool rest = c.service.protocol == AWS::ServiceProtocol::restJson
            || c.service.protocol == AWS::ServiceProtocol::restXml;
        // A single attempt makes each case use up exactly its own answer, so an error that counts
        // as retryable could not reach into the answer of the next case.
        const auto error = callFailure(client(c.service, 1),
            rest ? OperationRequest::rest("Op", "GET", "/") : OperationRequest::rpc("Op"));
        EXPECT_EQ(error.kind(), AWSError::Kind::service);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.statusCode(), c.answer.status);
        // The text shown to users must carry both parts, not just the separate accessors.
        const std::string text = error.what();
        EXPECT_NE(text.find(c.code), std::string::npos) << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

TEST_F(ServiceClientTest, ServerErrorsAreRetriedUpToTheAttemptCount)
{
    // Answers are served in the order queued, so the three attempts see 500, then 503, then
    // success. The 503 has no body at all, which means its status alone must be enough to make it
    // retryable.
    server.enqueue({.status = 500,
        .body = "<ErrorResponse><Error><Code>InternalFailure</Code></Error></ErrorResponse>"});
    server.enqueue({.status = 503, .body = ""});
    server.enqueue({.body = "<ListRolesResponse><ListRolesResult/></ListRolesResponse>"});
    EXPECT_NO_THROW(client(ServiceDescriptor::iam()).call(OperationRequest::rpc("ListRoles")));
    EXPECT_EQ(server.requestCount(), 3u);
    // Each attempt is signed afresh.
    EXPECT_EQ(server.requests().at(2).header("Authorization").has_value(), true);

    server.enqueue({.status = 503, .body = ""});
    server.enqueue({.status = 502, .body = ""});
    server.enqueue({.status = 504, .body = ""});
    server.enqueue({.body = "<ListRolesResponse><ListRolesResult/></ListRolesResponse>"});
    const auto error
        = callFailure(client(ServiceDescriptor::iam()), OperationRequest::rpc("ListRoles"));
    // With all three attempts used up, the error reported is that of the last one, 504, not the
    // first 503. The count of 6 shows that no fourth attempt was made.
    EXPECT_EQ(error.statusCode(), 504);
    EXPECT_EQ(server.requestCount(), 6u);

    server.enqueue({.status = 503, .body = ""});
    server.enqueue({.body = "<ListRolesResponse><ListRolesResult/></ListRolesResponse>"});
    EXPECT_THROW(
        client(ServiceDescriptor::glue(), 1).call(OperationRequest::rpc("GetJobs")), AWSError);
    EXPECT_EQ(server.requestCount(), 7u);
}

TEST_F(ServiceClientTest, ThrottlingIsRetriedButClientErrorsAreNot)
{
    // Both failures here come with status 400, so the code in __type has to decide:
    // ThrottlingException is tried again, AccessDeniedException is not.
    server.enqueue(
        {.status = 400, .body = R"({"__type":"ThrottlingException","message":"Rate exceeded"})"});
    server.enqueue({.body = R"({"Jobs": []})"});
    EXPECT_NO_THROW(client(ServiceDescriptor::glue()).call(OperationRequest::rpc("GetJobs")));
    EXPECT_EQ(server.requestCount(), 2u);

    server.enqueue({.status = 400, .body = R"({"__type":"AccessDeniedException","message":"no"})"});
    server.enqueue({.body = R"({"Jobs": []})"});
    EXPECT_EQ(
        callFailure(client(ServiceDescriptor::glue()), OperationRequest::rpc("GetJobs")).code(),
        "AccessDeniedException");
    // Three attempts were allowed, yet the count rises by just one, from 2 to 3.
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(ServiceClientTest, StalledAnswerTimesOutPromptly)
{
    server.enqueue({.status = 200, .body = "{}", .delay = std::chrono::seconds(20)});
    const auto started = std::chrono::steady_clock::now();
    // Time-outs are retryable, so the call is limited to one attempt; more would add their own
    // waits to the time measured.
    const auto error
        = callFailure(client(ServiceDescriptor::glue(), 1), OperationRequest::rpc("GetJobs"));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(error.kind(), AWSError::Kind::timeout);
    // The 700 ms inactivity limit should end the call. Five seconds leaves room for a slow machine
    // but still fails if the client sits out the 20-second delay.
    EXPECT_LT(took, std::chrono::seconds(5));

    // A body that stops halfway counts too.
    server.enqueue({.status = 200, .body = "{}", .stallAfterHeaders = std::chrono::seconds(20)});
    // The headers arrive normally this time, so the limit has to keep watching while the body is
    // read, not just until the first byte.
    EXPECT_EQ(
        callFailure(client(ServiceDescriptor::glue(), 1), OperationRequest::rpc("GetJobs")).kind(),
        AWSError::Kind::timeout);
}

// An answer trickling in a byte at a time never trips the inactivity time-out; the deadline
// of the attempt ends it all the same.
TEST_F(ServiceClientTest, AnAnswerThatTricklesInEndsAtTheAttemptsDeadline)
{
    // The JSON text is 12 bytes and the padding 40, which makes 52. At 200 ms a byte that takes
    // about 10.4 s, well past the 1.5 s deadline, while each gap stays under the 700 ms inactivity
    // limit. Trailing spaces are valid in JSON, so the padded body can still be parsed.
    const std::string body = R"({"Jobs": []})" + std::string(40, ' ');
    server.enqueue({.body = body, .trickle = std::chrono::milliseconds(200)});
    // Filled in by hand because client() offers no way to set attemptDeadline.
    AWS::ClientConfiguration configuration;
    configuration.service = ServiceDescriptor::glue();
    configuration.region = "eu-west-1";
    configuration.credentialsProvider
        = std::make_shared<AWS::StaticCredentialsProvider>("AKIDEXAMPLE", testSecret, testToken);
    configuration.maxAttempts = 1;
    configuration.inactivityTimeout = std::chrono::milliseconds(700);
    configuration.attemptDeadline = std::chrono::milliseconds(1500);
    const AWSError error
        = callFailure(ServiceClient(configuration), OperationRequest::rpc("GetJobs"));
    EXPECT_EQ(error.kind(), AWSError::Kind::timeout);
    // Both limits give the kind timeout, so the wording is what proves that the deadline ended the
    // call and not the inactivity limit.
    EXPECT_NE(std::string(error.what()).find("timed out: no complete answer in 1500 ms."),
        std::string::npos)
        << error.what();

    // Within the deadline the same trickle is an answer.
    server.enqueue({.body = body, .trickle = std::chrono::milliseconds(20)});
    // At 20 ms a byte the 52 bytes take about 1.04 s, which fits within 1.5 s.
    EXPECT_NO_THROW(ServiceClient(configuration).call(OperationRequest::rpc("GetJobs")));
}

TEST_F(ServiceClientTest, DroppedConnectionIsANetworkErrorAndRetried)
{
    server.enqueue({.dropConnection = true});
    server.enqueue({.body = R"({"Jobs": []})"});
    EXPECT_NO_THROW(client(ServiceDescriptor::glue()).call(OperationRequest::rpc("GetJobs")));
    // The dropped request counts as well, so 2 means one lost attempt and one retry.
    EXPECT_EQ(server.requestCount(), 2u);

    server.enqueue({.dropConnection = true});
    const auto error
        = callFailure(client(ServiceDescriptor::glue(), 1), OperationRequest::rpc("GetJobs"));
    EXPECT_EQ(error.kind(), AWSError::Kind::network);
}

TEST_F(ServiceClientTest, MalformedAndForeignAnswersAreClearErrors)
{
    struct Case
    {
        const char *label;
        ServiceDescriptor service;
        FakeHttpServer::Answer answer;
        AWSError::Kind kind;
        const char *textPart;
    };
    // A failure status yields a service error even if the body is empty or a web page, and the
    // text then falls back on what is known, such as "HTTP 403". A success status with an unusable
    // body yields malformedResponse. The XHTML case parses without trouble, so it has to be caught
    // by its root element, which the text names.
    const std::vector<Case> cases = {
        {"broken XML", ServiceDescriptor::ec2(), {.body = "<DescribeVpcsResponse><vpcSet>"},
            AWSError::Kind::malformedResponse, "could not be read"},
        {"broken JSON", ServiceDescriptor::kms(), {.body = "{\"Keys\": [1,"},
            AWSError::Kind::malformedResponse, "could not be read"},
        {"well-formed XHTML instead of an answer", ServiceDescriptor::rds(),
            {.body = "<html><body>Sign in to the network</body></html>"},
            AWSError::Kind::malformedResponse, "<html>"},
        {"HTML error page from a proxy", ServiceDescriptor::kms(),
            {.status = 502,
                .headers = {{"Content-Type", "text/html"}},
                .body = "<html><body><h1>502 Bad Gateway</h1></body></html>"},
            AWSError::Kind::service, "web page"},
        {"empty success body", ServiceDescriptor::sns(), {.body = ""},
            AWSError::Kind::malformedResponse, "could not be read"},
        {"empty error body", ServiceDescriptor::ec2(), {.status = 403, .body = ""},
            AWSError::Kind::service, "HTTP 403"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        server.enqueue(c.answer);
        // The services in the table all take RPC requests, so one operation name serves for each
        // of them. One attempt keeps the 502 from being retried into the next case.
        const auto error = callFailure(client(c.service, 1), OperationRequest::rpc("DescribeVpcs"));
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_NE(std::string(error.what()).find(c.textPart), std::string::npos) << error.what();
    }
}

TEST_F(ServiceClientTest, RefusedConnectionIsANetworkError)
{
    // The address is read while the server still runs. Once it has stopped, nothing listens on
    // that port and connecting is refused rather than left to time out.
    const std::string closed = server.baseURL();
    server.stop();
    env.set("AWS_ENDPOINT_URL", closed);
    // The second attempt is refused too, so the network error must survive a retry and still name
    // the host for the user.
    const auto error
        = callFailure(client(ServiceDescriptor::glue(), 2), OperationRequest::rpc("GetJobs"));
    EXPECT_EQ(error.kind(), AWSError::Kind::network);
    EXPECT_NE(std::string(error.what()).find("127.0.0.1"), std::string::npos) << error.what();
}

TEST_F(ServiceClientTest, CancellationEndsACallInFlightAndAWaitingRetry)
{
    server.enqueue({.status = 200, .body = "{}", .delay = std::chrono::seconds(20)});
    AWS::ClientConfiguration configuration;
    configuration.service = ServiceDescriptor::glue();
    configuration.region = "eu-west-1";
    configuration.credentialsProvider = std::make_shared<AWS::StaticCredentialsProvider>("A", "S");
    // This limit and the 20-second answer delay both lie far beyond the 2 seconds allowed below,
    // so just the cancellation can end the call in time.
    configuration.inactivityTimeout = std::chrono::seconds(30);
    configuration.retryBaseDelay = std::chrono::seconds(30);
    // The flag is held by shared pointer, so cancelling through this configuration also reaches
    // the client, which is built from a copy.
    configuration.cancellation = std::make_shared<AWS::CancellationFlag>();
    const ServiceClient glue(configuration);

    // The call blocks, so it needs a thread of its own. The lambda refers to locals by reference;
    // that holds even if an ASSERT leaves early, because a future from std::async waits for its
    // task on destruction and is destroyed before the client declared above it.
    auto pending = std::async(std::launch::async, [&] {
        try {
            glue.call(OperationRequest::rpc("GetJobs"));
        } catch (const AWSError &error) {
            return error.kind();
        }
        // Stands for a call that returned normally; any kind other than cancelled would do, as it
        // makes the comparison below fail.
        return AWSError::Kind::configuration;
    });
    // Cancelling before the request has arrived would test a call that had not yet reached the
    // server, so the test waits for it first.
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(5)));
    const auto cancelledAt = std::chrono::steady_clock::now();
    configuration.cancellation->cancel();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(pending.get(), AWSError::Kind::cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, std::chrono::milliseconds(1000));

    // While waiting out a 30-second backoff after a 503.
    server.enqueue({.status = 503});
    // The flag in the shared configuration has already been raised, so the second half builds a
    // configuration without one and passes a fresh flag with the call itself.
    AWS::CancellationFlag flag;
    auto waiting = std::async(std::launch::async, [&] {
        try {
            ServiceClient(AWS::ClientConfiguration {.service = configuration.service,
                              .region = "eu-west-1",
                              .credentialsProvider = configuration.credentialsProvider,
                              .maxAttempts = 3,
                              .connectTimeout = std::chrono::seconds(5),
                              .inactivityTimeout = std::chrono::seconds(5),
                              .retryBaseDelay = std::chrono::seconds(30)})
                .call(OperationRequest::rpc("GetJobs"), &flag);
        } catch (const AWSError &error) {
            return error.kind();
        }
        return AWSError::Kind::configuration;
    });
    // The count includes the request from the first half, so 2 means that this call's first
    // attempt has arrived.
    ASSERT_TRUE(server.waitForRequests(2, std::chrono::seconds(5)));
    // An arrived request does not mean that its 503 has been read. The pause gives the client time
    // to get into its backoff, so that the cancellation meets the wait and not the transfer.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    flag.cancel();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), AWSError::Kind::cancelled);
}

TEST_F(ServiceClientTest, CredentialsProviderFailurePassesThroughUnchanged)
{
    // Throws a plain runtime_error instead of an AWSError, which shows whether the client wraps or
    // rewords what a provider throws.
    class Failing final : public AWS::CredentialsProvider
    {
    public:
        AWS::Credentials resolve() override { throw std::runtime_error("profile expired"); }
    };
    AWS::ClientConfiguration configuration;
    configuration.service = ServiceDescriptor::sts();
    configuration.region = "eu-west-1";
    configuration.credentialsProvider = std::make_shared<Failing>();
    // The inner handler checks the message and throws the exception on, so that the outer macro
    // can check the type as well.
    EXPECT_THROW(
        {
            try {
                ServiceClient(configuration).call(OperationRequest::rpc("GetCallerIdentity"));
            } catch (const std::runtime_error &error) {
                EXPECT_STREQ(error.what(), "profile expired");
                throw;
            }
        },
        std::runtime_error);
    // Credentials are needed for signing, so their failure has to end the call before anything
    // goes out.
    EXPECT_EQ(server.requestCount(), 0u);

    auto unsignedCall
        = OperationRequest::rest("GetRoleCredentials", "GET", "/federation/credentials");
    // The configuration still holds the failing provider. The call can succeed just because an
    // unsigned request never asks it for credentials; the bearer header goes out without a
    // signature beside it.
    unsignedCall.unsignedRequest = true;
    unsignedCall.headers = {{"x-amz-sso_bearer_token", "bearer"}};
    server.enqueue({.body = R"({"roleCredentials": {}})"});
    configuration.service = ServiceDescriptor::sso();
    EXPECT_NO_THROW(ServiceClient(configuration).call(unsignedCall));
    EXPECT_FALSE(server.requests().at(0).header("Authorization").has_value());
}

TEST_F(ServiceClientTest, ASkewedClockIsCorrectedFromTheServicesDate)
{
    // The service's clock runs an hour ahead of ours.
    const auto serviceNow = std::chrono::system_clock::now() + std::chrono::hours(1);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(serviceNow);
    std::tm utc {};
    // HTTP dates are given in GMT; using local time would add the machine's own offset to the hour
    // of skew.
    gmtime_r(&seconds, &utc);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    // This code normally ends a call, as the last part of the test shows. The Date header is what
    // lets the client see the skew and sign again with corrected time.
    server.enqueue({.status = 403,
        .headers = {{"Date", date}},
        .body = R"({"__type":"InvalidSignatureException","message":"Signature expired"})"});
    server.enqueue({.body = R"({"Keys": []})"});
    server.enqueue({.body = R"({"Keys": []})"});

    // The same client has to make both calls, because the second one checks that the correction is
    // remembered. Three requests in all, rather than four, show that it was signed correctly at
    // the first try.
    const ServiceClient kms = client(ServiceDescriptor::kms(), 2);
    EXPECT_NO_THROW(kms.call(OperationRequest::rpc("ListKeys")));
    kms.call(OperationRequest::rpc("ListKeys"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    // Turns the compact signing time into the form the parser reads. Each insert counts on the
    // ones before it: 20150830T123600Z becomes 2015-08-30T123600Z after the dashes and
    // 2015-08-30T12:36:00Z after the colons.
    const auto signedAt = [](const FakeHttpServer::Request &request) {
        return AWS::parseTimestamp(request.header("X-Amz-Date")
                                       .value_or("")
                                       .insert(4, "-")
                                       .insert(7, "-")
                                       .insert(13, ":")
                                       .insert(16, ":"));
    };
    const auto first = signedAt(requests[0]);
    ASSERT_TRUE(first.has_value());
    for (size_t i = 1; i < 3; ++i) {
        const auto later = signedAt(requests[i]);
        ASSERT_TRUE(later.has_value());
        // The skew is 60 minutes, but the Date header drops fractions of a second and the clock
        // moves between requests, so five minutes of slack are allowed.
        EXPECT_GT(*later - *first, std::chrono::minutes(55)) << i;
    }

    // A refusal without a usable Date is not a clock problem and is not retried.
    server.enqueue(
        {.status = 403, .body = R"({"__type":"InvalidSignatureException","message":"no"})"});
    EXPECT_THROW(
        client(ServiceDescriptor::kms(), 3).call(OperationRequest::rpc("ListKeys")), AWSError);
    // Up to three attempts were allowed, but the total grows from 3 to just 4.
    EXPECT_EQ(server.requestCount(), 4u);
}
