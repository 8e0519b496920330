#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// The DocumentDB clusters (the listing also holds the other engines' clusters).
struct DocDBScanner
{
    ScanClient client;

    std::vector<AWSResource> scanClusters() const;
};
