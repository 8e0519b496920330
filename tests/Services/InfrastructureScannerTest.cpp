/*
 * Drives the infrastructure scanner with scripted steps in place of AWS calls and checks the
 * graph, the published fields and the failures. A Script rewrites the standard scan plan, the
 * scanner runs that plan on a worker, and an Observer records each field change as it is
 * signalled. Results and field changes reach the test through the Qt event loop, so it must be run
 * before the fields are read. Step texts are the keys that tie scripts, recorded events and
 * expectations together. The exact progress values follow the standard plan, and change when its
 * steps do.
 */
#include "Services/InfrastructureScanner.h"
#include "Services/AWSClientFactory.h"
#include "Services/ScanInProgressError.h"

#include "support/Gate.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The id doubles as the name, and the properties stay empty. Associated ids come before the parent
// here, the other way round from AWSResource itself.
AWSResource make(std::string id, AWSServiceType type, std::vector<std::string> associated = {},
    std::optional<std::string> parent = std::nullopt)
{
    return AWSResource {id, type, id, {}, std::move(parent), std::move(associated)};
}

// What one scripted operation does: hand back records, or throw.
struct Answer
{
    std::vector<AWSResource> records;
    std::optional<std::string> failure;

    std::vector<AWSResource> operator()() const
    {
        // A failure wins over any records given with it. Records are returned as a copy, so the
        // same answer can serve a second scan.
        if (failure)
            throw std::runtime_error(*failure);
        return records;
    }
};

Answer fails(std::string text)
{
    return Answer {{}, std::move(text)};
}

// The standard table with its client makers and operations replaced by scripted ones; steps
// the script does not name make a client and return nothing.
struct Script
{
    // Keyed by the step's exact text. A key that matches no step of the standard plan is ignored
    // without notice, and the test then sees an empty step.
    std::map<std::string, std::vector<ScanOperation>> operations;
    // Used for steps that make a client in the standard plan; an entry for another step has no
    // effect.
    std::map<std::string, std::string> clientFailures;
    std::optional<std::string> credentialFailure;
    // Called with a step's text when its first operation starts.
    std::function<void(const std::string &)> onOperation;

    // Each answer becomes one operation of the step, in the given order, added after those already
    // there. The empty second member is the per-record form, which is not used here.
    void answer(const std::string &step, std::vector<Answer> answers)
    {
        for (auto &a : answers)
            operations[step].push_back({[a](const ScanClient &) { return a(); }, {}});
    }

    // Starts from the standard plan, so texts, order and progress values are the real ones. What
    // the script supplies is copied into the plan, which is why Script {}.plan() works on a
    // temporary; objects that an operation itself captures by reference must still outlive the
    // scan.
    ScanPlan plan() const
    {
        ScanPlan plan = ScanPlan::standard();
        plan.verifyCredentials = [failure = credentialFailure](AWSClientFactory &) {
            if (failure)
                throw std::runtime_error(*failure);
        };
        for (auto &step : plan.steps) {
            // Clears work a step does by its own function, so that nothing but the scripted client
            // maker and operations is left to run.
            step.run = {};
            if (step.makeClient) {
                const auto failure = clientFailures.find(step.text);
                // The lookup happens now and its outcome is captured by value. Capturing the
                // iterator would tie the plan to the script's lifetime.
                step.makeClient = [failure = failure == clientFailures.end()
                                          ? std::optional<std::string>()
                                          : failure->second](AWSClientFactory &) {
                    if (failure)
                        throw std::runtime_error(*failure);
                    return ScanClient();
                };
            }
            const auto found = operations.find(step.text);
            step.operations
                = found == operations.end() ? std::vector<ScanOperation> {} : found->second;
            if (onOperation && !step.operations.empty()) {
                auto first = step.operations.front().scan;
                // The original operation is copied before it is replaced; the wrapper calls the
                // hook and then the copy. Later operations of the step are left alone, so the hook
                // fires once per run of the step.
                step.operations.front().scan
                    = [first, text = step.text, hook = onOperation](const ScanClient &c) {
                          hook(text);
                          return first(c);
                      };
            }
        }
        return plan;
    }
};

