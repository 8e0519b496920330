#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// Athena workgroups.
struct AthenaScanner
{
    ScanClient client;

    std::vector<AWSResource> scanWorkGroups() const;
};
