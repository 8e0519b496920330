#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// CloudFront distributions of the whole account, with the S3 buckets behind their
// origins.
struct CloudFrontScanner
{
    ScanClient client;

    std::vector<AWSResource> scanDistributions() const;
};
