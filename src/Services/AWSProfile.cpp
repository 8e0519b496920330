/*
 * Converts profile kinds to their labels and back through one table, and hashes profiles over the
 * same three fields that equality compares.
 */
#include "Services/AWSProfile.h"

#include "Models/EnumTable.h"
#include "Models/HashCombine.h"

namespace {

struct Row
{
    AWSProfile::Kind value;
    std::string_view rawValue;
};

constexpr std::array rows {
    Row {AWSProfile::Kind::sso, "IAM Identity Center (SSO)"},
    Row {AWSProfile::Kind::assumeRole, "AssumeRole"},
    Row {AWSProfile::Kind::process, "credential_process"},
    Row {AWSProfile::Kind::login, "Console login"},
    Row {AWSProfile::Kind::webIdentity, "Web identity"},
    Row {AWSProfile::Kind::keys, "Access keys"},
    Row {AWSProfile::Kind::unknown, "Profile"},
};
// rawValue() uses the enumerator's number as the row index (sso is 0, unknown is 6), so a row out
// of order would give a wrong label. This stops the build instead.
static_assert(EnumTable::rowsInDeclarationOrder(rows));

constexpr auto cases = EnumTable::casesOf(rows);

} // namespace

std::string_view rawValue(AWSProfile::Kind kind)
{
    return rows[static_cast<std::size_t>(kind)].rawValue;
}

template<> std::optional<AWSProfile::Kind> fromRawValue<AWSProfile::Kind>(std::string_view text)
{
    return EnumTable::find(rows, text);
}

template<> std::span<const AWSProfile::Kind> allCases<AWSProfile::Kind>()
{
    return cases;
}

std::size_t std::hash<AWSProfile>::operator()(const AWSProfile &profile) const noexcept
{
    std::size_t seed = 0;
    hashCombine(seed, profile.name);
    hashCombine(seed, static_cast<int>(profile.kind));
    // An absent region and an empty one compare unequal, so the presence flag goes into the hash
    // to tell them apart.
    hashCombine(seed, profile.region.has_value());
    if (profile.region)
        hashCombine(seed, *profile.region);
    return seed;
}
