#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

// Names of one namespace of a file (a template's logical ids, a configuration's labels of one
// resource type). Each record keeps the name its own text gives unless an earlier record took
// it; a later record with the same name gets "name2", "name3" … skipping any name that some
// record has of its own, so that numbering never takes another record's name.
class UniqueNames
{
public:
    // Notes a name that a record's own text gives, before any name is claimed.
    void reserve(const std::string &name);
    // The name to write for a record whose own text gives `name`.
    std::string claim(const std::string &name);

private:
    std::unordered_set<std::string> m_reserved;
    std::unordered_set<std::string> m_claimed;
    // Where the search for a free number resumes, per name, so many equal names stay linear.
    std::unordered_map<std::string, unsigned long> m_nextNumber;
};
