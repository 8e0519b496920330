#include "Services/Scanners/S3Scanner.h"

#include "Services/Scanners/ScannerSupport.h"

#include <string>

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> S3Scanner::scanBuckets() const
{
    // No bucket's region is asked: every bucket of the account is listed wherever it lives.
    // Only a request with a page size is answered with a continuation token, and accounts
    // allowed more than 10,000 buckets are refused a listing without one, so every page asks
    // for the most the service gives.
    auto request = AWS::OperationRequest::rest("ListBuckets", "GET", "/");
    request.query.emplace_back("max-buckets", "10000");
    return scanPages(client, std::move(request), "ContinuationToken",
        queryParameter("continuation-token"), "Buckets", [](const AnswerNode &item, auto &result) {
            const auto name = item["Name"].string();
            if (!name)
                return;
            AWSResource bucket;
            bucket.id = "s3-" + *name;
            bucket.serviceType = AWSServiceType::s3;
            bucket.name = *name;
            putDate(bucket, "creationDate", item["CreationDate"]);
            result.push_back(std::move(bucket));
        });
}
