#pragma once

// Only test folders that link nimbrel_ui (ViewModels, Views, App) may include this header.
#include "AWS/AWSError.h"
#include "ViewModels/WizardViewModel.h"
#include "support/Gate.h"

#include <exception>
#include <map>
#include <string>
#include <vector>

namespace nimbrel::test {

// The wizard's outside world, scripted: the connection calls, an in-memory keyring and a scan
// whose VPC step returns two VPCs (or fails), every other step nothing. Set the fields before
// the call they script; the object must outlive the models made from services().
struct FakeWizardServices
{
    std::vector<AWSCredentials> connected;
    std::exception_ptr connectFailure;
    std::size_t regionCount = 17;
    int describeCalls = 0;
    std::exception_ptr probeFailure;
    Gate *probeGate = nullptr;
    std::exception_ptr keychainFailure;
    std::map<std::string, AWSCredentials> keychain;
    Gate *scanGate = nullptr;
    // The next this many scans fail at their first step.
    int scanFailures = 0;

    static AWS::AWSError authFailure()
    {
        return AWS::AWSError::serviceError(
            "AuthFailure", "AWS was not able to validate the provided access credentials", 401);
    }

    WizardViewModel::Services services()
    {
        WizardViewModel::Services s;
        s.connect = [this](const AWSCredentials &credentials) {
            connected.push_back(credentials);
            if (connectFailure)
                std::rethrow_exception(connectFailure);
            return ScanClient();
        };
        s.describeRegions = [this](const ScanClient &) {
            ++describeCalls;
            return regionCount;
        };
        s.launchDryRun = [this](const ScanClient &) {
            if (probeGate)
                probeGate->pass();
            if (probeFailure)
                std::rethrow_exception(probeFailure);
        };
        s.saveCredentials = [this](const AWSCredentials &credentials, const std::string &account) {
            if (keychainFailure)
                std::rethrow_exception(keychainFailure);
            keychain[account] = credentials;
        };
        s.removeCredentials = [this](const std::string &account) { keychain.erase(account); };

        s.scanPlan = ScanPlan::standard();
        s.scanPlan.verifyCredentials = [](AWSClientFactory &) {};
        for (auto &step : s.scanPlan.steps) {
            step.run = {};
            if (step.makeClient)
                step.makeClient = [](AWSClientFactory &) { return ScanClient(); };
            step.operations.clear();
        }
        s.scanPlan.steps.front().operations.push_back(
            {[this](const ScanClient &) {
                 if (scanGate)
                     scanGate->pass();
                 if (scanFailures > 0) {
                     --scanFailures;
                     throw authFailure();
                 }
                 return std::vector<AWSResource> {
                     {"vpc-1", AWSServiceType::vpc, "vpc-1", {}, std::nullopt, {}},
                     {"vpc-2", AWSServiceType::vpc, "vpc-2", {}, std::nullopt, {}}};
             },
                {}});
        return s;
    }
};

} // namespace nimbrel::test
