/*
 * Declares the scan that turns the Redshift cluster listing into records.
 */
#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// The Redshift clusters.
struct RedshiftScanner
{
    ScanClient client;

    std::vector<AWSResource> scanClusters() const;
};
