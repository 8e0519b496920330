#pragma once

#include "Models/EnumText.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// One named profile of the shared AWS configuration files, as the profile picker lists it.
struct AWSProfile
{
    // How the profile obtains credentials; the string value is the label shown.
    enum class Kind {
        sso,
        assumeRole,
        process,
        login,
        webIdentity,
        keys,
        unknown,
    };

    std::string name;
    Kind kind = Kind::unknown;
    // The profile's "region" value, possibly empty; absent when no "region" key exists.
    std::optional<std::string> region;

    bool operator==(const AWSProfile &) const = default;
};

std::string_view rawValue(AWSProfile::Kind kind);

template<> std::optional<AWSProfile::Kind> fromRawValue<AWSProfile::Kind>(std::string_view text);
template<> std::span<const AWSProfile::Kind> allCases<AWSProfile::Kind>();

template<> struct std::hash<AWSProfile>
{
    std::size_t operator()(const AWSProfile &profile) const noexcept;
};
