/*
 * Loads the merged profiles with only the region values kept, derives each kind from the keys that
 * are present, and sorts the result for display.
 */
#include "Services/AWSProfileStore.h"

#include "AWS/Config/AWSSharedConfig.h"
#include "Platform/UnicodeText.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

struct KindRule
{
    std::string_view key;
    AWSProfile::Kind kind;
};

// Checked in this order: a profile that names both a session and a role is an SSO profile.
constexpr std::array kindRules {
    KindRule {"sso_session", AWSProfile::Kind::sso},
    KindRule {"sso_start_url", AWSProfile::Kind::sso},
    KindRule {"web_identity_token_file", AWSProfile::Kind::webIdentity},
    KindRule {"role_arn", AWSProfile::Kind::assumeRole},
    KindRule {"credential_process", AWSProfile::Kind::process},
    KindRule {"login_session", AWSProfile::Kind::login},
    KindRule {"aws_access_key_id", AWSProfile::Kind::keys},
};

// Two entries named "default" give false both ways, which sorting requires of equal elements. The
// match is exact, so "Default" is sorted like any other name.
bool listedBefore(const AWSProfile &lhs, const AWSProfile &rhs)
{
    const bool lhsDefault = lhs.name == "default";
    const bool rhsDefault = rhs.name == "default";
    if (lhsDefault || rhsDefault)
        return lhsDefault && !rhsDefault;
    return UnicodeText::localizedCaseInsensitiveCompare(lhs.name, rhs.name) < 0;
}

} // namespace

const std::set<std::string, std::less<>> &AWSProfileStore::keptValues()
{
    static const std::set<std::string, std::less<>> kept {"region"};
    return kept;
}

// Tests only whether a key is present, because the listing blanks the values of the deciding keys.
// A profile with both role_arn and aws_access_key_id is assumeRole, since that rule comes earlier.
AWSProfile::Kind AWSProfileStore::kind(const AWSConfigProfiles::Values &values)
{
    for (const KindRule &rule : kindRules) {
        if (values.contains(std::string(rule.key)))
            return rule.kind;
    }
    return AWSProfile::Kind::unknown;
}

std::vector<AWSProfile> AWSProfileStore::load()
{
    const AWSConfigProfiles merged
        = AWSSharedConfig::loadProfiles(AWSSharedConfig::ValueFilter::only(keptValues()));

    std::vector<AWSProfile> profiles;
    profiles.reserve(merged.names().size());
    for (const std::string &name : merged.names()) {
        // Relies on merged holding values for each name that it lists itself.
        const AWSConfigProfiles::Values &values = *merged.values(name);
        AWSProfile profile {name, kind(values), std::nullopt};
        // A region key without a value gives an empty string; without the key, region stays
        // absent.
        if (const auto region = values.find("region"); region != values.end())
            profile.region = region->second;
        profiles.push_back(std::move(profile));
    }
    std::stable_sort(profiles.begin(), profiles.end(), listedBefore);
    return profiles;
}
