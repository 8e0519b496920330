/*
 * Lists Glue jobs, crawlers and catalogue databases and turns each named answer item into an
 * AWSResource. The three scans differ in operation, list name and converter, and share glueListing
 * for paging and cancellation. Items without a name are skipped, because the record id is built
 * from the name. Crawlers refer to databases through such ids, so the prefixes must stay in step
 * between the scans.
 */
#include "Services/Scanners/GlueScanner.h"

#include "AWS/ServiceClient.h"
#include "Models/ResourceProperties.h"
#include "Services/Scanners/ScannerSupport.h"

#include <string_view>

using AWS::AnswerNode;
using namespace ScannerSupport;

namespace {

std::vector<AWSResource> glueListing(const ScanClient &client, const char *operation,
    const char *itemList, const AWS::CancellationFlag *cancel, const ItemConverter &convert)
{
    // The flag travels in the page rule, so it reaches the request for each page and not just the
    // first. No truncation flag is named here, so an absent or empty token is what ends the
    // listing.
    return scanPages(client, AWS::OperationRequest::rpc(operation), "NextToken",
        inputMember("NextToken"), itemList, convert, {.cancel = cancel});
}

// The bucket of an "s3://bucket/key" location, or nothing for any other location.
std::optional<std::string> scriptBucket(const std::string &location)
{
    constexpr std::string_view prefix = "s3://";
    if (!location.starts_with(prefix))
        return std::nullopt;
    std::string rest;
    for (std::size_t at = 0; at < location.size();) {
        if (location.compare(at, prefix.size(), prefix) == 0) {
            at += prefix.size();
        } else {
            rest += location[at];
            ++at;
        }
    }
    const std::size_t start = rest.find_first_not_of('/');
    if (start == std::string::npos)
        return std::nullopt;
    // For "data/jobs/a.py" start is 0 and the next slash is at 4, which gives "data". With no
    // further slash, find returns npos and substr cuts the oversized count at the end of the text.
    return rest.substr(start, rest.find('/', start) - start);
}

} // namespace

std::vector<AWSResource> GlueScanner::scanJobs(const AWS::CancellationFlag *cancel) const
{
    return glueListing(client, "GetJobs", "Jobs", cancel, [](const AnswerNode &item, auto &result) {
        const auto name = item["Name"].string();
        if (!name)
            return;
        AWSResource job;
        job.id = "glue-job-" + *name;
        job.serviceType = AWSServiceType::glueJob;
        job.name = *name;
        putText(job, "role", item["Role"]);
        putText(job, "glueVersion", item["GlueVersion"]);
        putText(job, "workerType", item["WorkerType"]);
        putInteger(job, "numberOfWorkers", item["NumberOfWorkers"]);
        const AnswerNode command = item["Command"];
        putText(job, "scriptLocation", command["ScriptLocation"]);
        putText(job, "commandName", command["Name"]);
        putDate(job, "lastModified", item["LastModifiedOn"]);
        // A job whose script lies outside S3 keeps its scriptLocation text but gains no
        // association.
        if (const auto location = command["ScriptLocation"].string()) {
            if (auto bucket = scriptBucket(*location))
                job.associatedIDs.push_back(std::move(*bucket));
        }
        result.push_back(std::move(job));
    });
}

std::vector<AWSResource> GlueScanner::scanCrawlers(const AWS::CancellationFlag *cancel) const
{
    return glueListing(
        client, "GetCrawlers", "Crawlers", cancel, [](const AnswerNode &item, auto &result) {
            const auto name = item["Name"].string();
            if (!name)
                return;
            AWSResource crawler;
            crawler.id = "glue-crawler-" + *name;
            crawler.serviceType = AWSServiceType::glueCrawler;
            crawler.name = *name;
            putText(crawler, "role", item["Role"]);
            putText(crawler, "databaseName", item["DatabaseName"]);
            putText(crawler, ResourceProperties::state, item["State"]);
            putText(crawler, "schedule", item["Schedule"]["ScheduleExpression"]);
            putText(crawler, "lastCrawlStatus", item["LastCrawl"]["Status"]);
            // This must equal the id that scanDatabases builds, or the link matches no database
            // record: "sales" becomes "glue-db-sales" in both places.
            if (const auto database = item["DatabaseName"].string())
                crawler.associatedIDs.push_back("glue-db-" + *database);
            result.push_back(std::move(crawler));
        });
}

std::vector<AWSResource> GlueScanner::scanDatabases(const AWS::CancellationFlag *cancel) const
{
    return glueListing(
        client, "GetDatabases", "DatabaseList", cancel, [](const AnswerNode &item, auto &result) {
            const auto name = item["Name"].string();
            if (!name)
                return;
            AWSResource database;
            database.id = "glue-db-" + *name;
            database.serviceType = AWSServiceType::glueDatabase;
            database.name = *name;
            putText(database, ResourceProperties::description, item["Description"]);
            putText(database, "locationUri", item["LocationUri"]);
            putDate(database, "createTime", item["CreateTime"]);
            result.push_back(std::move(database));
        });
}
