#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// EKS clusters, each described on its own; a cluster whose description fails is left out.
struct EKSScanner
{
    ScanClient client;

    ScanOutput scanClusters() const;
};
