#pragma once

#include "Services/ScanStep.h"

#include <functional>

// The Glue step of a scan. Glue calls can hang for a long time in some accounts, so each of
// its three listings is raced against a time limit; a listing that fails or runs out of time
// is reported as one "[Glue]" line on standard output and skipped, and the step never fails
// the scan. `makeGlueClient` is asked once; if it throws, nothing of Glue is listed.
void scanGlue(const std::function<ScanClient()> &makeGlueClient, ScanStepContext &context,
    double timeLimitSeconds = 45.0);
