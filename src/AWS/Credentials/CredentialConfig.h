#pragma once

#include <map>
#include <string>
#include <string_view>

namespace AWS {

// Everything the credential resolvers read from the shared configuration files: every key of
// every profile (credentials file over config file) and the [sso-session name] sections.
struct CredentialConfig
{
    using Values = std::map<std::string, std::string, std::less<>>;

    std::map<std::string, Values, std::less<>> profiles;
    std::map<std::string, Values, std::less<>> ssoSessions;

    // Both files read afresh from where AWS_CONFIG_FILE and AWS_SHARED_CREDENTIALS_FILE (or the
    // home folder) say they are. A missing file holds nothing; a file that exists but cannot be
    // read or parsed throws CredentialResolutionError naming it.
    static CredentialConfig load();

    const Values *profile(std::string_view name) const;
    const Values *ssoSession(std::string_view name) const;
};

// The value of `key`, or null when the key is absent.
const std::string *valueOf(const CredentialConfig::Values &values, std::string_view key);

} // namespace AWS
