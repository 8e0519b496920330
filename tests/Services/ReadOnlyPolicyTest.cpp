// The read-only IAM policy that the wizard links to, against the calls a scan really makes:
// every action the standard scan plan sends is allowed by the shipped document, and the
// document allows nothing else but the connection test's region listing.
#include "ScannerTestSupport.h"

#include "Services/InfrastructureScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

using nimbrel::test::FakeHttpServer;

// The path is built on the NIMBREL_SOURCE_DIR macro, so the test reads the policy document itself
// and not a copy kept with the tests.
std::string shippedPolicyPath()
{
    return (std::filesystem::path(NIMBREL_SOURCE_DIR) / "resources/iam-policy.json").string();
}

// The service a request was signed for: Credential=<key>/<date>/<region>/<service>/aws4_request.
std::string signingName(const FakeHttpServer::Request &request)
{
    // A request with no Authorization header, or one without "Credential=", gives an empty name.
    // iamAction then builds something like ":ListTopics" for a form call, which no ordinary policy
    // entry matches.
    const std::string authorization = request.header("Authorization").value_or("");
    const auto start = authorization.find("Credential=");
    if (start == std::string::npos)
        return {};
    std::vector<std::string> parts;
    std::string part;
    // The 11 skips "Credential=" itself. From "AKID/<date>/us-east-1/ec2/aws4_request,
    // SignedHeaders=..." the loop collects five parts and stops at the comma, so the slashes and
    // commas of later header fields are never read. The service is the part at index 3.
    for (char c : authorization.substr(start + 11)) {
        if (c == '/' || c == ',') {
            parts.push_back(part);
            part.clear();
            if (c == ',')
                break;
        } else {
            part += c;
        }
    }
    return parts.size() > 3 ? parts[3] : std::string();
}

std::string formField(const std::string &body, const std::string &name)
{
    const std::string key = name + "=";
    // The name has to open the body or follow an "&", otherwise "Action=" would also be found at
    // the end of a longer field name.
    const auto start = body.starts_with(key) ? 0 : body.find("&" + key);
    if (start == std::string::npos)
        return {};
    // In "Version=1&Action=ListTopics&X=2" the "&" is at 9, so the value starts at 9 + 1 + 7 = 17.
    // When the field is the last one, find gives npos and substr cuts the oversized length at the
    // end of the body. The value comes back as sent, without URL decoding.
    const auto from = body.starts_with(key) ? key.size() : start + 1 + key.size();
    return body.substr(from, body.find('&', from) - from);
}

// The IAM action a request needs. REST calls name their operation by method and path only,
// so those the scanners send are listed here; a new one fails the test until it is added
// (here and, when it reads only metadata, to the policy).
std::string iamAction(const FakeHttpServer::Request &request)
{
    const std::string service = signingName(request);
    // IAM names CloudWatch's actions "cloudwatch:", while its requests are signed "monitoring".
    const std::string prefix = service == "monitoring" ? "cloudwatch" : service;
    // The form's Action is tried first, then the JSON target header, and the path table last,
    // because only REST calls carry their operation in neither of the first two.
    if (const std::string action = formField(request.body, "Action"); !action.empty())
        return prefix + ":" + action;
    // The operation follows the last dot: a target ending in ".ListRules" signed for events
    // becomes "events:ListRules". A target without a dot is used whole, since npos + 1 wraps to 0.
    if (const auto target = request.header("X-Amz-Target"))
        return prefix + ":" + target->substr(target->rfind('.') + 1);
    struct Rest
    {
        const char *service;
        const char *path;
        // True when the path goes on with a resource name, as in "/clusters/c"; false demands the
        // exact path.
        bool prefixOnly;
        const char *action;
    };
    // The first matching row wins. The two eks rows cannot both match, as the exact "/clusters"
    // lacks the trailing slash of the other. Every deeper GET below "/clusters/" counts as
    // DescribeCluster, so a row for such a path must stand before that one.
    static const Rest rest[] = {
        {"s3", "/", false, "s3:ListAllMyBuckets"},
        {"lambda", "/2015-03-31/functions/", false, "lambda:ListFunctions"},
        {"apigateway", "/restapis", false, "apigateway:GET"},
        {"eks", "/clusters", false, "eks:ListClusters"},
        {"eks", "/clusters/", true, "eks:DescribeCluster"},
        {"kafka", "/v1/clusters", false, "kafka:ListClusters"},
        {"cloudfront", "/2020-05-31/distribution", false, "cloudfront:ListDistributions"},
        {"route53", "/2013-04-01/hostedzone", false, "route53:ListHostedZones"},
    };
    for (const auto &entry : rest) {
        const bool matches
            = entry.prefixOnly ? request.path.starts_with(entry.path) : request.path == entry.path;
        if (request.method == "GET" && service == entry.service && matches)
            return entry.action;
    }
    // An empty result marks an unknown call, which the scan test reports with its method and
    // target.
    return {};
}

