#pragma once

#include "Models/AWSServiceType.h"
#include "Models/LayoutEdge.h"
#include "Models/LayoutGroup.h"
#include "Models/LayoutNode.h"
#include "Views/Map/LayoutEngine.h"

#include <QRect>
#include <QSizeF>

#include <optional>
#include <span>
#include <string>
#include <string_view>

class QPainter;
class QRectF;

// Draws one frame of the map in map coordinates: VPC boxes, kind group boxes, subnet boxes,
// edges with arrowheads, then the resource nodes. Kinds other than the highlighted one are
// faded; the selected node glows. Made per frame over the map screen's layout lists, which it
// only reads; it keeps nothing between frames.
class MapCanvasRenderer
{
public:
    std::span<const LayoutNode> nodes;
    std::span<const LayoutEdge> edges;
    std::span<const LayoutGroup> groups;
    std::optional<AWSServiceType> highlightedServiceType;
    std::optional<std::string> selectedResourceID;
    // The pixels of the device whose drawing must come out right; what lies outside them may
    // be drawn or left out. Absent: all the painter's visible area.
    std::optional<QRect> requiredPixels;

    // A renderer over a layout's nodes, edges and groups; the layout must outlive it.
    static MapCanvasRenderer forLayout(const LayoutEngine::Result &layout);

    // The painter already carries the viewport's transform (translate by the offset, then
    // scale). Parts of the map outside the painter's visible area are skipped; the picture is
    // the same as drawing everything.
    void render(QPainter &context, QSizeF size) const;

    // The text shown for a name in a box of the given width: at most n user-perceived
    // characters, n = (width − inset) / 4.95 (at least 3), the last one "…" when it is cut.
    static std::string truncatedName(std::string_view text, double boxWidth, double inset);

private:
    struct Frame;

    static std::string_view shortServiceName(AWSServiceType type);

    double emphasis(AWSServiceType type) const;
    void drawVPCContainer(QPainter &context, const Frame &frame, const LayoutNode &node) const;
    void drawGroupContainer(QPainter &context, const Frame &frame, const LayoutGroup &group) const;
    void drawSubnetContainer(QPainter &context, const Frame &frame, const LayoutNode &node) const;
    void drawEdge(QPainter &context, const Frame &frame, const LayoutEdge &edge) const;
    void drawResourceNode(QPainter &context, const Frame &frame, const LayoutNode &node) const;
    void drawResourceNodes(QPainter &context, const Frame &frame, const LayoutNode &node) const;
};
