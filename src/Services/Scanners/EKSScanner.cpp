/*
 * Lists cluster names over REST and describes each with a request of its own. The listing passes
 * one name at a time to describedCluster, which gives back a record or nothing. A single
 * ItemDescriptions goes through all those calls, and finish is called on it only once the listing
 * is complete.
 */
#include "Services/Scanners/EKSScanner.h"

#include "AWS/ServiceClient.h"
#include "Services/Scanners/ScannerSupport.h"

#include <optional>

using AWS::AnswerNode;
using namespace ScannerSupport;

namespace {

// Builds the record for one listed name, or returns nothing when the description yields no
// cluster.
std::optional<AWSResource> describedCluster(
    const ScanClient &client, ItemDescriptions &descriptions, const std::string &name)
{
    auto request = AWS::OperationRequest::rest("DescribeCluster", "GET", "/clusters/{name}");
    // Supplies the {name} part of the path, which has to be set before the request is sent.
    request.labels["name"] = name;
    const AnswerNode item = descriptions.describe(client, request, "cluster");
    if (!item)
        return std::nullopt;

    AWSResource cluster;
    cluster.id = item["arn"].string().value_or("eks-" + name);
    cluster.serviceType = AWSServiceType::eks;
    cluster.name = name;
    putText(cluster, "status", item["status"]);
    putText(cluster, "version", item["version"]);
    putText(cluster, "endpoint", item["endpoint"]);
    putText(cluster, "platformVersion", item["platformVersion"]);
    const AnswerNode network = item["resourcesVpcConfig"];
    cluster.parentID = network["vpcId"].string();
    cluster.associatedIDs = texts(network["securityGroupIds"].items());
    return cluster;
}

} // namespace

ScanOutput EKSScanner::scanClusters() const
{
    ItemDescriptions descriptions("clusters");
    auto clusters = scanPages(client,
        AWS::OperationRequest::rest("ListClusters", "GET", "/clusters"), "nextToken",
        queryParameter("nextToken"), "clusters", [&](const AnswerNode &item, auto &result) {
            // The listing holds bare strings rather than objects, so the item itself is read as
            // the name.
            if (const auto name = item.string()) {
                if (auto cluster = describedCluster(client, descriptions, *name))
                    result.push_back(std::move(*cluster));
            }
        });
    return descriptions.finish(std::move(clusters));
}
