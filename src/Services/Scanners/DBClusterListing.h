#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <string>
#include <vector>

// DocumentDB and Neptune answer the same DescribeDBClusters on the RDS endpoint, and its
// listing holds the clusters of every engine; each scanner keeps only its own engine's.
std::vector<AWSResource> scanDBClusters(const ScanClient &client, const std::string &engine,
    AWSServiceType type, const std::string &idPrefix);