// Everything the scanner published, in order, with the field values at that moment.
struct Observer
{
    struct Event
    {
        std::string field;
        std::string step;
        double progress;
        std::map<AWSServiceType, int> counts;
        bool scanning;
    };
    std::vector<Event> events;

    // The connected lambdas hold this object's address and a reference to the scanner, so an
    // observer must stay in place, not be copied or moved, while the scanner can still signal.
    explicit Observer(InfrastructureScanner &scanner)
    {
        auto record = [this, &scanner](const char *field) {
            return [this, &scanner, field]() {
                // Each event stores all the fields, not just the changed one, so a test can ask
                // what the progress or counts were when a certain text appeared.
                events.push_back({field, scanner.currentStep(), scanner.progress(),
                    scanner.discoveredCounts(), scanner.isScanning()});
            };
        };
        QObject::connect(&scanner, &InfrastructureScanner::currentStepChanged, record("step"));
        QObject::connect(&scanner, &InfrastructureScanner::progressChanged, record("progress"));
        QObject::connect(
            &scanner, &InfrastructureScanner::discoveredCountsChanged, record("counts"));
        QObject::connect(&scanner, &InfrastructureScanner::isScanningChanged, record("scanning"));
        QObject::connect(&scanner, &InfrastructureScanner::errorChanged, record("error"));
    }

    // The fields as they stood when the step's text was set.
    const Event &atStep(const std::string &text) const
    {
        // The first match is returned, so after several scans this gives the earliest one. A text
        // that was not shown throws, which fails the test with the missing text in the message.
        for (const auto &e : events)
            if (e.field == "step" && e.step == text)
                return e;
        throw std::runtime_error("step never shown: " + text);
    }

    std::vector<std::string> steps() const
    {
        std::vector<std::string> texts;
        for (const auto &e : events)
            if (e.field == "step")
                texts.push_back(e.step);
        return texts;
    }

    int count(const std::string &field) const
    {
        return static_cast<int>(std::count_if(
            events.begin(), events.end(), [&](const Event &e) { return e.field == field; }));
    }
};

