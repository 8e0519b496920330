#pragma once

#include <string>

// A step whose failure the scan passed over, kept so that callers can tell the user which
// part of the map is missing and why.
struct SkippedScanStep
{
    std::string stepText;
    std::string errorText;

    bool operator==(const SkippedScanStep &) const = default;
};
