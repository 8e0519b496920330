#pragma once

#include "Models/UserFacingError.h"
#include "Services/AWSProfile.h"

#include <optional>
#include <string>

// Credentials could not be obtained from a named profile. The description tells the user what
// to do, by the profile's kind.
class AWSProfileError : public UserFacingError
{
public:
    // `kind` is absent when no listed profile has that exact name; `underlying` is the
    // resolver's own error text.
    static AWSProfileError resolutionFailed(const std::string &profile,
        std::optional<AWSProfile::Kind> kind, const std::string &underlying);

    static std::string description(const std::string &profile, std::optional<AWSProfile::Kind> kind,
        const std::string &underlying);

    const std::string &profile() const { return m_profile; }
    std::optional<AWSProfile::Kind> kind() const { return m_kind; }
    const std::string &underlying() const { return m_underlying; }

private:
    AWSProfileError(
        std::string profile, std::optional<AWSProfile::Kind> kind, std::string underlying);

    std::string m_profile;
    std::optional<AWSProfile::Kind> m_kind;
    std::string m_underlying;
};
