#include "AWS/Credentials/CredentialConfig.h"

namespace AWS {

const CredentialConfig::Values *CredentialConfig::profile(std::string_view name) const
{
    const auto found = profiles.find(name);
    return found == profiles.end() ? nullptr : &found->second;
}

const CredentialConfig::Values *CredentialConfig::ssoSession(std::string_view name) const
{
    const auto found = ssoSessions.find(name);
    return found == ssoSessions.end() ? nullptr : &found->second;
}

const std::string *valueOf(const CredentialConfig::Values &values, std::string_view key)
{
    const auto found = values.find(key);
    return found == values.end() ? nullptr : &found->second;
}

} // namespace AWS
