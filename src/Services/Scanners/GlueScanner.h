#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

namespace AWS {
class CancellationFlag;
}

// Glue jobs, crawlers and catalogue databases. The Glue step bounds each call in time, so
// each method takes the flag that abandons its request when the time is up.
struct GlueScanner
{
    ScanClient client;

    std::vector<AWSResource> scanJobs(const AWS::CancellationFlag *cancel = nullptr) const;
    std::vector<AWSResource> scanCrawlers(const AWS::CancellationFlag *cancel = nullptr) const;
    std::vector<AWSResource> scanDatabases(const AWS::CancellationFlag *cancel = nullptr) const;
};
