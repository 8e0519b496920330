#pragma once

#include "Models/InfrastructureGraph.h"
#include "Models/LayoutEdge.h"
#include "Models/LayoutGroup.h"
#include "Models/LayoutNode.h"

#include <QPointF>

#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

// Places the boxes of the map: one tree per VPC (gateway row, public then private subnet rows
// with their members, a grid of the VPC's other resources), one framed grid per resource kind
// for everything no VPC holds, and one line per non-containment edge. Pure: the result depends
// on the graph alone, and not on the order in which the graph's records were inserted.
class LayoutEngine
{
public:
    struct Result
    {
        // The VPC trees, then the member boxes of each group, group after group.
        std::vector<LayoutNode> nodes;
        // In the order of the graph's edges.
        std::vector<LayoutEdge> edges;
        // In placement order.
        std::vector<LayoutGroup> groups;

        // What the map fits into its canvas: the union of the top-level boxes, then the kind
        // boxes, in order (children lie inside their parents). Absent when nothing was laid out.
        std::optional<QRectF> contentBounds() const;

        bool operator==(const Result &) const = default;
    };

    Result layout(const InfrastructureGraph &graph) const;

private:
    class Index;

    struct GroupBlock
    {
        LayoutGroup group;
        std::vector<LayoutNode> members;
    };
    // The unit that packing places: a whole VPC tree, or a group box with its members.
    using Block = std::variant<LayoutNode, GroupBlock>;

    static int gridColumns(std::size_t count);
    // Each appends to placedRecords the index positions of the records it places inside the box.
    LayoutNode layoutVPC(const AWSResource &vpc, const Index &index, QPointF origin,
        std::vector<std::size_t> &placedRecords) const;
    LayoutNode layoutSubnet(const AWSResource &subnet, const Index &index, QPointF origin,
        std::vector<std::size_t> &placedRecords) const;
    Block layoutGroup(AWSServiceType kind, const std::vector<const AWSResource *> &resources) const;
    void pack(std::vector<Block> &blocks) const;
    // endpointBoxes holds each edge end's box, or null where no box has its id.
    std::vector<LayoutEdge> buildLayoutEdges(
        const std::unordered_map<std::string_view, const LayoutNode *> &endpointBoxes,
        const InfrastructureGraph &graph) const;
};
