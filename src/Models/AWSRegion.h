#pragma once

#include "Models/EnumText.h"

#include <string>
#include <string_view>
#include <unordered_set>

// The regions a project can be bound to, in region-picker order.
enum class AWSRegion {
    usEast1,
    usEast2,
    usWest1,
    usWest2,
    caCentral1,
    caWest1,
    mxCentral1,
    saEast1,
    euWest1,
    euWest2,
    euWest3,
    euCentral1,
    euCentral2,
    euSouth1,
    euSouth2,
    euNorth1,
    afSouth1,
    meSouth1,
    meCentral1,
    ilCentral1,
    apSouth1,
    apSouth2,
    apEast1,
    apEast2,
    apNortheast1,
    apNortheast2,
    apNortheast3,
    apSoutheast1,
    apSoutheast2,
    apSoutheast3,
    apSoutheast4,
    apSoutheast5,
    apSoutheast6,
    apSoutheast7,
};

// The region code, also the region's identity and its stored form.
std::string_view rawValue(AWSRegion region);
std::string_view displayName(AWSRegion region);
// Whether an account must enable the region before use.
bool isOptIn(AWSRegion region);

namespace AWSRegions {
// The codes of the opt-in regions.
const std::unordered_set<std::string> &optInRegions();
} // namespace AWSRegions

template<> std::optional<AWSRegion> fromRawValue<AWSRegion>(std::string_view text);
template<> std::span<const AWSRegion> allCases<AWSRegion>();
