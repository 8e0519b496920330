/*
 * Runs the Glue, Athena and EMR scanners against scripted JSON pages and checks both what they
 * return and what they ask for. Each test queues its answers first, in the order the scanner will
 * request them, then scans and compares the resources. Requests are looked up by index from the
 * start of the test, so a second scan in the same test continues the numbering. The token or
 * marker of one answer must come back in the next request, and an answer without one ends the
 * listing. Adding or dropping a queued answer shifts what later requests receive.
 */
#include "Services/Scanners/ScannerPagingTest.h"

#include "AWS/AWSError.h"
#include "Services/Scanners/AthenaScanner.h"
#include "Services/Scanners/EMRScanner.h"
#include "Services/Scanners/GlueScanner.h"

#include <gmock/gmock.h>

using nimbrel::test::idsOf;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Properties = std::map<std::string, std::string>;

namespace {

class AnalyticsScannersTest : public nimbrel::test::ScannerPagingTest
{ };

} // namespace

TEST_F(AnalyticsScannersTest, GlueJobsArePagedAndNameTheBucketOfAnS3Script)
{
    // The second record has a role but no name. The id is built from the name, so this record has
    // to be dropped without ending the page or failing the scan.
    answerJSON({{"Jobs",
                    {{{"Name", "etl"}, {"Role", "arn:role"}, {"GlueVersion", "4.0"},
                         {"WorkerType", "G.1X"}, {"NumberOfWorkers", 2},
                         {"Command",
                             {{"Name", "glueetl"}, {"ScriptLocation", "s3://scripts/jobs/etl.py"}}},
                         {"LastModifiedOn", 1719821103}},
                        {{"Role", "nameless"}}}},
        {"NextToken", "t1"}});
    // The job on the last page has nothing but a name, which shows what absent optional fields
    // leave behind.
    answerJSON({{"Jobs", {{{"Name", "adhoc"}}}}});

    const auto jobs = GlueScanner {client(AWS::ServiceDescriptor::glue())}.scanJobs();

    ASSERT_THAT(idsOf(jobs), ElementsAre("glue-job-etl", "glue-job-adhoc"));
    EXPECT_EQ(operation(0), "GetJobs");
    // The first request is an empty object, with neither an empty token nor a page size in it.
    EXPECT_EQ(sent(0), json::object());
    EXPECT_EQ(sent(1), json({{"NextToken", "t1"}}));
    EXPECT_THAT(jobs[0].associatedIDs, ElementsAre("scripts"));
    // The whole map is compared, so an unexpected key fails as well. Numbers become text, and
    // times are read as epoch seconds in UTC: 1719821103 leaves 29103 seconds after whole days,
    // which is 08:05:03.
    EXPECT_EQ(jobs[0].properties,
        (Properties {{"role", "arn:role"}, {"glueVersion", "4.0"}, {"workerType", "G.1X"},
            {"numberOfWorkers", "2"}, {"scriptLocation", "s3://scripts/jobs/etl.py"},
            {"commandName", "glueetl"}, {"lastModified", "2024-07-01 08:05:03 +0000"}}));
    EXPECT_THAT(jobs[1].associatedIDs, IsEmpty());
    EXPECT_THAT(jobs[1].properties, IsEmpty());
}

TEST_F(AnalyticsScannersTest, GlueScriptBucketIsCutOnlyFromAnS3Location)
{
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"s3://bucket/path/script.py", {"bucket"}},
        {"s3:///bucket//script.py", {"bucket"}},
        {"S3://bucket/script.py", {}},
        {"https://bucket/script.py", {}},
        {"s3://", {}},
        {"s3:///", {}},
    };
    json jobs = json::array();
    // Each job needs a name or it would be dropped, and the results would no longer line up with
    // the cases by index.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        jobs.push_back(
            {{"Name", std::to_string(i)}, {"Command", {{"ScriptLocation", cases[i].first}}}});
    answerJSON({{"Jobs", jobs}});

    const auto found = GlueScanner {client(AWS::ServiceDescriptor::glue())}.scanJobs();

    // The loop below indexes found by case, so a result of another size has to stop the test here.
    ASSERT_EQ(found.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        EXPECT_EQ(found[i].associatedIDs, cases[i].second);
        // The location is kept as received, even where no bucket could be cut from it.
        EXPECT_EQ(found[i].properties.at("scriptLocation"), cases[i].first);
    }
}

