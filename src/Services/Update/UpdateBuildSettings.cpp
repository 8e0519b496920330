#include "Services/Update/UpdateService.h"

// The settings come from the build (CMake variables of the same names) and are compiled into
// this file alone, so that a build for another signing key recompiles nothing else.
#ifndef NIMBREL_UPDATE_PUBLIC_KEY
#define NIMBREL_UPDATE_PUBLIC_KEY ""
#endif
#ifndef NIMBREL_UPDATE_TEAM
#define NIMBREL_UPDATE_TEAM ""
#endif
#ifndef NIMBREL_UPDATE_HOST
#define NIMBREL_UPDATE_HOST "updates.nimbrel.example"
#endif

UpdateService::Trust UpdateService::makerTrust()
{
    return Trust {NIMBREL_UPDATE_PUBLIC_KEY, NIMBREL_UPDATE_TEAM};
}

std::string UpdateService::updateHost()
{
    return NIMBREL_UPDATE_HOST;
}
