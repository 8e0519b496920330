#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// The load balancers of Elastic Load Balancing version 2 and their target groups.
struct ELBScanner
{
    ScanClient client;

    std::vector<AWSResource> scanLoadBalancers() const;
    std::vector<AWSResource> scanTargetGroups() const;
};
