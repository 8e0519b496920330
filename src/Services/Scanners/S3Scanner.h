#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// The buckets of the account, whatever region each lives in.
struct S3Scanner
{
    ScanClient client;

    std::vector<AWSResource> scanBuckets() const;
};
