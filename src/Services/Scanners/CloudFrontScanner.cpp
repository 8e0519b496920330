#include "Services/Scanners/CloudFrontScanner.h"

#include "AWS/ServiceClient.h"
#include "Services/Scanners/ScannerSupport.h"

using AWS::AnswerNode;
using namespace ScannerSupport;

namespace {

// The first label of an S3 origin's host name ("assets.s3.amazonaws.com" -> "assets").
std::optional<std::string> originBucket(const std::string &domainName)
{
    if (domainName.find(".s3.") == std::string::npos)
        return std::nullopt;
    const std::size_t start = domainName.find_first_not_of('.');
    if (start == std::string::npos)
        return std::nullopt;
    return domainName.substr(start, domainName.find('.', start) - start);
}

} // namespace

std::vector<AWSResource> CloudFrontScanner::scanDistributions() const
{
    // The answer's root element is the distribution list; an empty answer has none.
    return scanPages(client,
        AWS::OperationRequest::rest("ListDistributions", "GET", "/2020-05-31/distribution"),
        "NextMarker", queryParameter("Marker"), "Items",
        [](const AnswerNode &item, auto &result) {
            const auto id = item["Id"].string();
            if (!id)
                return;
            AWSResource distribution;
            distribution.id = *id;
            distribution.serviceType = AWSServiceType::cloudFront;
            distribution.name = item["DomainName"].string().value_or(*id);
            putText(distribution, "domainName", item["DomainName"]);
            putText(distribution, "status", item["Status"]);
            putBoolean(distribution, "enabled", item["Enabled"]);
            for (const auto &origin : item["Origins"]["Items"].items()) {
                const auto domainName = origin["DomainName"].string();
                if (!domainName)
                    continue;
                distribution.properties["origin"] = *domainName;
                if (auto bucket = originBucket(*domainName))
                    distribution.associatedIDs.push_back(std::move(*bucket));
            }
            result.push_back(std::move(distribution));
        },
        {.moreFlag = "IsTruncated"});
}
