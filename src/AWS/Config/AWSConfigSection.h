#pragma once

#include <map>
#include <string>

// One bracketed section of a shared AWS configuration file, as read from it.
struct AWSConfigSection
{
    enum class Role {
        // A profile: [default] or [profile name] in the config file, any header in the
        // credentials file.
        profile,
        // Any other config-file section ([sso-session name], [services name], …); `name` is
        // the whole header text. The profile list ignores these; credential resolvers look
        // sessions up here.
        other,
    };

    Role role = Role::profile;
    std::string name;
    // Keys lower-cased; a later line with the same key replaces the earlier one.
    std::map<std::string, std::string> values;

    bool operator==(const AWSConfigSection &) const = default;
};
