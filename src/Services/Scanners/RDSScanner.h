/*
 * Declares the scan that turns the DB instance listing into records.
 */
#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// The RDS database instances.
struct RDSScanner
{
    ScanClient client;

    std::vector<AWSResource> scanDBInstances() const;
};
