#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// Route 53 hosted zones of the whole account.
struct Route53Scanner
{
    ScanClient client;

    std::vector<AWSResource> scanHostedZones() const;
};