// Runs the event loop for up to ten seconds until the future is finished. The assertion leaves
// just this function when it fails: the calling test carries on, and a later result() call would
// then block.
template<typename T> void waitFor(const QFuture<T> &future)
{
    QElapsedTimer timer;
    timer.start();
    while (!future.isFinished() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(future.isFinished());
    // The field changes were posted before the result; let them arrive.
    QCoreApplication::processEvents();
}

// Gives the message of the exception stored in the future, or a marker text when the scan
// succeeded. Call it after waitFor, because result() waits for the outcome.
std::string thrownText(QFuture<InfrastructureGraph> future)
{
    try {
        future.result();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "<no error>";
}

using nimbrel::test::Gate;

const AWSCredentials keys {"AKIDEXAMPLE", "secret", "us-east-1", std::nullopt};

TEST(InfrastructureScanner, ScanThatFindsNothingEndsCompleteAndEmpty)
{
    InfrastructureScanner scanner(Script {}.plan());
    Observer observer(scanner);
    auto future = scanner.scan(keys);
    waitFor(future);

    const InfrastructureGraph graph = future.result();
    EXPECT_TRUE(graph.resources.empty());
    EXPECT_TRUE(graph.edges.empty());
    EXPECT_EQ(scanner.progress(), 1.0);
    EXPECT_EQ(scanner.currentStep(), "Scan complete");
    EXPECT_TRUE(scanner.discoveredCounts().empty());
    EXPECT_FALSE(scanner.isScanning());
    EXPECT_FALSE(scanner.error());
    EXPECT_TRUE(scanner.skippedSteps().empty());
    // Key credentials show nothing before the first step; the Glue row sets its own texts.
    const auto steps = observer.steps();
    // Counted out: 36 step texts, at indexes 0 to 35, then "Building infrastructure map..." and
    // finally "Scan complete". The Glue row adds none, since its own function was cleared.
    ASSERT_EQ(steps.size(), 38u);
    EXPECT_EQ(steps.front(), "Scanning VPCs...");
    EXPECT_EQ(steps[12], "Scanning DynamoDB tables...");
    EXPECT_EQ(steps[35], "Scanning CodeBuild projects...");
    EXPECT_EQ(steps[36], "Building infrastructure map...");
    // 37 distinct step values and 1.0; resetting 0 to 0 publishes nothing, while the error
    // is published on each assignment, equal or not.
    EXPECT_EQ(observer.count("progress"), 38);
    EXPECT_EQ(observer.count("error"), 1);
    // Once when the scan starts and once when it ends.
    EXPECT_EQ(observer.count("scanning"), 2);
    EXPECT_EQ(observer.atStep("Scanning Kinesis streams...").progress, 0.78);
}

TEST(InfrastructureScanner, ProfileTextCoversTheCredentialCheck)
{
    InfrastructureScanner scanner(Script {}.plan());
    Observer observer(scanner);
    AWSCredentials profile = keys;
    profile.profileName = "dev";
    auto future = scanner.scan(profile);
    // Set before the worker starts, so it is shown while the check runs.
    EXPECT_EQ(scanner.currentStep(), "Getting credentials from profile...");
    waitFor(future);
    // The profile text holds index 0, so the first step's text moves to index 1.
    EXPECT_EQ(observer.steps().at(1), "Scanning VPCs...");

    // An empty profile name is key mode.
    InfrastructureScanner keyScanner(Script {}.plan());
    AWSCredentials empty = keys;
    empty.profileName = "";
    auto keyFuture = keyScanner.scan(empty);
    // Read before any events are processed, so this is what scan() itself set: nothing.
    EXPECT_EQ(keyScanner.currentStep(), "");
    waitFor(keyFuture);
}

// A refused credential check reaches the caller through the future alone. Unlike a failing network
// step, it does not set the scanner's error field, and no step text or progress is shown.
TEST(InfrastructureScanner, FailedCredentialCheckLeavesTheFieldsAtTheirStart)
{
    Script script;
    script.credentialFailure = "The profile could not be resolved.";
    InfrastructureScanner scanner(script.plan());
    auto future = scanner.scan(keys);
    waitFor(future);

    EXPECT_EQ(thrownText(future), "The profile could not be resolved.");
    EXPECT_FALSE(scanner.error());
    EXPECT_EQ(scanner.progress(), 0.0);
    EXPECT_FALSE(scanner.isScanning());
    EXPECT_TRUE(scanner.discoveredCounts().empty());
    EXPECT_EQ(scanner.currentStep(), "");
}

TEST(InfrastructureScanner, FailedNetworkStepEndsTheScanWithItsError)
{
    Script script;
    // The three brace levels are the list of answers, one answer, and its records: a single
    // operation that returns two VPCs.
    script.answer("Scanning VPCs...",
        {{{make("vpc-1", AWSServiceType::vpc), make("vpc-2", AWSServiceType::vpc)}}});
    script.answer("Scanning subnets...", {fails("AccessDenied: no subnets (HTTP 403)")});
    InfrastructureScanner scanner(script.plan());
    Observer observer(scanner);
    auto future = scanner.scan(keys);
    waitFor(future);

    EXPECT_EQ(thrownText(future), "AccessDenied: no subnets (HTTP 403)");
    ASSERT_TRUE(scanner.error());
    EXPECT_EQ(errorText(scanner.error()), "AccessDenied: no subnets (HTTP 403)");
    // The VPC step finished and moved the progress to 0.02; the subnet step failed and left it
    // there, though its text is already showing.
    EXPECT_EQ(scanner.progress(), 0.02);
    EXPECT_EQ(scanner.currentStep(), "Scanning subnets...");
    // What was counted before the failure stays visible, even though the future delivers an
    // exception and no graph.
    EXPECT_EQ(
        scanner.discoveredCounts(), (std::map<AWSServiceType, int> {{AWSServiceType::vpc, 2}}));
    EXPECT_FALSE(scanner.isScanning());
    // Fatal failures are thrown, not skipped.
    EXPECT_TRUE(scanner.skippedSteps().empty());
    // The error is set before the scanner stops.
    ASSERT_GE(observer.events.size(), 2u);
    // Whoever reacts to the end of scanning can therefore read the error at once.
    EXPECT_EQ(observer.events[observer.events.size() - 2].field, "error");
    EXPECT_EQ(observer.events.back().field, "scanning");

    // A second scan starts afresh but keeps the failed step's text until the first step's.
    InfrastructureScanner &again = scanner;
    // The script still fails at the subnets, so this scan fails too. What matters is the state
    // right after scan() returns, before events are processed: progress, error and counts are
    // reset, the step text is not.
    auto retry = again.scan(keys);
    EXPECT_TRUE(again.isScanning());
    EXPECT_EQ(again.progress(), 0.0);
    EXPECT_FALSE(again.error());
    EXPECT_TRUE(again.discoveredCounts().empty());
    EXPECT_EQ(again.currentStep(), "Scanning subnets...");
    // Lets the worker finish while the script and scanner still exist.
    waitFor(retry);
}

TEST(InfrastructureScanner, FailedFirstStepLeavesProgressAtZero)
{
    Script script;
    // Here the client maker fails, not an operation. The step's text is set before the client is
    // made, so it still names the step that failed.
    script.clientFailures["Scanning VPCs..."] = "endpoint refused";
    InfrastructureScanner scanner(script.plan());
    auto future = scanner.scan(keys);
    waitFor(future);
    EXPECT_EQ(thrownText(future), "endpoint refused");
    EXPECT_EQ(scanner.progress(), 0.0);
    EXPECT_EQ(scanner.currentStep(), "Scanning VPCs...");
}

TEST(InfrastructureScanner, CountedStepsWriteZeroAndHoldTheProgress)
{
    Script script;
    script.answer("Scanning S3 buckets...", {fails("AccessDenied: buckets")});
    script.answer("Scanning RDS databases...", {{{make("db-1", AWSServiceType::rds)}}});
    // Two operations in one step: the first returns two load balancers, the second throws. The
    // records of the first are kept.
    script.answer("Scanning load balancers...",
        {{{make("lb-1", AWSServiceType::elb), make("lb-2", AWSServiceType::elb)}},
            fails("Throttling: target groups")});
    script.clientFailures["Scanning API Gateways..."] = "no API Gateway endpoint";
    InfrastructureScanner scanner(script.plan());
    Observer observer(scanner);
    testing::internal::CaptureStdout();
    auto future = scanner.scan(keys);
    waitFor(future);
    const std::string printed = testing::internal::GetCapturedStdout();

    const InfrastructureGraph graph = future.result();
    EXPECT_TRUE(graph.resources.contains("lb-1"));
    EXPECT_TRUE(graph.resources.contains("lb-2"));
    // A failed counted step gets an entry of 0, as S3 and API Gateway show, so "failed" stays
    // distinct from "not reached". Load balancers count 2 because their first operation had
    // already delivered.
    EXPECT_EQ(scanner.discoveredCounts(),
        (std::map<AWSServiceType, int> {
            {AWSServiceType::s3, 0},
            {AWSServiceType::rds, 1},
            {AWSServiceType::apiGateway, 0},
            {AWSServiceType::elb, 2},
        }));
    // S3 failed: RDS runs at 0.14 and ends at 0.21.
    EXPECT_EQ(observer.atStep("Scanning RDS databases...").progress, 0.14);
    EXPECT_EQ(observer.atStep("Scanning RDS databases...").counts.at(AWSServiceType::s3), 0);
    EXPECT_EQ(observer.atStep("Scanning Lambda functions...").progress, 0.21);
    // Target groups failed after the load balancers: the progress stays at Lambda's value.
    EXPECT_EQ(observer.atStep("Scanning API Gateways...").progress, 0.24);
    // API Gateway failed too, and still moves on to 0.30, then the Glue step's 0.33.
    EXPECT_EQ(observer.atStep("Scanning DynamoDB tables...").progress, 0.33);
    // No step text appears while the progress is 0.30, because the next value, 0.33, follows
    // before the DynamoDB text. So it is looked for among the progress events.
    EXPECT_NE(std::find_if(observer.events.begin(), observer.events.end(),
                  [](const auto &e) { return e.field == "progress" && e.progress == 0.30; }),
        observer.events.end());
    EXPECT_EQ(scanner.progress(), 1.0);
    EXPECT_EQ(scanner.currentStep(), "Scan complete");
    EXPECT_FALSE(scanner.error());

    // Entries follow the order of the steps in the plan, not the order in which the script names
    // them, and carry the bare error text.
    EXPECT_EQ(scanner.skippedSteps(),
        (std::vector<SkippedScanStep> {
            {"Scanning S3 buckets...", "AccessDenied: buckets"},
            {"Scanning load balancers...", "Throttling: target groups"},
            {"Scanning API Gateways...", "no API Gateway endpoint"},
        }));
    EXPECT_EQ(printed,
        "[Scan] Scanning S3 buckets... failed: AccessDenied: buckets\n"
        "[Scan] Scanning load balancers... failed: Throttling: target groups\n"
        "[Scan] Scanning API Gateways... failed: no API Gateway endpoint\n");
}

// A quiet step is one whose failure makes no count entry. DynamoDB fails here, and the progress
// still goes from 0.33 to 0.36, with the failure printed and listed as skipped.
TEST(InfrastructureScanner, QuietStepsMoveOnWithoutACount)
{
    Script script;
    script.answer("Scanning DynamoDB tables...", {fails("AccessDeniedException: tables")});
    // S3 succeeds with no records and makes no entry, whereas in the test before this one its
    // failure made an entry of 0.
    script.answer("Scanning S3 buckets...", {{{}}});
    InfrastructureScanner scanner(script.plan());
    Observer observer(scanner);
    testing::internal::CaptureStdout();
    auto future = scanner.scan(keys);
    waitFor(future);
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(observer.atStep("Scanning SQS queues...").progress, 0.36);
    // Neither the failed quiet step nor an empty answer makes an entry.
    EXPECT_TRUE(scanner.discoveredCounts().empty());
    EXPECT_EQ(
        printed, "[Scan] Scanning DynamoDB tables... failed: AccessDeniedException: tables\n");
    ASSERT_EQ(scanner.skippedSteps().size(), 1u);
    EXPECT_EQ(scanner.skippedSteps()[0].stepText, "Scanning DynamoDB tables...");
}

TEST(InfrastructureScanner, PerRecordOperationStopsAtItsFirstFailure)
{
    std::vector<std::string> asked;
    std::mutex mutex;
    Script script;
    // The first operation lists the clusters. The second leaves its first member empty and fills
    // the per-record one, which the scanner calls with each record found so far in the step.
    script.operations["Scanning ECS clusters..."] = {
        {[](const ScanClient &) {
             return std::vector<AWSResource> {make("arn:A", AWSServiceType::ecsCluster),
                 make("arn:B", AWSServiceType::ecsCluster),
                 make("arn:C", AWSServiceType::ecsCluster)};
         },
            {}},
        {{},
            [&](const ScanClient &, const AWSResource &cluster) {
                // Operations run on the scan's worker, while the list belongs to the test's
                // thread, which reads it after the scan has finished.
                std::lock_guard lock(mutex);
                asked.push_back(cluster.id);
                if (cluster.id == "arn:B")
                    throw std::runtime_error("ClusterNotFoundException");
                return std::vector<AWSResource> {
                    make(cluster.id + "/svc", AWSServiceType::ecsService, {}, cluster.id)};
            }},
    };
    InfrastructureScanner scanner(script.plan());
    Observer observer(scanner);
    testing::internal::CaptureStdout();
    auto future = scanner.scan(keys);
    waitFor(future);
    testing::internal::GetCapturedStdout();

    // Cluster A yields a service, B throws, and C is not asked. The service from A and all three
    // clusters stay in the graph, so the counts are 1 and 3.
    EXPECT_EQ(asked, (std::vector<std::string> {"arn:A", "arn:B"}));
    const InfrastructureGraph graph = future.result();
    EXPECT_TRUE(graph.resources.contains("arn:A/svc"));
    EXPECT_TRUE(graph.resources.contains("arn:C"));
    EXPECT_EQ(observer.atStep("Scanning EKS clusters...").progress, 0.45);
    EXPECT_EQ(scanner.discoveredCounts().at(AWSServiceType::ecsService), 1);
    EXPECT_EQ(scanner.discoveredCounts().at(AWSServiceType::ecsCluster), 3);
}

TEST(InfrastructureScanner, LaterRecordWinsAndBothAreCounted)
{
    AWSResource first = make("shared-id", AWSServiceType::s3);
    AWSResource second = make("shared-id", AWSServiceType::rds);
    second.name = "later";
    Script script;
    // S3 returns the same record twice and RDS another with the same id. Three records are
    // counted, 2 and 1, but the graph keeps one resource per id, the last to arrive.
    script.answer("Scanning S3 buckets...", {{{first, first}}});
    script.answer("Scanning RDS databases...", {{{second}}});
    InfrastructureScanner scanner(script.plan());
    auto future = scanner.scan(keys);
    waitFor(future);

    const InfrastructureGraph graph = future.result();
    ASSERT_EQ(graph.resources.size(), 1u);
    EXPECT_EQ(graph.resources.find("shared-id")->name, "later");
    EXPECT_EQ(scanner.discoveredCounts(),
        (std::map<AWSServiceType, int> {{AWSServiceType::s3, 2}, {AWSServiceType::rds, 1}}));
}

TEST(InfrastructureScanner, EndPhaseAddsRoutingAndBalancingEdges)
{
    Script script;
    script.answer("Scanning VPCs...", {{{make("vpc-1", AWSServiceType::vpc)}}});
    script.answer(
        "Scanning subnets...", {{{make("subnet-1", AWSServiceType::subnet, {}, "vpc-1")}}});
    script.answer("Scanning internet gateways...",
        {{{make("igw-1", AWSServiceType::internetGateway, {}, "vpc-1")}}});
    script.answer(
        "Scanning NAT gateways...", {{{make("nat-1", AWSServiceType::natGateway, {}, "vpc-1")}}});
    // Five associated ids for two expected routes: a subnet is no gateway, "igw-missing" is not in
    // the graph, and the repeated NAT gateway gives one edge.
    script.answer("Scanning route tables...",
        {{{make("rtb-1", AWSServiceType::routeTable,
            {"subnet-1", "igw-1", "igw-missing", "nat-1", "nat-1"}, "vpc-1")}}});
    // The target group comes from the step's second operation and names its load balancers. The
    // balancing edge runs the other way, from load balancer to target group, and the missing load
    // balancer gives none.
    script.answer("Scanning load balancers...",
        {{{make("lb-1", AWSServiceType::elb, {}, "vpc-1")}},
            {{make("tg-1", AWSServiceType::targetGroup, {"lb-missing", "lb-1"}, "vpc-1")}}});
    InfrastructureScanner scanner(script.plan());
    auto future = scanner.scan(keys);
    waitFor(future);
    InfrastructureGraph graph = future.result();

    auto edgesOf = [&](EdgeRelationship relationship) {
        std::vector<GraphEdge> found;
        for (const auto &e : graph.edges)
            if (e.relationship == relationship)
                found.push_back(e);
        return found;
    };
    EXPECT_EQ(edgesOf(EdgeRelationship::routes),
        (std::vector<GraphEdge> {{"rtb-1", "igw-1", EdgeRelationship::routes},
            {"rtb-1", "nat-1", EdgeRelationship::routes}}));
    EXPECT_EQ(edgesOf(EdgeRelationship::balances),
        (std::vector<GraphEdge> {{"lb-1", "tg-1", EdgeRelationship::balances}}));
    // The association edges stay beside them, and the new edges come after all of those.
    const auto associates = edgesOf(EdgeRelationship::associates);
    EXPECT_NE(std::find(associates.begin(), associates.end(),
                  GraphEdge {"rtb-1", "igw-1", EdgeRelationship::associates}),
        associates.end());
    EXPECT_NE(std::find(associates.begin(), associates.end(),
                  GraphEdge {"tg-1", "lb-1", EdgeRelationship::associates}),
        associates.end());
    // The last three edges are the two routes and the one balancing edge, so the third from the
    // end must be the first route.
    EXPECT_EQ(graph.edges[graph.edges.size() - 3].relationship, EdgeRelationship::routes);
    EXPECT_FALSE(edgesOf(EdgeRelationship::contains).empty());

    // Building them again adds nothing.
    const auto before = graph.edges;
    // Both builders must recognise edges that already exist, or a second call would double them.
    InfrastructureScanner::buildRoutingEdges(graph);
    InfrastructureScanner::buildBalancingEdges(graph);
    EXPECT_EQ(graph.edges, before);
}

TEST(InfrastructureScanner, SecondScanWhileRunningIsRefused)
{
    Gate gate;
    Script script;
    script.operations["Scanning VPCs..."]
        = {{[&](const ScanClient &) {
                // Holds the worker inside the first step until the test releases it, so the second
                // scan is certain to meet a running one.
                gate.pass();
                return std::vector<AWSResource> {make("vpc-1", AWSServiceType::vpc)};
            },
            {}}};
    InfrastructureScanner scanner(script.plan());
    auto first = scanner.scan(keys);
    gate.waitUntilReached();
    // Delivers the step text the worker has already posted. Otherwise it could arrive later and
    // look like a change made by the refused scan.
    QCoreApplication::processEvents();
    const std::string stepBefore = scanner.currentStep();

    auto second = scanner.scan(keys);
    // The refusal comes back as a future that is finished at once and holds the exception; scan()
    // itself does not throw.
    ASSERT_TRUE(second.isFinished());
    EXPECT_THROW(second.result(), ScanInProgressError);
    EXPECT_EQ(thrownText(second), "A scan is already running.");
    EXPECT_TRUE(scanner.isScanning());
    EXPECT_EQ(scanner.currentStep(), stepBefore);

    // Must come before the wait: the first scan cannot finish while its worker is held at the
    // gate.
    gate.release();
    waitFor(first);
    EXPECT_EQ(first.result().resources.size(), 1u);
}

TEST(InfrastructureScanner, ScannerDestroyedMidScanStopsAndPublishesNothing)
{
    Gate gate;
    std::atomic<int> laterSteps = 0;
    Script script;
    script.operations["Scanning VPCs..."]
        = {{[&](const ScanClient &) {
                gate.pass();
                return std::vector<AWSResource> {make("vpc-1", AWSServiceType::vpc)};
            },
            {}}};
    // Counts how often the step after the gate runs. It is atomic because the worker would raise
    // it while the test's thread reads it.
    script.operations["Scanning subnets..."] = {{[&](const ScanClient &) {
                                                     ++laterSteps;
                                                     return std::vector<AWSResource> {};
                                                 },
        {}}};
    auto scanner = std::make_unique<InfrastructureScanner>(script.plan());
    int published = 0;
    QObject::connect(
        scanner.get(), &InfrastructureScanner::discoveredCountsChanged, [&] { ++published; });
    auto future = scanner->scan(keys);
    gate.waitUntilReached();
    // The scanner goes while the worker is still held, and the gate opens on the next line. Its
    // destructor must therefore not wait for the worker, or the two would block each other for
    // good.
    scanner.reset();
    gate.release();

    QElapsedTimer timer;
    timer.start();
    while (!future.isFinished() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Gives a late publication the chance to arrive, so that the zero below means nothing was
    // sent.
    QCoreApplication::processEvents();
    EXPECT_TRUE(future.isFinished());
    // The future ends as cancelled, without a graph. The one VPC the worker was about to return is
    // dropped, and the subnet step does not start.
    EXPECT_TRUE(future.isCanceled());
    EXPECT_EQ(laterSteps, 0);
    EXPECT_EQ(published, 0);
}

} // namespace
