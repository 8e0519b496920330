/*
 * Turns a resource graph into rectangles by building blocks, packing them and then connecting
 * them. After one Index is made, each VPC tree and each group of leftover records is laid out with
 * its own corner at (0, 0), and pack() later shifts the finished blocks to their places on the
 * map. Edges come last because they join the final box centres. That order matters: the trees
 * decide which records are left over, and block sizes decide the packing. Helpers refer to a
 * record by its position in the Index, and placedRecords gathers the positions that the trees
 * draw.
 */
#include "Views/Map/LayoutEngine.h"

#include "Models/ResourceProperties.h"
#include "Platform/UnicodeText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_set>

namespace {

// Sizes and steps of the boxes, in map points.
constexpr double cellWidth = 100;
constexpr double cellHeight = 44;
// A step is a cell plus a gap of 12, so 100 + 12 across and 44 + 12 down. The width and height
// sums below add or subtract that 12 as a literal, so a change to the gap has to reach them too.
constexpr double cellStepX = 112;
constexpr double cellStepY = 56;
constexpr double gatewaySize = 48;
constexpr double gatewayStep = 68;
constexpr double blockGap = 48;
constexpr double packMargin = 60;

double right(const QRectF &rect)
{
    return rect.x() + rect.width();
}

double bottom(const QRectF &rect)
{
    return rect.y() + rect.height();
}

// Moves a tree in place; the same result as LayoutNode::offsetBy without copying it.
void translate(LayoutNode &node, double dx, double dy)
{
    // Children hold map coordinates, not offsets from their parent, so the same shift has to reach
    // each level of the tree.
    node.rect.translate(dx, dy);
    for (LayoutNode &child : node.children)
        translate(child, dx, dy);
}

// Fills in the boxes of the ids the table holds, in pre-order.
void collectPreOrder(
    const LayoutNode &node, std::unordered_map<std::string_view, const LayoutNode *> &table)
{
    // A later occurrence of an id (a VPC drawn both as a tree and as a cell) replaces the earlier.
    if (const auto it = table.find(std::string_view(node.id)); it != table.end())
        it->second = &node;
    for (const LayoutNode &child : node.children)
        collectPreOrder(child, table);
}

// The set holds views into the nodes' own id strings, so it is usable only while the trees stay
// alive and are not moved from.
void collectIDs(const LayoutNode &node, std::unordered_set<std::string_view> &ids)
{
    ids.insert(node.id);
    for (const LayoutNode &child : node.children)
        collectIDs(child, ids);
}

LayoutNode cell(const AWSResource &resource, double x, double y)
{
    return LayoutNode {resource.id, resource, QRectF(x, y, cellWidth, cellHeight), {}};
}

} // namespace

// The graph's parent and kind queries, answered from one pass over the resource table instead
// of a scan per query, which made large accounts quadratic. The resource table's own order is
// an accident of insertion, so wherever the order of records would otherwise decide (equal
// names, the gateways of one kind), the records' keys decide instead: the result is the one the
// scanning queries give for a table that iterates in key order.
class LayoutEngine::Index
{
public:
    // Entries keep pointers to the graph's keys and records, so the graph must outlive the index
    // and stay unmodified. Positions follow the table's iteration order, which is why no result
    // may depend on them before a sort that ends on the key.
    explicit Index(const InfrastructureGraph &graph)
    {
        m_entries.reserve(graph.resources.size());
        for (const auto &[key, resource] : graph.resources) {
            const std::size_t at = m_entries.size();
            m_entries.push_back(Entry {&key, &resource, UnicodeText::composed(resource.name)});
            // One mismatch anywhere turns this off for the whole graph and sends layout() down its
            // slower comparison by id.
            m_idsAreKeys = m_idsAreKeys && key == resource.id;
            if (resource.serviceType == AWSServiceType::vpc)
                m_vpcs.push_back(at);
            if (resource.parentID)
                m_byParent[*resource.parentID].push_back(at);
        }
        sortByName(m_vpcs);
    }

    const AWSResource &resource(std::size_t at) const { return *m_entries[at].resource; }
    std::size_t size() const { return m_entries.size(); }
    const std::vector<std::size_t> &vpcs() const { return m_vpcs; }
    // Whether every record is stored under its own id, so that no two records share an id.
    bool idsAreKeys() const { return m_idsAreKeys; }