TEST_F(AnalyticsScannersTest, GlueCrawlersNameTheirDatabaseAndDatabasesArePaged)
{
    // The second crawler has a Schedule without an expression and an empty LastCrawl. Present but
    // incomplete nested objects must read like absent ones.
    answerJSON(
        {{"Crawlers",
             {{{"Name", "sales"}, {"Role", "arn:role"}, {"DatabaseName", "lake"},
                  {"State", "READY"}, {"Schedule", {{"ScheduleExpression", "cron(0 1 * * ? *)"}}},
                  {"LastCrawl", {{"Status", "SUCCEEDED"}}}},
                 {{"Name", "new"}, {"Schedule", {{"State", "SCHEDULED"}}},
                     {"LastCrawl", json::object()}}}},
            {"NextToken", "t1"}});
    // A page with no crawlers and no token adds nothing and ends the listing.
    answerJSON({{"Crawlers", json::array()}});
    const auto crawlers = GlueScanner {client(AWS::ServiceDescriptor::glue())}.scanCrawlers();
    ASSERT_THAT(idsOf(crawlers), ElementsAre("glue-crawler-sales", "glue-crawler-new"));
    EXPECT_EQ(sent(1), json({{"NextToken", "t1"}}));
    // The association uses the same glue-db- form that scanDatabases gives its ids, so the crawler
    // and the database lake can be joined by id.
    EXPECT_THAT(crawlers[0].associatedIDs, ElementsAre("glue-db-lake"));
    EXPECT_EQ(crawlers[0].properties,
        (Properties {{"role", "arn:role"}, {"databaseName", "lake"}, {"state", "READY"},
            {"schedule", "cron(0 1 * * ? *)"}, {"lastCrawlStatus", "SUCCEEDED"}}));
    EXPECT_THAT(crawlers[1].associatedIDs, IsEmpty());
    EXPECT_THAT(crawlers[1].properties, IsEmpty());

    // The crawler scan used requests 0 and 1, so the two database pages are requests 2 and 3.
    answerJSON({{"DatabaseList",
                    {{{"Name", "lake"}, {"Description", ""}, {"LocationUri", "s3://lake"},
                        {"CreateTime", 1719821103}}}},
        {"NextToken", "t2"}});
    answerJSON({{"DatabaseList", {{{"Name", "raw"}, {"Description", nullptr}}}}});
    const auto databases = GlueScanner {client(AWS::ServiceDescriptor::glue())}.scanDatabases();
    ASSERT_THAT(idsOf(databases), ElementsAre("glue-db-lake", "glue-db-raw"));
    EXPECT_EQ(operation(2), "GetDatabases");
    EXPECT_EQ(sent(3), json({{"NextToken", "t2"}}));
    // An empty description is a value and keeps its key, while the null one on the second page is
    // treated as absent.
    EXPECT_EQ(databases[0].properties,
        (Properties {{"description", ""}, {"locationUri", "s3://lake"},
            {"createTime", "2024-07-01 08:05:03 +0000"}}));
    EXPECT_THAT(databases[1].properties, IsEmpty());
}

TEST_F(AnalyticsScannersTest, AthenaWorkGroupsArePaged)
{
    answerJSON(
        {{"WorkGroups",
             {{{"Name", "primary"}, {"State", "ENABLED"}, {"Description", "default"},
                 {"EngineVersion", {{"EffectiveEngineVersion", "Athena engine version 3"}}}}}},
            {"NextToken", "t1"}});
    // This group has a selected engine version but no effective one. The selected one is not used
    // in its place, so no engineVersion key is expected.
    answerJSON({{"WorkGroups",
        {{{"Name", "old"}, {"State", "DISABLED"},
            {"EngineVersion", {{"SelectedEngineVersion", "AUTO"}}}}}}});

    const auto groups = AthenaScanner {client(AWS::ServiceDescriptor::athena())}.scanWorkGroups();

    ASSERT_THAT(idsOf(groups), ElementsAre("athena-wg-primary", "athena-wg-old"));
    EXPECT_EQ(sent(1), json({{"NextToken", "t1"}}));
    EXPECT_EQ(groups[0].properties,
        (Properties {{"state", "ENABLED"}, {"description", "default"},
            {"engineVersion", "Athena engine version 3"}}));
    EXPECT_EQ(groups[1].properties, (Properties {{"state", "DISABLED"}}));
}

TEST_F(AnalyticsScannersTest, EMRClustersArePagedByMarkerAndKeyedByTheirId)
{
    // The second cluster has an id but no name and is still dropped, so a cluster needs both to be
    // listed.
    answerJSON({{"Clusters",
                    {{{"Id", "j-1"}, {"Name", "spark"}, {"ClusterArn", "arn:emr:j-1"},
                         {"Status", {{"State", "TERMINATED"}}}, {"NormalizedInstanceHours", 24}},
                        {{"Id", "j-nameless"}}}},
        {"Marker", "m1"}});
    answerJSON({{"Clusters", {{{"Id", "j-2"}, {"Name", "hive"}}}}});

    const auto clusters = EMRScanner {client(AWS::ServiceDescriptor::emr())}.scanClusters();

    // EMR ids are taken as they come, without a prefix like those of Glue and Athena.
    ASSERT_THAT(idsOf(clusters), ElementsAre("j-1", "j-2"));
    EXPECT_EQ(sent(0), json::object());
    EXPECT_EQ(sent(1), json({{"Marker", "m1"}}));
    EXPECT_EQ(clusters[0].properties,
        (Properties {{"state", "TERMINATED"}, {"normalizedInstanceHours", "24"}}));
    EXPECT_THAT(clusters[1].properties, IsEmpty());
}

TEST_F(AnalyticsScannersTest, AFailedLaterPageFailsTheWholeListing)
{
    // The first page is good, yet its database must not be returned as if it were the full list
    // once the second page fails.
    answerJSON({{"DatabaseList", {{{"Name", "lake"}}}}, {"NextToken", "t1"}});
    answerJSONError(400, "AccessDeniedException");
    EXPECT_THROW(
        GlueScanner {client(AWS::ServiceDescriptor::glue())}.scanDatabases(), AWS::AWSError);
}
