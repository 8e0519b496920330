/*
 * Declares the scan that lists state machines through the client it holds.
 */
#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <string>
#include <vector>

// Step Functions state machines.
struct StepFunctionsScanner
{
    ScanClient client;

    std::vector<AWSResource> scanStateMachines() const;
};
