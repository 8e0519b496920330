#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// The network skeleton of the region and the machines in it.
struct EC2Scanner
{
    ScanClient client;

    std::vector<AWSResource> scanVPCs() const;
    std::vector<AWSResource> scanSubnets() const;
    std::vector<AWSResource> scanInstances() const;
    std::vector<AWSResource> scanSecurityGroups() const;
    std::vector<AWSResource> scanInternetGateways() const;
    std::vector<AWSResource> scanNATGateways() const;
    std::vector<AWSResource> scanRouteTables() const;
};
