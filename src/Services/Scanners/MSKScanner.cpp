/*
 * Pages through the MSK cluster listing and turns each named cluster into a record.
 */
#include "Services/Scanners/MSKScanner.h"

#include "AWS/ServiceClient.h"
#include "Models/ResourceProperties.h"
#include "Services/Scanners/ScannerSupport.h"

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> MSKScanner::scanClusters() const
{
    // This service spells its members in lower camel case, and the token has the same name in the
    // answer and in the query. The lookups must keep that spelling to find anything.
    return scanPages(client, AWS::OperationRequest::rest("ListClusters", "GET", "/v1/clusters"),
        "nextToken", queryParameter("nextToken"), "clusterInfoList",
        [](const AnswerNode &item, auto &result) {
            const auto name = item["clusterName"].string();
            if (!name)
                return;
            AWSResource cluster;
            // Without an ARN, a cluster named "events" gets the id "msk-events".
            cluster.id = item["clusterArn"].string().value_or("msk-" + *name);
            cluster.serviceType = AWSServiceType::msk;
            cluster.name = *name;
            putText(cluster, ResourceProperties::state, item["state"]);
            putInteger(cluster, "numberOfBrokerNodes", item["numberOfBrokerNodes"]);
            result.push_back(std::move(cluster));
        });
}
