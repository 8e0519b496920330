#pragma once

#include "Models/AWSResource.h"
#include "Models/AWSServiceType.h"
#include "Models/InfrastructureGraph.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The records an export writes, kind by kind. Within a kind they come by name in plain string
// order (capitals first); equal names are ordered by id, so a graph gives the same file however
// its records were inserted.
class ExportedResources
{
public:
    ExportedResources(const InfrastructureGraph &graph, std::span<const AWSServiceType> kinds);

    // The records of one of the exported kinds, in writing order; empty for any other kind.
    std::span<const AWSResource *const> of(AWSServiceType kind) const;

    // The record stored under `id` when it is of `kind` and that kind is exported: the one a
    // reference to `id` may name in the file.
    const AWSResource *block(const std::optional<std::string> &id, AWSServiceType kind) const;

private:
    const InfrastructureGraph &m_graph;
    std::array<bool, awsServiceTypeCount> m_exported {};
    std::array<std::vector<const AWSResource *>, awsServiceTypeCount> m_byKind;
};
