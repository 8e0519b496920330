/*
 * Declares the scan that turns the MSK cluster listing into inventory records.
 */
#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <string>
#include <vector>

// Managed Kafka (MSK) clusters.
struct MSKScanner
{
    ScanClient client;

    std::vector<AWSResource> scanClusters() const;
};
