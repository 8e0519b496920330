/*
 * Pages through ListClusters by Marker, which names the token in both directions, and builds the
 * records from the summaries alone.
 */
#include "Services/Scanners/EMRScanner.h"

#include "AWS/ServiceClient.h"
#include "Models/ResourceProperties.h"
#include "Services/Scanners/ScannerSupport.h"

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> EMRScanner::scanClusters() const
{
    return scanPages(client, AWS::OperationRequest::rpc("ListClusters"), "Marker",
        inputMember("Marker"), "Clusters", [](const AnswerNode &item, auto &result) {
            const auto id = item["Id"].string();
            const auto name = item["Name"].string();
            // Nothing stands in for a missing id or name: the absence of either drops the cluster.
            if (!id || !name)
                return;
            AWSResource cluster;
            cluster.id = *id;
            cluster.serviceType = AWSServiceType::emr;
            cluster.name = *name;
            // The state sits one level down, inside Status.
            putText(cluster, ResourceProperties::state, item["Status"]["State"]);
            putInteger(cluster, "normalizedInstanceHours", item["NormalizedInstanceHours"]);
            result.push_back(std::move(cluster));
        });
}
