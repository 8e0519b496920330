#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// The REST APIs of API Gateway.
struct APIGatewayScanner
{
    ScanClient client;

    std::vector<AWSResource> scanRestAPIs() const;
};