// Every listing answers one item, so that the calls a scanner makes per item are made too.
FakeHttpServer::Answer answer(const FakeHttpServer::Request &request)
{
    // The answers are keyed by the same mapping the test checks with, so a call missing from
    // iamAction also misses its listing here.
    const std::string action = iamAction(request);
    // Names and ARNs are the shortest that lead a scanner to its next call: the cluster "c" from
    // ecs:ListClusters leads on to ecs:ListServices, and the service "s" there to
    // ecs:DescribeServices.
    static const std::map<std::string, std::string> json = {
        {"ecs:ListClusters", R"({"clusterArns":["arn:aws:ecs:us-east-1:1:cluster/c"]})"},
        {"ecs:DescribeClusters",
            R"({"clusters":[{"clusterArn":"arn:aws:ecs:us-east-1:1:cluster/c","clusterName":"c"}]})"},
        {"ecs:ListServices", R"({"serviceArns":["arn:aws:ecs:us-east-1:1:service/c/s"]})"},
        {"eks:ListClusters", R"({"clusters":["c"]})"},
        {"dynamodb:ListTables", R"({"TableNames":["t"]})"},
        {"sqs:ListQueues", R"({"QueueUrls":["https://sqs.us-east-1.amazonaws.com/1/q"]})"},
        {"kms:ListKeys", R"({"Keys":[{"KeyId":"k","KeyArn":"arn:aws:kms:us-east-1:1:key/k"}]})"},
        {"events:ListEventBuses",
            R"({"EventBuses":[{"Name":"default","Arn":"arn:aws:events:us-east-1:1:event-bus/default"}]})"},
        {"codebuild:ListProjects", R"({"projects":["p"]})"},
    };
    if (const auto found = json.find(action); found != json.end())
        return {.body = found->second};
    // This comes after the table, so only JSON calls without a listing of their own get the empty
    // object, among them follow-ups such as eks:DescribeCluster.
    if (request.header("X-Amz-Target") || action == "lambda:ListFunctions"
        || action == "apigateway:GET" || action.starts_with("eks:") || action.starts_with("kafka:"))
        return {.body = "{}"};
    if (action == "sns:ListTopics")
        return {.body = "<ListTopicsResponse><ListTopicsResult><Topics><member><TopicArn>"
                        "arn:aws:sns:us-east-1:1:t</TopicArn></member></Topics></ListTopicsResult>"
                        "</ListTopicsResponse>"};
    // Other form calls get an empty response named after their action, such as
    // <DescribeVpcsResponse><DescribeVpcsResult/></DescribeVpcsResponse>. What has no Action
    // either, such as the S3 and Route 53 listings, falls through to <Empty/>.
    const std::string name = formField(request.body, "Action");
    if (!name.empty())
        return {.body = "<" + name + "Response><" + name + "Result/></" + name + "Response>"};
    return {.body = "<Empty/>"};
}

// IAM's matching of an action against a pattern: case-insensitive, "*" any run, "?" one.
bool matches(std::string_view pattern, std::string_view action)
{
    if (pattern.empty())
        return action.empty();
    // The star either matches nothing and is dropped, or takes one character and stays. For "*"
    // against "Vpcs" it takes four characters and is then dropped, leaving both sides empty. Each
    // call shortens one side, so the recursion ends.
    if (pattern[0] == '*')
        return matches(pattern.substr(1), action)
            || (!action.empty() && matches(pattern, action.substr(1)));
    if (action.empty())
        return false;
    // tolower is undefined for negative values, hence the casts to unsigned char.
    const bool same = pattern[0] == '?'
        || std::tolower(static_cast<unsigned char>(pattern[0]))
            == std::tolower(static_cast<unsigned char>(action[0]));
    return same && matches(pattern.substr(1), action.substr(1));
}

// Collects the Action entries of all statements, which may be one string or a list. The checks are
// EXPECT and not ASSERT because ASSERT returns without a value and so does not compile in a
// function that returns one. A missing key makes at() throw, which fails the test.
std::vector<std::string> allowedPatterns(const nlohmann::json &policy)
{
    std::vector<std::string> patterns;
    for (const auto &statement : policy.at("Statement")) {
        EXPECT_EQ(statement.at("Effect"), "Allow");
        // NotAction grants everything except what it lists, which a list of allowed patterns
        // cannot express.
        EXPECT_FALSE(statement.contains("NotAction"));
        const auto &actions = statement.at("Action");
        if (actions.is_string())
            patterns.push_back(actions.get<std::string>());
        else
            for (const auto &action : actions)
                patterns.push_back(action.get<std::string>());
    }
    return patterns;
}

// Only action names are compared; a statement's Resource and Condition play no part. An empty list
// allows nothing.
bool allowed(const std::vector<std::string> &patterns, const std::string &action)
{
    return std::any_of(patterns.begin(), patterns.end(),
        [&](const std::string &pattern) { return matches(pattern, action); });
}

class ReadOnlyPolicy : public ScannerTest
{ };

TEST_F(ReadOnlyPolicy, AllowsEveryCallOfTheScanAndNothingElse)
{
    std::ifstream file(shippedPolicyPath());
    ASSERT_TRUE(file) << shippedPolicyPath();
    const nlohmann::json policy = nlohmann::json::parse(file);
    EXPECT_EQ(policy.at("Version"), "2012-10-17");
    const auto patterns = allowedPatterns(policy);

    // The fallback must be in place before the scan starts sending requests.
    server.setFallback(answer);
    InfrastructureScanner scanner;
    auto future = scanner.scan({"AKIDPOLICY", "policy-secret", "us-east-1", {}});
    QElapsedTimer timer;
    timer.start();
    // Events are processed here so that work queued to this thread can run while the scan goes on.
    // After 60 seconds the loop gives up and the assertion below fails instead of the test
    // hanging.
    while (!future.isFinished() && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(future.isFinished());

    std::set<std::string> called;
    for (const auto &request : server.requests()) {
        const std::string action = iamAction(request);
        EXPECT_FALSE(action.empty()) << "no IAM action known for " << request.method << ' '
                                     << request.target << " signed for " << signingName(request);
        // Unknown calls are already reported above; an empty name in the set would only add a
        // second, misleading failure.
        if (!action.empty())
            called.insert(action);
    }
    // The per-item calls were made, so the check covers them too.
    for (const char *followUp : {"ecs:DescribeServices", "eks:DescribeCluster", "kms:DescribeKey",
             "sqs:GetQueueAttributes", "sns:GetTopicAttributes", "dynamodb:DescribeTable",
             "events:ListRules", "codebuild:BatchGetProjects"})
        EXPECT_TRUE(called.contains(followUp)) << followUp;
    for (const auto &action : called)
        EXPECT_TRUE(allowed(patterns, action)) << action << " is called but not allowed";

    // The connection test lists the regions; its write probe must be refused.
    std::set<std::string> expected = called;
    expected.insert("ec2:DescribeRegions");
    EXPECT_FALSE(allowed(patterns, "ec2:RunInstances"));
    // The reverse check compares whole strings, not patterns, so each entry must be spelled
    // exactly as the call is, including case. "ec2:Describe*" would fail both expectations.
    for (const auto &pattern : patterns) {
        EXPECT_TRUE(expected.contains(pattern)) << pattern << " is allowed but never called";
        EXPECT_EQ(pattern.find_first_of("*?"), std::string::npos) << pattern;
    }
}

TEST(ReadOnlyPolicyMatching, FollowsIamWildcardsAndIgnoresCase)
{
    EXPECT_TRUE(matches("ec2:Describe*", "ec2:DescribeVpcs"));
    EXPECT_TRUE(matches("EC2:describevpcs", "ec2:DescribeVpcs"));
    // The "?" stands for the "V" alone.
    EXPECT_TRUE(matches("ec2:Describe?pcs", "ec2:DescribeVpcs"));
    EXPECT_TRUE(matches("*", "s3:GetObject"));
    EXPECT_FALSE(matches("ec2:Describe*", "ec2:RunInstances"));
    // The pattern runs out while "s" is left, so a plain prefix is no match.
    EXPECT_FALSE(matches("ec2:DescribeVpc", "ec2:DescribeVpcs"));
}

} // namespace
