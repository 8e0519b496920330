#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// EMR clusters in every state, terminated ones included.
struct EMRScanner
{
    ScanClient client;

    std::vector<AWSResource> scanClusters() const;
};
