#pragma once

#include "AWS/Credentials/CredentialConfig.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace AWS {

// Where the first credentials of a profile chain come from.
struct StaticKeysSource
{
    std::string accessKeyID;
    std::string secretAccessKey;
    std::optional<std::string> sessionToken;
    std::optional<std::string> accountID;
    bool operator==(const StaticKeysSource &) const = default;
};

// credential_source: "Environment", "Ec2InstanceMetadata" or "EcsContainer" (checked when
// resolved, so that the chain itself can be inspected).
struct NamedCredentialSource
{
    std::string name;
    bool operator==(const NamedCredentialSource &) const = default;
};

struct WebIdentitySource
{
    std::string roleArn;
    std::string tokenFile;
    std::optional<std::string> sessionName;
    bool operator==(const WebIdentitySource &) const = default;
};

struct SsoSource
{
    // The [sso-session] section's name; absent for a profile that carries sso_start_url itself.
    std::optional<std::string> sessionName;
    std::string startURL;
    std::string region;
    // Both absent for a profile that only sets up a token, which yields no AWS credentials.
    std::optional<std::string> accountID;
    std::optional<std::string> roleName;
    bool operator==(const SsoSource &) const = default;
};

struct ProcessSource
{
    std::string command;
    // aws_account_id of the profile, used when the process names no account.
    std::optional<std::string> accountID;
    bool operator==(const ProcessSource &) const = default;
};

struct LoginSource
{
    std::string loginSession;
    // The profile's region, which picks the sign-in endpoint for a refresh.
    std::optional<std::string> region;
    bool operator==(const LoginSource &) const = default;
};

using BaseCredentialSource = std::variant<StaticKeysSource, NamedCredentialSource,
    WebIdentitySource, SsoSource, ProcessSource, LoginSource>;

// One role to assume with the credentials obtained so far.
struct AssumeRoleStep
{
    std::string profileName;
    std::string roleArn;
    std::optional<std::string> externalID;
    std::optional<std::string> sessionName;
    std::optional<int> durationSeconds;
    std::optional<std::string> mfaSerial;
    bool operator==(const AssumeRoleStep &) const = default;
};

// How a named profile's credentials are obtained: a base source, then the roles to assume in
// order (the selected profile's role last).
struct ProfileChain
{
    std::string baseProfile;
    BaseCredentialSource base;
    std::vector<AssumeRoleStep> roles;
};

// Longest chain of profiles followed (the selected one included); each one a role to assume.
constexpr std::size_t maxChainLength = 32;

// Follows role_arn / source_profile from the selected profile to a profile that holds credentials
// of its own. Throws CredentialResolutionError for a missing profile, a loop, a chain longer
// than maxChainLength or an incomplete profile.
ProfileChain buildProfileChain(const CredentialConfig &config, std::string_view profileName);

} // namespace AWS
