#pragma once

#include "Models/AWSResource.h"
#include "Models/AWSServiceType.h"
#include "Models/InfrastructureGraph.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the inspector shows of one resource, worked out from the resource and its graph: its
// sections, their rows and their order. The inspector's widget only lays this out.
struct ResourceDetailContent
{
    struct Property
    {
        // The key as a title (formatKey).
        std::string title;
        std::string value;

        bool operator==(const Property &) const = default;
    };

    // A related resource shown as an icon row: its kind's symbol and colour, its name, and a
    // second, dimmed line (the parent's id; the kind's label for the other relations).
    struct RelatedResource
    {
        AWSServiceType serviceType;
        std::string name;
        std::string detail;

        bool operator==(const RelatedResource &) const = default;
    };

    // An associated id, with the resource it names when the graph holds it; otherwise the
    // row is the bare id.
    struct Association
    {
        std::string id;
        std::optional<RelatedResource> resource;

        bool operator==(const Association &) const = default;
    };

    AWSServiceType serviceType = AWSServiceType::vpc;
    std::string id;
    std::string name;
    // By key, in plain string order.
    std::vector<Property> properties;
    // Present only when the graph holds the parent.
    std::optional<RelatedResource> parent;
    // In stored order.
    std::vector<Association> associations;
    // The resources whose parent this one is, by name.
    std::vector<RelatedResource> contains;

    // Without a graph there is no parent, every association is a bare id, and nothing is
    // contained.
    static ResourceDetailContent make(
        const AWSResource &resource, const InfrastructureGraph *graph);

    // The section headers in order: "Resource", then "Properties", "Parent", "Associations"
    // and "Contains (N)", each only when it has rows.
    std::vector<std::string> sectionTitles() const;

    // A property key as a title: the first character upper-cased, a space before every later
    // upper-case letter, all else as it stands (availabilityZone: Availability Zone; ARN:
    // A R N). Characters are user-perceived characters.
    static std::string formatKey(std::string_view key);

    bool operator==(const ResourceDetailContent &) const = default;
};
