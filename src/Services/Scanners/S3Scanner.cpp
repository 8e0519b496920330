#include "Services/Scanners/S3Scanner.h"

#include "Services/Scanners/ScannerSupport.h"

#include <string>

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> S3Scanner::scanBuckets() const
{
    // No bucket's region is asked: every bucket of the account is listed wherever it lives.
    // A continuation token is followed when the service sends one, so a long listing is
    // never cut short.
    return scanPages(client, AWS::OperationRequest::rest("ListBuckets", "GET", "/"),
        "ContinuationToken", queryParameter("continuation-token"), "Buckets",
        [](const AnswerNode &item, auto &result) {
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
