/*
 * Hashes an edge over the three members its equality compares, in a fixed order.
 */
#include "Models/GraphEdge.h"

#include "Models/HashCombine.h"

std::size_t std::hash<GraphEdge>::operator()(const GraphEdge &edge) const noexcept
{
    std::size_t seed = 0;
    hashCombine(seed, edge.sourceID);
    hashCombine(seed, edge.targetID);
    hashCombine(seed, edge.relationship);
    return seed;
}
