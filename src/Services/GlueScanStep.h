#pragma once

#include "Services/ScanStep.h"

#include <functional>
#include <string_view>

// How long one Glue listing may run, in seconds, by the listing's name ("scanDatabases",
// "scanCrawlers", "scanJobs").
using GlueTimeLimit = std::function<double(std::string_view listing)>;

inline constexpr double glueListingSeconds = 45.0;

// The Glue step of a scan. Glue calls can hang for a long time in some accounts, so each of
// its three listings is raced against a time limit of its own (45 s each unless `timeLimit`
// says otherwise); a listing that fails or runs out of time is reported as one "[Glue]" line
// on standard output and skipped, and the step never fails the scan. `makeGlueClient` is
// asked once; if it throws, nothing of Glue is listed.
void scanGlue(
    const std::function<ScanClient()> &makeGlueClient, ScanStepContext &context,
    const GlueTimeLimit &timeLimit = [](std::string_view) { return glueListingSeconds; });
