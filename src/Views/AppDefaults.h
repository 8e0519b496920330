#pragma once

#include <string>

// The preferences as the screens and the launch read them, over the typed user defaults.
class AppDefaults
{
public:
    AppDefaults() = delete;

    // The region a new project starts with: the stored "defaultRegion" when it is one of the
    // region codes, else "us-east-1". Never fails, never writes.
    static std::string defaultRegion();

    // Whether the quiet update check at launch is due at `nowSeconds` (seconds since 1970):
    // automatic checks are on, the application has a version to compare, and more than a day
    // has passed since the last successful check (never checked counts as 1970).
    static bool launchUpdateCheckDue(double nowSeconds, bool applicationHasVersion);
};
