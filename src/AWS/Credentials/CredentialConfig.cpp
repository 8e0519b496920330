#include "AWS/Credentials/CredentialConfig.h"

#include "AWS/Config/AWSSharedConfig.h"
#include "AWS/Credentials/CredentialResolutionError.h"
#include "Platform/UnicodeText.h"

namespace AWS {

CredentialConfig CredentialConfig::load()
{
    using namespace AWSSharedConfig;
    std::vector<AWSConfigSection> configSections;
    AWSConfigProfiles merged;
    try {
        configSections = parseFile(configFilePath(), FileKind::config, ValueFilter::all());
        merged.absorb(configSections);
        merged.absorb(parseFile(credentialsFilePath(), FileKind::credentials, ValueFilter::all()));
    } catch (const ReadError &error) {
        // Resolving from what was left would pick other keys, or none, without saying why.
        throw CredentialResolutionError(error.what());
    }

    CredentialConfig config;
    for (const std::string &name : merged.names()) {
        const AWSConfigProfiles::Values &values = *merged.values(name);
        config.profiles[name] = Values(values.begin(), values.end());
    }
    // [sso-session name] sections live in the config file only; a later one adds to and
    // overrides an earlier one of the same name, as profiles do.
    constexpr std::string_view prefix = "sso-session ";
    for (const AWSConfigSection &section : configSections) {
        if (section.role != AWSConfigSection::Role::other || !section.name.starts_with(prefix))
            continue;
        const std::string name = UnicodeText::trimmed(section.name.substr(prefix.size()));
        if (name.empty())
            continue;
        for (const auto &[key, value] : section.values)
            config.ssoSessions[name][key] = value;
    }
    return config;
}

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
