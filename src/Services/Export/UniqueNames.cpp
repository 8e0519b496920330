/*
 * Hands out distinct names: after reserve("a2"), claiming "a" three times gives "a", "a3" and
 * "a4".
 */
#include "Services/Export/UniqueNames.h"

void UniqueNames::reserve(const std::string &name)
{
    m_reserved.insert(name);
}

std::string UniqueNames::claim(const std::string &name)
{
    if (m_claimed.insert(name).second)
        return name;
    unsigned long &number = m_nextNumber.try_emplace(name, 2).first->second;
    for (;; ++number) {
        std::string candidate = name + std::to_string(number);
        if (!m_reserved.contains(candidate) && m_claimed.insert(candidate).second) {
            // The reference moves the stored number on, past the one just taken.
            ++number;
            return candidate;
        }
    }
}
