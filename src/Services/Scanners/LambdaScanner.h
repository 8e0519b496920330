#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// The Lambda functions; only their configuration metadata, never their environment.
struct LambdaScanner
{
    ScanClient client;

    std::vector<AWSResource> scanFunctions() const;
};
