/*
 * Runs the Glue scan step against a fake HTTP server and checks its progress texts, the resources
 * it hands over and what it prints. Answers are queued on the server before the step runs and are
 * used up in request order: databases, crawlers, jobs. A recording context collects what the step
 * reports, and standard output is captured because failures show up there as printed lines. The
 * tests share one idea: a listing that fails or times out costs its own resources and one printed
 * line, and the listings after it still run.
 */
#include "Services/Scanners/ScannerPagingTest.h"

#include "AWS/AWSError.h"
#include "Services/GlueScanStep.h"

#include <gmock/gmock.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using nimbrel::test::idsOf;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

namespace {

// Keeps texts and resources in the order they arrive, so the tests can check order as well as
// content.
class RecordingContext : public ScanStepContext
{
public:
    void setCurrentStep(const std::string &text) override { steps.push_back(text); }
    void addResources(const std::vector<AWSResource> &resources) override
    {
        merged.insert(merged.end(), resources.begin(), resources.end());
    }

    std::vector<std::string> steps;
    std::vector<AWSResource> merged;
};

class GlueScanStepTest : public nimbrel::test::ScannerPagingTest
{
protected:
    // Runs the step against the fake server and returns what it printed.
    std::string runStep(const GlueTimeLimit &timeLimit = {})
    {
        // GoogleTest allows one capture of standard output at a time, so a test that uses this
        // helper must not start its own around it.
        testing::internal::CaptureStdout();
        const auto makeClient = [this] { return client(AWS::ServiceDescriptor::glue()); };
        // With an empty limit the third argument is left out altogether, so the step runs under
        // its own default limit.
        if (timeLimit)
            scanGlue(makeClient, context, timeLimit);
        else
            scanGlue(makeClient, context);
        return testing::internal::GetCapturedStdout();
    }

    RecordingContext context;
};

// The nested braces read as {"DatabaseList": [{"Name": "lake"}]}: the innermost pair is a key and
// its value, the braces around it make the object, and the next ones the array.
const json oneDatabase = {{"DatabaseList", {{{"Name", "lake"}}}}};
const json oneCrawler = {{"Crawlers", {{{"Name", "sales"}, {"DatabaseName", "lake"}}}}};
const json oneJob = {{"Jobs", {{{"Name", "etl"}}}}};

} // namespace

TEST_F(GlueScanStepTest, ListsDatabasesCrawlersAndJobsInThatOrderAndPrintsNothing)
{
    answerJSON(oneDatabase);
    answerJSON(oneCrawler);
    answerJSON(oneJob);

    EXPECT_EQ(runStep(), "");

    EXPECT_THAT(context.steps,
        ElementsAre("Scanning Glue resources...", "Scanning Glue databases...",
            "Scanning Glue crawlers...", "Scanning Glue jobs..."));
    EXPECT_THAT(
        idsOf(context.merged), ElementsAre("glue-db-lake", "glue-crawler-sales", "glue-job-etl"));
    // The requests are checked as well as the texts, since a step could show the right text and
    // call the wrong operation.
    EXPECT_EQ(operation(0), "GetDatabases");
    EXPECT_EQ(operation(1), "GetCrawlers");
    EXPECT_EQ(operation(2), "GetJobs");
}

TEST_F(GlueScanStepTest, AListingThatRunsOutOfTimeIsReportedAndTheNextOneStillRuns)
{
    // The delay is far beyond both the 0.2 s limit and the 30 s bound below, so the test can tell
    // a cut-off call from one that was waited out.
    server.enqueue({.status = 200, .body = oneDatabase.dump(), .delay = 60s});
    answerJSON(oneCrawler);
    answerJSON(oneJob);

    // Only the databases run short of time: the listings after them keep the standard limit,
    // however slowly a busy computer answers them.
    const auto start = std::chrono::steady_clock::now();
    // The limit is asked for by listing name and answered in seconds.
    const std::string printed = runStep([](std::string_view listing) {
        return listing == "scanDatabases" ? 0.2 : glueListingSeconds;
    });

    EXPECT_EQ(printed, "[Glue] scanDatabases failed: Operation timed out after 0.2s\n");
    // The abandoned call was cut off, not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    // The database is missing although its answer was queued: it would have come after the call
    // was given up.
    EXPECT_THAT(idsOf(context.merged), ElementsAre("glue-crawler-sales", "glue-job-etl"));
    EXPECT_EQ(context.steps.back(), "Scanning Glue jobs...");
}

TEST_F(GlueScanStepTest, AFailingListingIsReportedWithItsErrorAndSkipped)
{
    answerJSON(oneDatabase);
    // The second answer goes to the crawlers, so the failure sits between two listings that
    // succeed.
    answerJSONError(400, "AccessDeniedException");
    answerJSON(oneJob);

    const std::string printed = runStep();

    EXPECT_THAT(printed, ::testing::StartsWith("[Glue] scanCrawlers failed: "));
    EXPECT_THAT(printed, HasSubstr("AccessDeniedException"));
    // One line break means one failure was printed, and that the error text did not spread over
    // several lines.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
    EXPECT_THAT(idsOf(context.merged), ElementsAre("glue-db-lake", "glue-job-etl"));
    EXPECT_EQ(context.steps.back(), "Scanning Glue jobs...");
}

// The client maker throws before any listing starts, so the heading text is the one step shown and
// the server receives no request. The output is captured here because runStep passes a maker that
// builds a real client.
TEST_F(GlueScanStepTest, AClientThatCannotBeMadeSkipsGlueWithOneLine)
{
    testing::internal::CaptureStdout();
    scanGlue([]() -> ScanClient { throw std::runtime_error("no region"); }, context);
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(printed, "[Glue] client init failed \u2014 skipping Glue: no region\n");
    EXPECT_THAT(context.steps, ElementsAre("Scanning Glue resources..."));
    EXPECT_THAT(context.merged, IsEmpty());
    EXPECT_EQ(server.requestCount(), 0u);
}