    // Every record whose parent id is the given id, by name.
    std::vector<std::size_t> children(std::string_view parentID) const
    {
        std::vector<std::size_t> found = direct(parentID);
        sortByName(found);
        return found;
    }

    // The children of the given kind, by name.
    std::vector<std::size_t> children(std::string_view parentID, AWSServiceType kind) const
    {
        std::vector<std::size_t> found = ofKind(direct(parentID), kind);
        sortByName(found);
        return found;
    }

    // The children of the given kind in key order.
    std::vector<std::size_t> unsortedChildren(std::string_view parentID, AWSServiceType kind) const
    {
        std::vector<std::size_t> found = ofKind(direct(parentID), kind);
        std::sort(found.begin(), found.end(),
            [this](std::size_t a, std::size_t b) { return *m_entries[a].key < *m_entries[b].key; });
        return found;
    }

    // By name in plain scalar order (UTF-8 byte order of the composed form), then by key.
    void sortByName(std::vector<std::size_t> &indices) const
    {
        std::sort(indices.begin(), indices.end(),
            [this](std::size_t a, std::size_t b) { return nameLess(a, b); });
    }

    // Names are composed once, when the entry is made, so the many comparisons of a sort don't
    // repeat that work. The key settles equal names, which makes the order complete and lets a
    // plain std::sort give a repeatable result.
    bool nameLess(std::size_t a, std::size_t b) const
    {
        const Entry &lhs = m_entries[a];
        const Entry &rhs = m_entries[b];
        if (const int order = lhs.sortName.compare(rhs.sortName); order != 0)
            return order < 0;
        return *lhs.key < *rhs.key;
    }

private:
    struct Entry
    {
        const std::string *key;
        const AWSResource *resource;
        std::string sortName;
    };

    // Returns a copy, empty for an unknown parent, so that callers can filter and sort it without
    // disturbing the table.
    std::vector<std::size_t> direct(std::string_view parentID) const
    {
        const auto it = m_byParent.find(parentID);
        return it == m_byParent.end() ? std::vector<std::size_t> {} : it->second;
    }

    std::vector<std::size_t> ofKind(std::vector<std::size_t> indices, AWSServiceType kind) const
    {
        std::erase_if(indices, [&](std::size_t at) { return resource(at).serviceType != kind; });
        return indices;
    }

    struct KeyHash
    {
        using is_transparent = void;
        // Together with std::equal_to<>, the transparent hash lets find() take a string_view
        // without building a std::string for each lookup.
        std::size_t operator()(std::string_view key) const noexcept
        {
            return std::hash<std::string_view> {}(key);
        }
    };

    std::vector<Entry> m_entries;
    std::vector<std::size_t> m_vpcs;
    bool m_idsAreKeys = true;
    std::unordered_map<std::string, std::vector<std::size_t>, KeyHash, std::equal_to<>> m_byParent;
};

// Picks a grid somewhat wider than tall. Ten cells give sqrt(16) = 4 columns; one cell would give
// 2 but is held to 1 by the count; from 203 cells on, the cap of 18 applies. The result is at
// least 1 even for a count of zero, so callers can divide by it.
int LayoutEngine::gridColumns(std::size_t count)
{
    if (count < 1)
        return 1;
    const auto columns
        = static_cast<std::size_t>(std::ceil(std::sqrt(1.6 * static_cast<double>(count))));
    return static_cast<int>(std::min({count, columns, std::size_t {18}}));
}

