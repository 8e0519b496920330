/*
 * Keeps the records in a vector in insertion order, with a hash index from each key to its
 * position. Nothing removes an entry, so stored positions stay right.
 */
#include "Models/ResourceMap.h"

void ResourceMap::insert(AWSResource resource)
{
    // Copied out first, because the record itself is moved in the next call.
    std::string key = resource.id;
    insert(std::move(key), std::move(resource));
}

void ResourceMap::insert(std::string key, AWSResource resource)
{
    if (const auto it = m_index.find(key); it != m_index.end()) {
        m_entries[it->second].second = std::move(resource);
        return;
    }
    // The size before appending is the new entry's position, so this line must precede
    // emplace_back.
    m_index.emplace(key, m_entries.size());
    m_entries.emplace_back(std::move(key), std::move(resource));
}

const AWSResource *ResourceMap::find(std::string_view key) const
{
    const auto it = m_index.find(key);
    // Points into the vector: inserting a new key may reallocate it and invalidate the pointer.
    return it == m_index.end() ? nullptr : &m_entries[it->second].second;
}

AWSResource *ResourceMap::find(std::string_view key)
{
    const auto it = m_index.find(key);
    return it == m_index.end() ? nullptr : &m_entries[it->second].second;
}

void ResourceMap::reserve(std::size_t count)
{
    m_entries.reserve(count);
    m_index.reserve(count);
}

bool ResourceMap::operator==(const ResourceMap &other) const
{
    // With equal sizes and unique keys, checking one direction is enough.
    if (size() != other.size())
        return false;
    for (const auto &[key, resource] : m_entries) {
        const AWSResource *theirs = other.find(key);
        if (theirs == nullptr || !(*theirs == resource))
            return false;
    }
    return true;
}
