#pragma once

#include <string>

// The default region as the screens read it, over the typed user defaults.
class AppDefaults
{
public:
    AppDefaults() = delete;

    // The region a new project starts with: the stored "defaultRegion" when it is one of the
    // region codes, else "us-east-1". Never fails, never writes.
    static std::string defaultRegion();
};
