#pragma once

#include "Models/AWSResource.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The graph's resources by id. Iteration follows insertion order, so every walk over a
// graph (edge building, unsorted queries, grouping by kind) is deterministic and repeatable;
// replacing the record under an existing key keeps that key's place.
class ResourceMap
{
public:
    using value_type = std::pair<std::string, AWSResource>;
    using const_iterator = std::vector<value_type>::const_iterator;

    // Stores the record under its own id.
    void insert(AWSResource resource);
    // Stores the record under the given key, which a stored document may choose freely.
    void insert(std::string key, AWSResource resource);

    const AWSResource *find(std::string_view key) const;
    AWSResource *find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void reserve(std::size_t count);

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

    // Map equality: the same keys holding equal records, whatever the insertion order.
    bool operator==(const ResourceMap &other) const;

private:
    struct KeyHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept
        {
            return std::hash<std::string_view> {}(key);
        }
    };

    std::vector<value_type> m_entries;
    std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> m_index;
};
