/*
 * Pages through DescribeCacheClusters by Marker, in request and answer alike, and turns each
 * identified cache cluster into one record.
 */
#include "Services/Scanners/ElastiCacheScanner.h"

#include "Models/ResourceProperties.h"
#include "Services/Scanners/ScannerSupport.h"

#include <string>

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> ElastiCacheScanner::scanClusters() const
{
    return scanPages(client, AWS::OperationRequest::rpc("DescribeCacheClusters"), "Marker",
        inputMember("Marker"), "CacheClusters", [](const AnswerNode &item, auto &result) {
            const auto identifier = item["CacheClusterId"].string();
            // Without an identifier there is neither a name nor a base for the fallback id, so the
            // item is skipped.
            if (!identifier)
                return;
            AWSResource cluster;
            // The ARN is preferred; a cluster called sessions without one gets the id
            // elasticache-sessions.
            cluster.id = item["ARN"].string().value_or("elasticache-" + *identifier);
            cluster.serviceType = AWSServiceType::elastiCache;
            cluster.name = *identifier;
            putText(cluster, ResourceProperties::engine, item["Engine"]);
            putText(cluster, "engineVersion", item["EngineVersion"]);
            putText(cluster, "cacheNodeType", item["CacheNodeType"]);
            putInteger(cluster, "numCacheNodes", item["NumCacheNodes"]);
            putText(cluster, "cacheClusterStatus", item["CacheClusterStatus"]);
            result.push_back(std::move(cluster));
        });
}
