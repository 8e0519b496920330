#pragma once

#include "Models/LayoutEdge.h"
#include "Models/LayoutGroup.h"
#include "Models/LayoutNode.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <span>
#include <string>

// The map in its on-screen layout as a one-page vector PDF on a white page: the title, the VPC
// boxes, the group boxes, the subnet boxes, the edges and one tile per resource with its icon
// and short name. The page is the drawing plus margins of 40 points left and right and 60 at
// top and bottom, drawn 1:1; a map whose page would be longer than 14,400 points on a side (what
// viewers accept) is scaled down to fit. Reads only its fields and the icon files, so it may run
// on any thread while the layout it looks at stays unchanged.
struct PDFExporter
{
    // The top-level nodes: the VPC trees, then the members of the groups.
    std::span<const LayoutNode> nodes;
    std::span<const LayoutEdge> edges;
    std::span<const LayoutGroup> groups;
    // The project's name, drawn at the top and kept as the document's title.
    std::string title;

    static constexpr double maximumPageSide = 14400;

    // The PDF's bytes; nothing when there is no node or no PDF can be drawn.
    std::optional<QByteArray> exportDocument() const;

    // The rectangle the page shows, in map points: every node's box and the margins; nothing
    // when there is no node.
    std::optional<QRectF> pageRect() const;
    // The page's size in points: the page rectangle, scaled down to the longest side allowed.
    static QSizeF pageSize(const QRectF &pageRect);

private:
    class Drawing;
};
