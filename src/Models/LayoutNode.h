#pragma once

#include "Models/AWSResource.h"

#include <QRectF>

#include <string>
#include <vector>

// The box of one resource on the map, in layout points (top-left origin, y down).
// Children are held by value: copying a node copies its whole subtree.
struct LayoutNode
{
    std::string id;
    AWSResource resource;
    QRectF rect;
    // The boxes drawn inside this one, in drawing order.
    std::vector<LayoutNode> children;

    // This node, then each child's own flattened list: depth first, parents first.
    std::vector<LayoutNode> flattened() const;
    // A copy moved by (dx, dy), children included.
    LayoutNode offsetBy(double dx, double dy) const;

    bool operator==(const LayoutNode &) const = default;
};
