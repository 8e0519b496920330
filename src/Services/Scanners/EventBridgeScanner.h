#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <string>
#include <vector>

// EventBridge event buses and the rules on each bus.
struct EventBridgeScanner
{
    ScanClient client;

    std::vector<AWSResource> scanEventBuses() const;
    // The rules of the bus of that name; each rule's parent is the name as passed.
    std::vector<AWSResource> scanRules(const std::string &eventBusName) const;
};
