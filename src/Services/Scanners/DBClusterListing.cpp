/*
 * Shared DescribeDBClusters listing that pages by Marker and keeps the clusters of one engine,
 * stamped with the caller's type and id prefix.
 */
#include "Services/Scanners/DBClusterListing.h"

#include "Models/ResourceProperties.h"
#include "Services/Scanners/ScannerSupport.h"

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> scanDBClusters(const ScanClient &client, const std::string &engine,
    AWSServiceType type, const std::string &idPrefix)
{
    return scanPages(client, AWS::OperationRequest::rpc("DescribeDBClusters"), "Marker",
        inputMember("Marker"), "DBClusters", [&](const AnswerNode &item, auto &result) {
            const auto identifier = item["DBClusterIdentifier"].string();
            // The filter compares the exact engine text on our side, so a cluster with no Engine
            // is dropped as well: an empty optional never equals a string.
            if (!identifier || item["Engine"].string() != engine)
                return;
            AWSResource cluster;
            // The prefix matters only without an ARN: docdb- and orders give docdb-orders.
            cluster.id = item["DBClusterArn"].string().value_or(idPrefix + *identifier);
            cluster.serviceType = type;
            cluster.name = *identifier;
            putText(cluster, ResourceProperties::engine, item["Engine"]);
            putText(cluster, "engineVersion", item["EngineVersion"]);
            putText(cluster, "status", item["Status"]);
            putText(cluster, "endpoint", item["Endpoint"]);
            result.push_back(std::move(cluster));
        });
}
