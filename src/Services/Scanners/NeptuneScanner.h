#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// The Neptune clusters (the listing also holds the other engines' clusters).
struct NeptuneScanner
{
    ScanClient client;

    std::vector<AWSResource> scanClusters() const;
};
