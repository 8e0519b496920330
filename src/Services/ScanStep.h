#pragma once

#include "Models/AWSResource.h"
#include "Models/AWSServiceType.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class AWSClientFactory;
namespace AWS {
class ServiceClient;
}

// The client one step's scanners are built around; the seven network steps share one.
using ScanClient = std::shared_ptr<AWS::ServiceClient>;

// What a failed step means for the scan.
enum class ScanStepGroup {
    fatal, // the scan ends with the error
    counted, // the step's kind gets a count entry (0 when nothing was merged), then go on
    cannotFail, // the step absorbs its own failures (Glue)
    quiet, // go on as if the step had ended well
};

// What a step that runs itself may do to the scan under way.
class ScanStepContext
{
public:
    virtual ~ScanStepContext() = default;
    virtual void setCurrentStep(const std::string &text) = 0;
    virtual void addResources(const std::vector<AWSResource> &resources) = 0;
};

// The ready-to-show text of a caught error.
std::string errorText(const std::exception_ptr &error);

// What one scan method found: its records and, when listed items were left out because the
// request that describes each of them failed, a sentence that says how many and why.
struct ScanOutput
{
    std::vector<AWSResource> resources;
    std::optional<std::string> leftOut;

    ScanOutput() = default;
    // Most methods find records and leave nothing out.
    ScanOutput(std::vector<AWSResource> found) // NOLINT(google-explicit-constructor)
        : resources(std::move(found))
    { }
};

// One scan method of a step's scanner: called once, or once for each record that the step's
// previous operation returned (the services of each cluster, the rules of each bus).
struct ScanOperation
{
    std::function<ScanOutput(const ScanClient &)> scan;
    std::function<std::vector<AWSResource>(const ScanClient &, const AWSResource &)> scanEach;
};

// One row of the scan's fixed table.
struct ScanStep
{
    // Shown while the step runs; empty for a step that sets its own texts.
    std::string text;
    // Empty: the step uses the client of the step before it.
    std::function<ScanClient(AWSClientFactory &)> makeClient;
    std::vector<ScanOperation> operations;
    // A step that drives itself instead of the client and operations above (Glue).
    std::function<void(AWSClientFactory &, ScanStepContext &)> run;
    double progress = 0;
    ScanStepGroup group = ScanStepGroup::quiet;
    // Whether a failed step still moves the progress on to its value.
    bool setsProgressOnFailure = true;
    // The kind whose count a failed step of the counted group writes.
    std::optional<AWSServiceType> countedKind;
};
