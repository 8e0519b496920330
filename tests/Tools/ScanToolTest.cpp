/*
 * Runs the scan tool as a child process against an emulated account or a fake server, and checks
 * the graph on standard output apart from the progress and diagnostics on standard error. keysFor
 * points the child at the chosen endpoint, and emptyAccountBut lays a few special answers over a
 * shared empty account to produce awkward replies. The cases show two kinds of failure: a refused
 * listing of buckets, tables or queues is reported and the scan still exits with 0, while a
 * refused subnet step or an unreachable endpoint ends it with 1.
 */
#include "Services/MotoAccount.h"
#include "Services/ScannerTestSupport.h"
#include "support/TestEnvironment.h"

#include "Models/InfrastructureGraph.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

struct ToolRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The given environment replaces the inherited one, so the child sees exactly the keys and the
// endpoint that the test chose.
ToolRun runTool(const QStringList &arguments, const QProcessEnvironment &environment)
{
    const auto tool = std::filesystem::path(NIMBREL_BINARY_DIR) / "tools/scan/nimbrel-scan";
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(tool.string()), arguments);
    process.waitForFinished(180000);
    // A child that crashed is reported as -1, because QProcess gives a meaningful exit code only
    // after a normal exit.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        process.readAllStandardOutput().toStdString(),
        process.readAllStandardError().toStdString()};
}

// Starts from this process's own environment, so that the child keeps what it needs to run, and
// overwrites the AWS variables in it. The secret and the session token are distinctive words
// because a test searches the tool's output for them.
QProcessEnvironment keysFor(const std::string &endpoint)
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("AWS_ACCESS_KEY_ID"), QStringLiteral("AKIDSCANTOOL"));
    environment.insert(QStringLiteral("AWS_SECRET_ACCESS_KEY"), QStringLiteral("tool-secret"));
    environment.insert(QStringLiteral("AWS_SESSION_TOKEN"), QStringLiteral("tool-session"));
    environment.insert(QStringLiteral("AWS_ENDPOINT_URL"), QString::fromStdString(endpoint));
    return environment;
}

