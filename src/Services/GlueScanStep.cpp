/*
 * Runs the Glue listings one after another on the calling thread, each under its own time limit,
 * and merges what they return into the scan through the context. One client serves all the
 * listings. Failures end here as printed lines: a failed client ends the step, a failed listing
 * only itself.
 */
#include "Services/GlueScanStep.h"

#include "AWS/CancellationFlag.h"
#include "Platform/Diagnostics.h"
#include "Services/Scanners/GlueScanner.h"
#include "Services/WithTimeout.h"

#include <exception>
#include <stop_token>
#include <string>
#include <vector>

namespace {

struct GlueListing
{
    const char *stepText;
    const char *methodName;
    std::vector<AWSResource> (GlueScanner::*method)(const AWS::CancellationFlag *) const;
};

// Databases first, so the crawlers' associations find them when the edges are built.
constexpr GlueListing listings[] = {
    {"Scanning Glue databases...", "scanDatabases", &GlueScanner::scanDatabases},
    {"Scanning Glue crawlers...", "scanCrawlers", &GlueScanner::scanCrawlers},
    {"Scanning Glue jobs...", "scanJobs", &GlueScanner::scanJobs},
};

} // namespace

void scanGlue(const std::function<ScanClient()> &makeGlueClient, ScanStepContext &context,
    const GlueTimeLimit &timeLimit)
{
    context.setCurrentStep("Scanning Glue resources...");
    ScanClient client;
    try {
        client = makeGlueClient();
    } catch (...) {
        Diagnostics::printLine("[Glue] client init failed \u2014 skipping Glue: "
            + errorText(std::current_exception()));
        return;
    }

    const GlueScanner scanner {client};
    for (const GlueListing &listing : listings) {
        context.setCurrentStep(listing.stepText);
        try {
            const auto resources = withTimeout<std::vector<AWSResource>>(
                timeLimit(listing.methodName), [&scanner, &listing](std::stop_token stop) {
                    // The time-out aborts the request in flight rather than leaving it running.
                    AWS::CancellationFlag cancel;
                    // Declared after the flag, so it is destroyed first; its destructor waits for
                    // a running callback, which therefore can't touch a dead flag.
                    const std::stop_callback onStop(stop, [&cancel] { cancel.cancel(); });
                    return (scanner.*listing.method)(&cancel);
                });
            // Reached only when the listing returned whole, so one that throws or times out adds
            // nothing, while earlier listings' resources stay.
            context.addResources(resources);
        } catch (...) {
            Diagnostics::printLine(std::string("[Glue] ") + listing.methodName
                + " failed: " + errorText(std::current_exception()));
        }
    }
}
