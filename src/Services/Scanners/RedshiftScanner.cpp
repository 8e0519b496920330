/*
 * Pages through DescribeClusters and turns each identified Redshift cluster into a record placed
 * under its VPC.
 */
#include "Services/Scanners/RedshiftScanner.h"

#include "Services/Scanners/ScannerSupport.h"

#include <string>

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> RedshiftScanner::scanClusters() const
{
    return scanPages(client, AWS::OperationRequest::rpc("DescribeClusters"), "Marker",
        inputMember("Marker"), "Clusters", [](const AnswerNode &item, auto &result) {
            const auto identifier = item["ClusterIdentifier"].string();
            if (!identifier)
                return;
            AWSResource cluster;
            // The id comes from the identifier alone, with no ARN tried first: cluster "reports"
            // is "redshift-reports". Changing the prefix changes the id of each Redshift record.
            cluster.id = "redshift-" + *identifier;
            cluster.serviceType = AWSServiceType::redshift;
            cluster.name = *identifier;
            putText(cluster, "nodeType", item["NodeType"]);
            putInteger(cluster, "numberOfNodes", item["NumberOfNodes"]);
            putText(cluster, "clusterStatus", item["ClusterStatus"]);
            putText(cluster, "dbName", item["DBName"]);
            putText(cluster, "masterUsername", item["MasterUsername"]);
            // A cluster without a VPC id keeps an unset parent and is still recorded.
            cluster.parentID = item["VpcId"].string();
            result.push_back(std::move(cluster));
        });
}
