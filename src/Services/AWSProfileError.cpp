/*
 * Builds the message for a profile that gave no credentials: the profile's name, advice chosen by
 * its kind, then the resolver's own text.
 */
#include "Services/AWSProfileError.h"

#include <utility>

namespace {

std::string quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

// An absent kind and Kind::unknown are different cases: the first means the name was not found,
// the second that the profile is listed but its keys did not reveal a kind, which gets the general
// advice at the end.
std::string hint(const std::string &profile, std::optional<AWSProfile::Kind> kind)
{
    if (!kind)
        return "No profile named " + quoted(profile)
            + " was found in ~/.aws/config or ~/.aws/credentials.";
    switch (*kind) {
    case AWSProfile::Kind::sso:
        return "Your IAM Identity Center (SSO) session is missing or expired. Run `aws sso login "
               "--profile "
            + profile + "` in a terminal, then try again.";
    case AWSProfile::Kind::login:
        return "Your console login session is missing or expired. Run `aws login --profile "
            + profile + "` in a terminal, then try again.";
    case AWSProfile::Kind::assumeRole:
        return "AssumeRole failed. Check that the profile's source credentials are valid and "
               "allowed to assume the role (`role_arn`).";
    case AWSProfile::Kind::process:
        return "The profile's `credential_process` command failed. Run it in a terminal to see "
               "why.";
    case AWSProfile::Kind::webIdentity:
    case AWSProfile::Kind::keys:
    case AWSProfile::Kind::unknown:
        break;
    }
    return "Check the profile in ~/.aws/config or ~/.aws/credentials.";
}

} // namespace

// The base class is initialized before the members, so description() reads profile and underlying
// before they are moved from.
AWSProfileError::AWSProfileError(
    std::string profile, std::optional<AWSProfile::Kind> kind, std::string underlying)
    : UserFacingError(description(profile, kind, underlying))
    , m_profile(std::move(profile))
    , m_kind(kind)
    , m_underlying(std::move(underlying))
{ }

AWSProfileError AWSProfileError::resolutionFailed(
    const std::string &profile, std::optional<AWSProfile::Kind> kind, const std::string &underlying)
{
    return AWSProfileError(profile, kind, underlying);
}

// For profile dev of kind login, the text names "dev" in quotes, suggests `aws login --profile
// dev`, and puts the details after a blank line.
std::string AWSProfileError::description(
    const std::string &profile, std::optional<AWSProfile::Kind> kind, const std::string &underlying)
{
    return "Couldn't get AWS credentials from profile " + quoted(profile) + ". "
        + hint(profile, kind) + "\n\nDetails: " + underlying;
}
