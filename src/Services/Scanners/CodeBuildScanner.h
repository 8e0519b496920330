#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// CodeBuild projects. Only the listed metadata is kept: a project's environment variables,
// which may hold secrets, are never read.
struct CodeBuildScanner
{
    ScanClient client;

    std::vector<AWSResource> scanProjects() const;
};