LayoutNode LayoutEngine::layoutSubnet(const AWSResource &subnet, const Index &index, QPointF origin,
    std::vector<std::size_t> &placedRecords) const
{
    const double x = origin.x();
    const double y = origin.y();

    // EC2 instances come first by name, then the members of other kinds by name. Instances "b" and
    // "c" with another resource "a" are therefore placed as b, c, a.
    std::vector<std::size_t> members = index.children(subnet.id, AWSServiceType::ec2);
    for (const std::size_t at : index.children(subnet.id)) {
        if (index.resource(at).serviceType != AWSServiceType::ec2)
            members.push_back(at);
    }

    placedRecords.insert(placedRecords.end(), members.begin(), members.end());
    LayoutNode node {subnet.id, subnet, {}, {}};
    node.children.reserve(members.size());
    const auto cols = static_cast<std::size_t>(gridColumns(members.size()));
    double rightmost = x;
    double lastBottom = y;
    for (std::size_t i = 0; i < members.size(); ++i) {
        // Cells fill row by row: i % cols is the column and i / cols the row. The offsets of 16
        // and 38 leave a side margin and a strip above the first row.
        node.children.push_back(
            cell(index.resource(members[i]), x + 16 + cellStepX * static_cast<double>(i % cols),
                y + 38 + cellStepY * static_cast<double>(i / cols)));
        rightmost = std::max(rightmost, right(node.children.back().rect));
        // The last cell is in the lowest row, so no maximum is needed here, unlike for the right
        // edge, which a short last row would understate.
        lastBottom = bottom(node.children.back().rect);
    }
    // An empty subnet gets a fixed box of 196 by 90. One member gives 100 + 16 + 16 = 132, raised
    // to 180 wide, and 38 + 44 + 20 = 102 high. Ten members in 4 columns and 3 rows give 468 by
    // 214.
    const double width = members.empty() ? 196 : std::max(180.0, rightmost - x + 16);
    const double height = members.empty() ? 90 : std::max(90.0, lastBottom - y + 20);
    node.rect = QRectF(x, y, width, height);
    return node;
}

// Works downwards with a cursor that marks the top of the next band, and sizes the VPC's own box
// only after its children are placed. Just the VPC's direct children and those of its subnets are
// drawn; anything nested deeper is left for the group boxes.
LayoutNode LayoutEngine::layoutVPC(const AWSResource &vpc, const Index &index, QPointF origin,
    std::vector<std::size_t> &placedRecords) const
{
    const double x = origin.x();
    const double y = origin.y();
    const double x0 = x + 40;

    std::vector<std::size_t> publicSubnets;
    std::vector<std::size_t> privateSubnets;
    for (const std::size_t at : index.children(vpc.id, AWSServiceType::subnet))
        (ResourceProperties::isPublicSubnet(index.resource(at)) ? publicSubnets : privateSubnets)
            .push_back(at);

    // Internet gateways stand before NAT gateways in a single row, each kind in key order and not
    // by name.
    std::vector<std::size_t> gateways
        = index.unsortedChildren(vpc.id, AWSServiceType::internetGateway);
    for (const std::size_t at : index.unsortedChildren(vpc.id, AWSServiceType::natGateway))
        gateways.push_back(at);

    // Only the set of positions matters to layout(), not their order. Subnet members are added by
    // layoutSubnet() as each subnet is placed.
    placedRecords.insert(placedRecords.end(), publicSubnets.begin(), publicSubnets.end());
    placedRecords.insert(placedRecords.end(), privateSubnets.begin(), privateSubnets.end());
    placedRecords.insert(placedRecords.end(), gateways.begin(), gateways.end());
    LayoutNode node {vpc.id, vpc, {}, {}};
    double rightmost = x0;
    for (std::size_t k = 0; k < gateways.size(); ++k) {
        node.children.push_back(
            LayoutNode {index.resource(gateways[k]).id, index.resource(gateways[k]),
                QRectF(x0 + gatewayStep * static_cast<double>(k), y + 56, gatewaySize, gatewaySize),
                {}});
        rightmost = std::max(rightmost, right(node.children.back().rect));
    }

    // The first band starts 56 below the top edge. With gateways it moves down by 76, which is
    // their height of 48 plus a gap of 28.
    double cursor = y + 56;
    if (!gateways.empty())
        cursor += 76;

    for (const auto *subnets : {&publicSubnets, &privateSubnets}) {
        // Rows hold up to four subnets. The public and private lists are cut into rows separately,
        // so five public and two private subnets make rows of 4, 1 and 2, never a mixed row.
        for (std::size_t start = 0; start < subnets->size(); start += 4) {
            const std::size_t end = std::min(start + 4, subnets->size());
            double rowX = x0;
            double tallest = 0;
            for (std::size_t i = start; i < end; ++i) {
                node.children.push_back(layoutSubnet(
                    index.resource((*subnets)[i]), index, QPointF(rowX, cursor), placedRecords));
                const QRectF &placed = node.children.back().rect;
                rowX = right(placed) + 24;
                // Subnets in a row can differ in height, so the tallest decides where the next row
                // starts; otherwise a large subnet would overlap the row below.
                tallest = std::max(tallest, placed.height());
                rightmost = std::max(rightmost, right(placed));
            }
            cursor += tallest + 24;
        }
    }

    // Subnets and both gateway kinds are dropped because they already have boxes in the bands
    // above; keeping them would draw them twice.
    std::vector<std::size_t> others = index.children(vpc.id);
    std::erase_if(others, [&](std::size_t at) {
        const AWSServiceType kind = index.resource(at).serviceType;
        return kind == AWSServiceType::subnet || kind == AWSServiceType::internetGateway
            || kind == AWSServiceType::natGateway;
    });
    // By kind label, then by name: a stable sort over the name order.
    std::stable_sort(others.begin(), others.end(), [&](std::size_t a, std::size_t b) {
        return rawValue(index.resource(a).serviceType) < rawValue(index.resource(b).serviceType);
    });

    placedRecords.insert(placedRecords.end(), others.begin(), others.end());
    if (!others.empty()) {
        const std::size_t n = others.size();
        // Counts the columns that fit under the bands above. Since k cells span 112k - 12, adding
        // 12 makes the division exact: a span of 436 gives 448 / 112 = 4. With nothing above, the
        // fit is 0 and gridColumns() decides. The limit of n avoids empty columns and, as n is at
        // least 1 here, the column count is never zero.
        const auto fit = static_cast<std::size_t>((rightmost - x0 + 12) / cellStepX);
        const std::size_t cols
            = std::min(std::max(fit, static_cast<std::size_t>(gridColumns(n))), n);
        for (std::size_t i = 0; i < n; ++i) {
            node.children.push_back(
                cell(index.resource(others[i]), x0 + cellStepX * static_cast<double>(i % cols),
                    cursor + cellStepY * static_cast<double>(i / cols)));
        }
        // Rounds up, so that a part-filled last row counts: 5 cells in 4 columns make 2 rows. The
        // cursor then drops the unused gap under the last row and adds the usual 24 below the
        // band.
        const std::size_t rows = (n + cols - 1) / cols;
        cursor += static_cast<double>(rows) * cellStepY - 12 + 24;
    }

    // Measured afresh from the children because the grid of other resources may reach further
    // right than rightmost, which covers only gateways and subnets.
    double contentRight = x;
    for (const LayoutNode &child : node.children)
        contentRight = std::max(contentRight, right(child.rect));
    // A VPC with no children is 340 by 200. With one empty subnet the right edge is 40 + 196 =
    // 236, so the width is 276 raised to 300; the cursor ends at 56 + 90 + 24 = 170, so the height
    // is 210.
    const double width = node.children.empty() ? 340 : std::max(300.0, contentRight - x + 40);
    const double height = std::max(200.0, cursor + 40 - y);
    node.rect = QRectF(x, y, width, height);
    return node;
}

