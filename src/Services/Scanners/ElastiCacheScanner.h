/*
 * Lists cache clusters through the held client and returns their records.
 */
#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// The ElastiCache cache clusters.
struct ElastiCacheScanner
{
    ScanClient client;

    std::vector<AWSResource> scanClusters() const;
};
