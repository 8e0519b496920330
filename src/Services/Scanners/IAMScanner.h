#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// IAM roles of the whole account, without the roles that AWS services own.
struct IAMScanner
{
    ScanClient client;

    std::vector<AWSResource> scanRoles() const;
};