// Expects at least one resource and keeps the order it is given. The box is placed at (0, 0), as
// pack() requires.
LayoutEngine::Block LayoutEngine::layoutGroup(
    AWSServiceType kind, const std::vector<const AWSResource *> &resources) const
{
    const std::size_t n = resources.size();
    const auto cols = static_cast<std::size_t>(gridColumns(n));
    const std::size_t rows = (n + cols - 1) / cols;

    GroupBlock block;
    block.members.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        block.members.push_back(cell(*resources[i], 16 + cellStepX * static_cast<double>(i % cols),
            34 + cellStepY * static_cast<double>(i / cols)));
    }
    // The sums leave 16 to the right of and below the last cell. Three members in 3 columns and 1
    // row give 356 by 94, where the last cell ends at 340 across and 78 down. Narrow groups are
    // widened to 150.
    block.group = LayoutGroup {kind, static_cast<int>(n),
        QRectF(0, 0, std::max(150.0, cellStepX * static_cast<double>(cols) + 20),
            cellStepY * static_cast<double>(rows) + 38)};
    return block;
}

// Fills rows from left to right in the order given, starting a new row when a block would pass the
// target width. Positions are added to the coordinates a block already has, so each block must
// arrive with its corner at (0, 0), and packing twice would shift it twice.
void LayoutEngine::pack(std::vector<Block> &blocks) const
{
    const auto boxOf = [](const Block &block) -> QRectF {
        if (const auto *vpc = std::get_if<LayoutNode>(&block))
            return vpc->rect;
        return std::get<GroupBlock>(block).group.rect;
    };

    double widest = 0;
    double area = 0;
    for (const Block &block : blocks) {
        const QRectF box = boxOf(block);
        widest = std::max(widest, box.width());
        area += (box.width() + blockGap) * (box.height() + blockGap);
    }
    // The target aims at a map wider than tall, yet never narrower than the widest block. Two
    // blocks of 300 by 200 have a padded area of 2 * 348 * 248 = 172608, so the target is about
    // 525.
    const double target = std::max(widest, std::sqrt(1.6 * area));

    double x = packMargin;
    double y = packMargin;
    double rowHeight = 0;
    for (Block &block : blocks) {
        const QRectF box = boxOf(block);
        // The first block of a row is placed without this test. In the example above, the second
        // block would reach 348 + 300 = 648, beyond 525, so it moves to x = 60 and y = 60 + 200 +
        // 48 = 308.
        if (x > packMargin && x - packMargin + box.width() > target) {
            y += rowHeight + blockGap;
            x = packMargin;
            rowHeight = 0;
        }
        if (auto *vpc = std::get_if<LayoutNode>(&block)) {
            translate(*vpc, x, y);
        } else {
            // The frame and its members are stored side by side, so both have to be shifted to
            // stay aligned.
            auto &group = std::get<GroupBlock>(block);
            group.group.rect.translate(x, y);
            for (LayoutNode &member : group.members)
                member.rect.translate(x, y);
        }
        x += box.width() + blockGap;
        rowHeight = std::max(rowHeight, box.height());
    }
}

