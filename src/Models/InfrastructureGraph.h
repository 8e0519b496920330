#pragma once

#include "Models/AWSResource.h"
#include "Models/EdgeRelationship.h"
#include "Models/GraphEdge.h"
#include "Models/ResourceMap.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The result of a scan: every resource by id, and the typed edges between them.
struct InfrastructureGraph
{
    using GraphEdge = ::GraphEdge;
    using EdgeRelationship = ::EdgeRelationship;

    ResourceMap resources;
    // In the order the edges were added.
    std::vector<GraphEdge> edges;

    // An edge from each parent in the graph to its child (`contains`); adds no duplicates.
    void buildContainmentEdges();
    // An edge from each record to every present id it lists (`associates`); adds no duplicates.
    void buildAssociationEdges();

    // Queries look only at kinds and parent ids, never at the edges, and return copies.
    // Sorted ones come out by name in plain string order (stable over map order).
    std::vector<AWSResource> vpcs() const;
    std::vector<AWSResource> subnets(std::string_view vpcID) const;
    std::vector<AWSResource> children(std::string_view resourceID) const;
    std::vector<AWSResource> instances(std::string_view subnetID) const;
    // These four and loadBalancers come out in map order.
    std::vector<AWSResource> internetGateways(std::string_view vpcID) const;
    std::vector<AWSResource> natGateways(std::string_view vpcID) const;
    std::vector<AWSResource> securityGroups(std::string_view vpcID) const;
    std::vector<AWSResource> routeTables(std::string_view vpcID) const;
    std::vector<AWSResource> loadBalancers(std::string_view vpcID) const;
    // Every record without a parent, VPCs excepted.
    std::vector<AWSResource> globalResources() const;
    // Each kind that has records, with its records in map order.
    std::map<AWSServiceType, std::vector<AWSResource>> resourcesByService() const;

    // The stored form: {"resources": {id: resource…}, "edges": [edge…]}, compact.
    std::string toJSON() const;
    // Strict: any missing member, wrong type or unknown label fails the whole document.
    static std::optional<InfrastructureGraph> fromJSON(std::string_view json);

    bool operator==(const InfrastructureGraph &) const = default;
};
