#include "Services/Scanners/ScannerPagingTest.h"

#include "AWS/AWSError.h"
#include "Services/GlueScanStep.h"

#include <gmock/gmock.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

using nimbrel::test::idsOf;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

namespace {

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
    std::string runStep(double limitSeconds)
    {
        testing::internal::CaptureStdout();
        scanGlue([this] { return client(AWS::ServiceDescriptor::glue()); }, context, limitSeconds);
        return testing::internal::GetCapturedStdout();
    }

    RecordingContext context;
};

const json oneDatabase = {{"DatabaseList", {{{"Name", "lake"}}}}};
const json oneCrawler = {{"Crawlers", {{{"Name", "sales"}, {"DatabaseName", "lake"}}}}};
const json oneJob = {{"Jobs", {{{"Name", "etl"}}}}};

} // namespace

TEST_F(GlueScanStepTest, ListsDatabasesCrawlersAndJobsInThatOrderAndPrintsNothing)
{
    answerJSON(oneDatabase);
    answerJSON(oneCrawler);
    answerJSON(oneJob);

    EXPECT_EQ(runStep(45.0), "");

    EXPECT_THAT(context.steps,
        ElementsAre("Scanning Glue resources...", "Scanning Glue databases...",
            "Scanning Glue crawlers...", "Scanning Glue jobs..."));
    EXPECT_THAT(
        idsOf(context.merged), ElementsAre("glue-db-lake", "glue-crawler-sales", "glue-job-etl"));
    EXPECT_EQ(operation(0), "GetDatabases");
    EXPECT_EQ(operation(1), "GetCrawlers");
    EXPECT_EQ(operation(2), "GetJobs");
}

TEST_F(GlueScanStepTest, AListingThatRunsOutOfTimeIsReportedAndTheNextOneStillRuns)
{
    server.enqueue({.status = 200, .body = oneDatabase.dump(), .delay = 10s});
    answerJSON(oneCrawler);
    answerJSON(oneJob);

    const auto start = std::chrono::steady_clock::now();
    const std::string printed = runStep(0.2);

    EXPECT_EQ(printed, "[Glue] scanDatabases failed: Operation timed out after 0.2s\n");
    // The abandoned call was cut off, not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_THAT(idsOf(context.merged), ElementsAre("glue-crawler-sales", "glue-job-etl"));
    EXPECT_EQ(context.steps.back(), "Scanning Glue jobs...");
}

TEST_F(GlueScanStepTest, AFailingListingIsReportedWithItsErrorAndSkipped)
{
    answerJSON(oneDatabase);
    answerJSONError(400, "AccessDeniedException");
    answerJSON(oneJob);

    const std::string printed = runStep(45.0);

    EXPECT_THAT(printed, ::testing::StartsWith("[Glue] scanCrawlers failed: "));
    EXPECT_THAT(printed, HasSubstr("AccessDeniedException"));
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
    EXPECT_THAT(idsOf(context.merged), ElementsAre("glue-db-lake", "glue-job-etl"));
    EXPECT_EQ(context.steps.back(), "Scanning Glue jobs...");
}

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
