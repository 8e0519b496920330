#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// ECR repositories of the account's registry in the region.
struct ECRScanner
{
    ScanClient client;

    std::vector<AWSResource> scanRepositories() const;
};
