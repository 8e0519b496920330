#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <string>
#include <vector>

// ECS clusters and the services that run in them.
struct ECSScanner
{
    ScanClient client;

    // Every page of ListClusters, each described with one DescribeClusters.
    std::vector<AWSResource> scanClusters() const;
    // The services of one cluster, parented to `clusterArn` exactly as passed.
    std::vector<AWSResource> scanServices(const std::string &clusterArn) const;
};
