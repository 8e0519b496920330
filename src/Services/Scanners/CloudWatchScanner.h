#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// CloudWatch metric alarms.
struct CloudWatchScanner
{
    ScanClient client;

    std::vector<AWSResource> scanAlarms() const;
};