// Needs boxes at their final positions, since the centres are copied into the lines. Containment
// is shown by nesting and gets no line, and an edge with an end that has no box is left out.
std::vector<LayoutEdge> LayoutEngine::buildLayoutEdges(
    const std::unordered_map<std::string_view, const LayoutNode *> &endpointBoxes,
    const InfrastructureGraph &graph) const
{
    std::vector<LayoutEdge> edges;
    edges.reserve(graph.edges.size());
    for (const GraphEdge &edge : graph.edges) {
        if (edge.relationship == EdgeRelationship::contains)
            continue;
        const auto source = endpointBoxes.find(edge.sourceID);
        const auto target = endpointBoxes.find(edge.targetID);
        if (source == endpointBoxes.end() || target == endpointBoxes.end() || !source->second
            || !target->second)
            continue;
        const std::string_view relationship = rawValue(edge.relationship);
        std::string id;
        // The extra 2 is for the two hyphens, as in "a-b-" followed by the relationship's raw
        // value.
        id.reserve(edge.sourceID.size() + edge.targetID.size() + relationship.size() + 2);
        id += edge.sourceID;
        id += '-';
        id += edge.targetID;
        id += '-';
        id += relationship;
        edges.push_back(LayoutEdge {std::move(id), source->second->rect.center(),
            target->second->rect.center(), edge.relationship, edge.sourceID, edge.targetID});
    }
    return edges;
}

