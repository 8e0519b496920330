/*
 * Defines an edge as a value whose equality and hash let a set spot duplicates.
 */
#pragma once

#include "Models/EdgeRelationship.h"

#include <cstddef>
#include <functional>
#include <string>

// A directed, typed edge between two resource ids.
struct GraphEdge
{
    std::string sourceID;
    std::string targetID;
    EdgeRelationship relationship = EdgeRelationship::contains;

    // Direction counts: swapping two different ids gives an unequal edge.
    bool operator==(const GraphEdge &) const = default;
};

template<> struct std::hash<GraphEdge>
{
    std::size_t operator()(const GraphEdge &edge) const noexcept;
};