TEST(ScanTool, PrintsTheGraphOfAnEmulatedAccount)
{
    MotoAccount account;
    NIMBREL_REQUIRE_OR_SKIP(account.ready(), account.failure());

    const ToolRun run = runTool(
        {QStringLiteral("--region"), QStringLiteral("us-east-1")}, keysFor(account.endpoint()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto graph = InfrastructureGraph::fromJSON(run.out);
    ASSERT_TRUE(graph) << run.out.substr(0, 400);
    // A set is enough, as the check asks that each kind turns up at least once and not how often.
    std::set<AWSServiceType> kinds;
    for (const auto &[key, resource] : graph->resources)
        kinds.insert(resource.serviceType);
    for (const auto kind : {AWSServiceType::vpc, AWSServiceType::subnet, AWSServiceType::ec2,
             AWSServiceType::securityGroup, AWSServiceType::internetGateway,
             AWSServiceType::natGateway, AWSServiceType::routeTable, AWSServiceType::s3,
             AWSServiceType::rds, AWSServiceType::dynamoDB, AWSServiceType::neptune,
             AWSServiceType::lambda, AWSServiceType::apiGateway, AWSServiceType::elb,
             AWSServiceType::targetGroup, AWSServiceType::redshift, AWSServiceType::elastiCache})
        EXPECT_TRUE(kinds.contains(kind)) << rawValue(kind);
    EXPECT_TRUE(graph->resources.contains(account.id("vpcA")));
    EXPECT_FALSE(graph->edges.empty());
    // rfind with position 0 can match only at the very start, so this text has to be the first
    // thing the tool prints there.
    EXPECT_EQ(run.err.rfind("Scanning VPCs...\n", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("Building infrastructure map...\nScan complete\n"), std::string::npos);
    // Keys never appear in anything the tool prints.
    EXPECT_EQ(run.err.find("tool-secret"), std::string::npos);
    EXPECT_EQ(run.err.find("tool-session"), std::string::npos);
}

TEST(ScanTool, DiagnosticsGoToStandardErrorBesideTheProgress)
{
    nimbrel::test::FakeHttpServer server;
    // The argument names the operations that are refused. Here it is the bucket listing alone, and
    // the VPC of the shared account must still reach the graph.
    server.setFallback(emptyAccount({"ListBuckets"}));
    const ToolRun run = runTool(
        {QStringLiteral("--region"), QStringLiteral("us-east-1")}, keysFor(server.baseURL()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Standard output holds the graph alone, so it can be piped into another program.
    const auto graph = InfrastructureGraph::fromJSON(run.out);
    ASSERT_TRUE(graph) << run.out;
    EXPECT_TRUE(graph->resources.contains("vpc-1"));
    // The progress text comes from the main thread and the diagnostic from the scan's worker,
    // so only their presence is certain, not their order.
    EXPECT_NE(run.err.find("Scanning S3 buckets...\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[Scan] Scanning S3 buckets... failed: AccessDenied"), std::string::npos)
        << run.err;
}

TEST(ScanTool, FailedScanExitsWithTheErrorText)
{
    // A loopback port nobody listens on: the first network step fails.
    const ToolRun run = runTool(
        {QStringLiteral("--region"), QStringLiteral("us-east-1")}, keysFor("http://127.0.0.1:9"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.empty()) << run.out;
    // The step is announced before it is tried, so the error follows its progress line directly.
    // With standard output empty, a program reading from a pipe gets no partial graph.
    EXPECT_NE(run.err.find("Scanning VPCs...\nnimbrel-scan: "), std::string::npos) << run.err;
}

using nimbrel::test::FakeHttpServer;

// The empty account of the other scan tests, with a few operations answered otherwise.
std::function<FakeHttpServer::Answer(const FakeHttpServer::Request &)> emptyAccountBut(
    std::function<std::optional<FakeHttpServer::Answer>(const FakeHttpServer::Request &)> answer,
    std::vector<std::string> failing = {})
{
    // The special handler is asked first, and nullopt passes the request on to the shared account.
    // That account is built once, here, and the closure owns both handlers, so it can outlive this
    // call and sit in the table below.
    return [answer, empty = emptyAccount(std::move(failing))](const auto &request) {
        if (auto special = answer(request))
            return *special;
        return empty(request);
    };
}

// AWS's JSON services name the operation in this header after a prefix and a dot. Matching the dot
// too keeps an operation whose name merely ends in the same letters from being taken for this one.
// A request without the header matches nothing.
bool targets(const FakeHttpServer::Request &request, const std::string &operation)
{
    return request.header("X-Amz-Target").value_or("").ends_with("." + operation);
}

// The error form of AWS's JSON services, which the tool prints as "code: message (HTTP 400)".
// dump() escapes control characters, so a message with a line break still travels as valid JSON.
FakeHttpServer::Answer jsonError(const std::string &code, const std::string &message)
{
    return {.status = 400, .body = nlohmann::json({{"__type", code}, {"message", message}}).dump()};
}

// One case of the table below: how the server answers, and what the tool must make of it.
struct AwkwardAccount
{
    const char *name;
    std::function<FakeHttpServer::Answer(const FakeHttpServer::Request &)> serve;
    int exitCode;
    // A whole line of standard error, and a text that must appear nowhere in it.
    std::string line;
    std::string never;
};

// The first three cases spoil one listing each and expect exit code 0 with a readable graph. The
// last refuses the subnets, which the scan cannot do without, and expects 1.
const AwkwardAccount awkwardAccounts[] = {
    {"TablesThatCannotBeDescribedAreReported",
        emptyAccountBut([](const auto &request) -> std::optional<FakeHttpServer::Answer> {
            // Two tables are listed and both descriptions are refused, which gives the "2 of 2" in
            // the report; the error text is printed once and not per table.
            if (targets(request, "ListTables"))
                return FakeHttpServer::Answer {.body = R"({"TableNames": ["orders", "users"]})"};
            if (targets(request, "DescribeTable"))
                return jsonError("AccessDeniedException", "denied");
            return std::nullopt;
        }),
        0,
        "[Scan] Scanning DynamoDB tables... failed: 2 of 2 tables could not be described: "
        "AccessDeniedException: denied (HTTP 400)",
        ""},
    {"PageTokensThatComeBackEndTheListing",
        emptyAccountBut([](const auto &request) -> std::optional<FakeHttpServer::Answer> {
            // A GET of the root path is taken for the bucket listing; other requests go to the
            // shared account.
            if (request.method != "GET" || request.path != "/")
                return std::nullopt;
            // A, B, A, B …: never the token just sent, yet never a last page.
            const std::string next
                = request.query.find("continuation-token=A") != std::string::npos ? "B" : "A";
            // The first request carries no token and gets A, the one with A gets B, and the one
            // with B gets A again. Comparing with the last token alone would never notice this, so
            // the listing has to remember all the tokens it was given.
            return FakeHttpServer::Answer {.body = "<ListAllMyBucketsResult><Buckets><Bucket>"
                                                   "<Name>b</Name></Bucket></Buckets>"
                                                   "<ContinuationToken>"
                    + next + "</ContinuationToken></ListAllMyBucketsResult>"};
        }),
        0,
        "[Scan] Scanning S3 buckets... failed: The service returned a page token it had "
        "returned before for ListBuckets.",
        ""},
    {"ALineBreakInAnErrorForgesNoLine",
        emptyAccountBut([](const auto &request) -> std::optional<FakeHttpServer::Answer> {
            // After the line break the message imitates a report about another step. In the
            // expected output each break has become a blank: "denied\n[Scan]" turns into "denied
            // [Scan]", and the "\r" at the end leaves two blanks before "(HTTP 400)".
            if (targets(request, "ListQueues"))
                return jsonError("AccessDenied", "denied\n[Scan] Scanning SNS topics... forged\r");
            return std::nullopt;
        }),
        0,
        "[Scan] Scanning SQS queues... failed: AccessDenied: denied [Scan] Scanning SNS "
        "topics... forged  (HTTP 400)",
        "\n[Scan] Scanning SNS topics... forged"},
    {"AFatalStepIsNamed",
        emptyAccountBut([](const auto &) { return std::optional<FakeHttpServer::Answer>(); },
            {"DescribeSubnets"}),
        1,
        "nimbrel-scan: Scanning subnets... failed: UnauthorizedOperation: not allowed (HTTP 403)",
        ""},
};

TEST(ScanTool, AwkwardAccountsAreScannedAndReportedLineByLine)
{
    for (const AwkwardAccount &account : awkwardAccounts) {
        SCOPED_TRACE(account.name);
        FakeHttpServer server;
        server.setFallback(account.serve);
        const ToolRun run = runTool(
            {QStringLiteral("--region"), QStringLiteral("us-east-1")}, keysFor(server.baseURL()));
        EXPECT_EQ(run.exitCode, account.exitCode) << run.err;
        // Line breaks on both sides of the expected text make this a match of a whole line. The
        // one put before the output lets its first line match too.
        EXPECT_NE(("\n" + run.err).find("\n" + account.line + "\n"), std::string::npos) << run.err;
        // An empty text is found at the start of any string, so a case that forbids nothing has to
        // skip this search.
        if (!account.never.empty()) {
            EXPECT_EQ(run.err.find(account.never), std::string::npos) << run.err;
        }
        // A reported failure of one step must not cost the rest of the graph.
        if (account.exitCode == 0) {
            EXPECT_TRUE(InfrastructureGraph::fromJSON(run.out)) << run.out.substr(0, 400);
        }
    }
}

// A name with bytes that are not UTF-8 keeps its record, read with U+FFFD in their place.
TEST(ScanTool, ANameThatIsNotUTF8KeepsTheScan)
{
    FakeHttpServer server;
    server.setFallback(
        emptyAccountBut([](const auto &request) -> std::optional<FakeHttpServer::Answer> {
            // The ampersand closes the operation's name, so a longer name with the same beginning
            // is not answered here.
            if (request.body.find("Action=DescribeVpcs&") == std::string::npos)
                return std::nullopt;
            // The byte FF occurs nowhere in valid UTF-8. The escape ends at the hyphen, which is
            // no hex digit, so it yields just that one byte.
            return FakeHttpServer::Answer {.body
                = "<DescribeVpcsResponse><vpcSet><item><vpcId>vpc-1</vpcId>"
                  "<tagSet><item><key>Name</key><value>prod\xff-vpc</value>"
                  "</item></tagSet></item></vpcSet></DescribeVpcsResponse>"};
        }));
    const ToolRun run = runTool(
        {QStringLiteral("--region"), QStringLiteral("us-east-1")}, keysFor(server.baseURL()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto graph = InfrastructureGraph::fromJSON(run.out);
    ASSERT_TRUE(graph) << run.out.substr(0, 400);
    const AWSResource *vpc = graph->resources.find("vpc-1");
    ASSERT_NE(vpc, nullptr);
    // One bad byte becomes one replacement character, and the text on either side of it is kept.
    EXPECT_EQ(vpc->name, "prod\ufffd-vpc");
}

TEST(ScanTool, RefusesAWrongCommandLine)
{
    const auto environment = keysFor("http://127.0.0.1:9");
    // No arguments at all, an option without its value, and an option the tool does not know.
    for (const auto &arguments : {QStringList {}, QStringList {QStringLiteral("--region")},
             QStringList {QStringLiteral("--zone"), QStringLiteral("us-east-1")}}) {
        const ToolRun run = runTool(arguments, environment);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_NE(run.err.find("usage: nimbrel-scan --region REGION [--profile NAME]"),
            std::string::npos);
    }

    // The command line is complete this time and a key variable is missing, so the code is 1 and
    // not 2, and the message names the variable.
    auto noKeys = environment;
    noKeys.remove(QStringLiteral("AWS_ACCESS_KEY_ID"));
    const ToolRun run = runTool({QStringLiteral("--region"), QStringLiteral("us-east-1")}, noKeys);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("AWS_ACCESS_KEY_ID"), std::string::npos);
}

} // namespace
