#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <string>
#include <vector>

// SQS queues, each with its attributes; a queue whose attributes cannot be read is kept.
struct SQSScanner
{
    ScanClient client;

    std::vector<AWSResource> scanQueues() const;
};
