/*
 * Passes the typed region default on as a plain string.
 */
#include "Platform/AppDefaults.h"

#include "Platform/Defaults.h"

std::string AppDefaults::defaultRegion()
{
    return std::string(rawValue(Defaults::defaultRegion()));
}
