#pragma once

#include "AWS/Config/AWSConfigSection.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The profiles of both shared configuration files merged by name. Absorb the config file's
// sections first and the credentials file's second: for one profile and key the later value
// wins, so the credentials file overrides the config file.
class AWSConfigProfiles
{
public:
    using Values = std::map<std::string, std::string>;

    // Takes the profile sections in order; other sections are passed over.
    void absorb(const std::vector<AWSConfigSection> &sections);

    // Every profile name in first-seen order.
    const std::vector<std::string> &names() const { return m_names; }
    // The merged keys of one profile, or null when no section named it. Canonically equal
    // spellings of the name find the same profile.
    const Values *values(std::string_view name) const;

private:
    std::vector<std::string> m_names;
    std::map<std::string, Values, std::less<>> m_values;
};
