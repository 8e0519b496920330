/*
 * Folds sections into one key map per profile, key by key, so a region from the first file
 * survives when the second sets only other keys.
 */
#include "AWS/Config/AWSConfigProfiles.h"

#include "Platform/UnicodeText.h"

void AWSConfigProfiles::absorb(const std::vector<AWSConfigSection> &sections)
{
    for (const AWSConfigSection &section : sections) {
        if (section.role != AWSConfigSection::Role::profile)
            continue;
        auto found = m_values.find(section.name);
        if (found == m_values.end()) {
            m_names.push_back(section.name);
            found = m_values.emplace(section.name, Values {}).first;
        }
        for (const auto &[key, value] : section.values)
            found->second[key] = value;
    }
}

const AWSConfigProfiles::Values *AWSConfigProfiles::values(std::string_view name) const
{
    // The parser stores names in composed form, so the name asked for must be composed too.
    const auto found = m_values.find(UnicodeText::composed(name));
    return found == m_values.end() ? nullptr : &found->second;
}
