/*
 * Nothing is cached here: both answers are read from the stored defaults at each call, and the
 * caller supplies the current time.
 */
#include "Views/AppDefaults.h"

#include "Platform/Defaults.h"

namespace {

constexpr double secondsPerDay = 86400;

} // namespace

std::string AppDefaults::defaultRegion()
{
    return std::string(rawValue(Defaults::defaultRegion()));
}

bool AppDefaults::launchUpdateCheckDue(double nowSeconds, bool applicationHasVersion)
{
    return applicationHasVersion && Defaults::checkForUpdates()
        && nowSeconds - Defaults::updateCheckedAt().value_or(0) > secondsPerDay;
}
