/*
 * Groups the graph's records of the chosen kinds into sorted lists of pointers at construction;
 * of() and block() then only look things up. The graph is held by reference, so it must outlive
 * this object and keep its records in place.
 */
#include "Services/Export/ExportedResources.h"

#include "Platform/UnicodeText.h"

#include <algorithm>
#include <cstddef>

namespace {

std::size_t slot(AWSServiceType kind)
{
    return static_cast<std::size_t>(kind);
}

} // namespace

ExportedResources::ExportedResources(
    const InfrastructureGraph &graph, std::span<const AWSServiceType> kinds)
    : m_graph(graph)
{
    // The flags must be set before the records are walked, because that loop skips kinds that are
    // not flagged.
    for (const AWSServiceType kind : kinds)
        m_exported[slot(kind)] = true;

    struct Keyed
    {
        std::string name;
        const std::string *key;
        const AWSResource *resource;
    };
    std::array<std::vector<Keyed>, awsServiceTypeCount> keyed;
    for (const auto &[key, resource] : graph.resources) {
        if (m_exported[slot(resource.serviceType)])
            keyed[slot(resource.serviceType)].push_back(
                {UnicodeText::composed(resource.name), &key, &resource});
    }
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        auto &list = keyed[i];
        // Composed once per record, so plain byte order is scalar order.
        std::sort(list.begin(), list.end(), [](const Keyed &a, const Keyed &b) {
            // Names are compared in composed form. The key settles equal names, so the order is
            // fixed although std::sort is not stable.
            if (a.name != b.name)
                return a.name < b.name;
            return *a.key < *b.key;
        });
        m_byKind[i].reserve(list.size());
        for (const Keyed &entry : list)
            m_byKind[i].push_back(entry.resource);
    }
}

std::span<const AWSResource *const> ExportedResources::of(AWSServiceType kind) const
{
    return m_byKind[slot(kind)];
}

const AWSResource *ExportedResources::block(
    const std::optional<std::string> &id, AWSServiceType kind) const
{
    if (!id || !m_exported[slot(kind)])
        return nullptr;
    const AWSResource *resource = m_graph.resources.find(*id);
    // An id that belongs to a record of another kind gives nullptr, so a reference cannot name a
    // block of the wrong type.
    return resource != nullptr && resource->serviceType == kind ? resource : nullptr;
}
