#pragma once

#include "Services/AWSCredentials.h"
#include "Services/ScanStep.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Everything a scan run does against AWS: making the client factory, the credential check
// and the 37 steps. The scanner runs the standard plan; tests hand it a scripted one.
struct ScanPlan
{
    std::function<std::shared_ptr<AWSClientFactory>(const AWSCredentials &)> makeFactory;
    std::function<void(AWSClientFactory &)> verifyCredentials;
    std::vector<ScanStep> steps;

    static ScanPlan standard();
    // The standard plan for temporary keys: its factories sign with the credentials' key pair
    // and this session token (AWSClientFactory::withSessionToken).
    static ScanPlan withSessionToken(std::string sessionToken);
};
