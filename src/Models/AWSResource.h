#pragma once

#include "Models/AWSServiceType.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One discovered resource, in the same shape for every kind.
struct AWSResource
{
    // Unique within a graph: an ARN, an AWS id, or a kind prefix plus a name or id.
    std::string id;
    AWSServiceType serviceType = AWSServiceType::vpc;
    std::string name;
    // Kind-specific attributes with fixed keys and text forms, written by the scanners.
    std::map<std::string, std::string> properties;
    // The containing resource, which need not be in the graph.
    std::optional<std::string> parentID;
    // Related resources, in the order the scanner gave them.
    std::vector<std::string> associatedIDs;

    bool operator==(const AWSResource &) const = default;
};

template<> struct std::hash<AWSResource>
{
    std::size_t operator()(const AWSResource &resource) const noexcept;
};
