#pragma once

#include "AWS/Config/AWSConfigProfiles.h"
#include "Services/AWSProfile.h"

#include <set>
#include <string>
#include <vector>

// The named profiles of the user's shared AWS configuration files, for the profile picker and
// for naming a failing profile's kind. Read only; resolves no credentials.
class AWSProfileStore
{
public:
    // The only keys whose values a listing holds; every other key is kept as present-but-empty,
    // so no secret from the files stays in memory.
    static const std::set<std::string, std::less<>> &keptValues();

    // Both files read afresh: "default" first, then by the user's locale ignoring case, equal
    // names in first-seen order. Never fails: what cannot be read is not listed.
    static std::vector<AWSProfile> load();

    // The first of the kind-deciding keys present in a profile's merged keys decides its kind.
    static AWSProfile::Kind kind(const AWSConfigProfiles::Values &values);
};
