#pragma once

#include "Models/EdgeRelationship.h"

#include <QPointF>

#include <string>

// One drawn line between the centres of two resource boxes. Containment is never drawn as
// a line; it shows as nesting.
struct LayoutEdge
{
    // Source id, "-", target id, "-", relationship.
    std::string id;
    QPointF fromPoint;
    QPointF toPoint;
    EdgeRelationship relationship = EdgeRelationship::associates;
    std::string sourceID;
    std::string targetID;

    bool operator==(const LayoutEdge &) const = default;
};
