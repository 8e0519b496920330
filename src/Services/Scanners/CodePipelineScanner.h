/*
 * Lists pipelines through the held client and returns them as resource records.
 */
#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// CodePipeline pipelines.
struct CodePipelineScanner
{
    ScanClient client;

    std::vector<AWSResource> scanPipelines() const;
};