LayoutEngine::Result LayoutEngine::layout(const InfrastructureGraph &graph) const
{
    const Index index(graph);

    // The records drawn in some VPC tree, by position in the index.
    std::vector<std::size_t> placed(index.vpcs());
    std::vector<LayoutNode> trees;
    trees.reserve(index.vpcs().size());
    for (const std::size_t at : index.vpcs())
        trees.push_back(layoutVPC(index.resource(at), index, QPointF(0, 0), placed));
    // Largest area first. The stable sort leaves VPCs of equal area in the name order that the
    // index gave them.
    std::stable_sort(trees.begin(), trees.end(), [](const LayoutNode &a, const LayoutNode &b) {
        return a.rect.width() * a.rect.height() > b.rect.width() * b.rect.height();
    });

    // Everything no tree draws goes into the group boxes. A record counts as drawn when a record
    // of its id is: where keys differ from ids two records can share one, and ids decide.
    std::vector<bool> inTree(index.size(), false);
    if (index.idsAreKeys()) {
        for (const std::size_t at : placed)
            inTree[at] = true;
    } else {
        // Ids are gathered while the trees are still whole, before they are moved into blocks. If
        // two keys store records with the same id and one is drawn in a tree, both are marked and
        // neither goes into a group.
        std::unordered_set<std::string_view> placedIDs;
        for (const LayoutNode &tree : trees)
            collectIDs(tree, placedIDs);
        for (std::size_t at = 0; at < index.size(); ++at)
            inTree[at] = placedIDs.contains(index.resource(at).id);
    }

    // One bucket per kind, indexed by the enum's numeric value, so those values have to run from 0
    // to below awsServiceTypeCount.
    std::array<std::vector<std::size_t>, awsServiceTypeCount> leftovers;
    for (std::size_t at = 0; at < index.size(); ++at) {
        if (!inTree[at])
            leftovers[static_cast<std::size_t>(index.resource(at).serviceType)].push_back(at);
    }

    std::vector<AWSServiceType> kinds;
    for (const AWSServiceType kind : allCases<AWSServiceType>()) {
        if (!leftovers[static_cast<std::size_t>(kind)].empty())
            kinds.push_back(kind);
    }
    // Kinds with the most leftovers come first, and equal counts are ordered by raw value, so the
    // order of the groups is the same on each run.
    std::sort(kinds.begin(), kinds.end(), [&](AWSServiceType a, AWSServiceType b) {
        const std::size_t countA = leftovers[static_cast<std::size_t>(a)].size();
        const std::size_t countB = leftovers[static_cast<std::size_t>(b)].size();
        if (countA != countB)
            return countA > countB;
        return rawValue(a) < rawValue(b);
    });

    std::vector<Block> blocks;
    blocks.reserve(trees.size() + kinds.size());
    // VPC trees go in ahead of the groups, and because pack() keeps this order, they take the
    // upper rows of the map.
    for (LayoutNode &tree : trees)
        blocks.emplace_back(std::move(tree));
    for (const AWSServiceType kind : kinds) {
        std::vector<std::size_t> &members = leftovers[static_cast<std::size_t>(kind)];
        // The buckets were filled in index order, which follows the table's iteration, so they
        // have to be sorted before cells are assigned.
        index.sortByName(members);
        std::vector<const AWSResource *> resources;
        resources.reserve(members.size());
        for (const std::size_t at : members)
            resources.push_back(&index.resource(at));
        blocks.push_back(layoutGroup(kind, resources));
    }

    pack(blocks);

    Result result;
    std::size_t topLevel = 0;
    for (const Block &block : blocks) {
        const auto *group = std::get_if<GroupBlock>(&block);
        // A tree adds one top-level node, while a group adds one for each member, because its
        // frame goes into a separate list.
        topLevel += group ? group->members.size() : 1;
    }
    result.nodes.reserve(topLevel);
    result.groups.reserve(kinds.size());
    for (Block &block : blocks) {
        if (auto *vpc = std::get_if<LayoutNode>(&block)) {
            result.nodes.push_back(std::move(*vpc));
        } else {
            auto &group = std::get<GroupBlock>(block);
            result.groups.push_back(group.group);
            for (LayoutNode &member : group.members)
                result.nodes.push_back(std::move(member));
        }
    }

    // The box of each id an edge ends at: the last one in pre-order, or none.
    std::unordered_map<std::string_view, const LayoutNode *> table;
    // Seeding the table with the ids that edges use keeps it small: boxes without a line are never
    // entered. An id still null after the walk has no box.
    table.reserve(2 * graph.edges.size());
    for (const GraphEdge &edge : graph.edges) {
        if (edge.relationship != EdgeRelationship::contains) {
            table.try_emplace(edge.sourceID, nullptr);
            table.try_emplace(edge.targetID, nullptr);
        }
    }
    // The table points into result.nodes, so this must follow the last push_back; growing the
    // vector later could leave those pointers dangling. The edges copy what they need, so no
    // pointer outlives this function.
    for (const LayoutNode &node : result.nodes)
        collectPreOrder(node, table);
    result.edges = buildLayoutEdges(table, graph);
    return result;
}

std::optional<QRectF> LayoutEngine::Result::contentBounds() const
{
    std::optional<QRectF> bounds;
    // The first box becomes the bounds and later ones extend it. For a non-empty layout the top
    // left corner is (60, 60), where pack() puts its first block.
    const auto add = [&](const QRectF &rect) { bounds = bounds ? bounds->united(rect) : rect; };
    for (const LayoutNode &node : nodes)
        add(node.rect);
    for (const LayoutGroup &group : groups)
        add(group.rect);
    return bounds;
}
