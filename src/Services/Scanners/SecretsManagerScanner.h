#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// Secrets Manager secrets, from the listing alone: no secret value is ever asked for.
struct SecretsManagerScanner
{
    ScanClient client;

    std::vector<AWSResource> scanSecrets() const;
};
