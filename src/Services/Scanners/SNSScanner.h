#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <string>
#include <vector>

// SNS topics, each with its attributes; a topic whose attributes cannot be read is kept.
struct SNSScanner
{
    ScanClient client;

    std::vector<AWSResource> scanTopics() const;
};
