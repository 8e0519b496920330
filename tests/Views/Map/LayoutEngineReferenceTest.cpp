// The layout engine answers the graph's parent and kind queries from an index. This checks it
// against the layout computed straight from the graph's own scanning queries, on random graphs
// full of awkward cases (equal names, missing and odd parents, VPCs inside VPCs), inserted in
// key order so that the scans' table order and the engine's key order agree.

#include "Views/Map/LayoutEngine.h"

#include "Platform/UnicodeText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

using Kind = AWSServiceType;

// Picks the column count for a grid of n cells, at least 1 so that callers can divide by it. Four
// cells give sqrt(6.4) ≈ 2.53, so 3 columns. The minimum with n matters for a single cell, where
// the root rounds up to 2; the limit of 18 is reached at 181 cells.
int columns(std::size_t n)
{
    if (n < 1)
        return 1;
    const auto c = static_cast<std::size_t>(std::ceil(std::sqrt(1.6 * static_cast<double>(n))));
    return static_cast<int>(std::min({n, c, std::size_t {18}}));
}

LayoutNode cellAt(const AWSResource &r, double x, double y)
{
    // The grids step 112 across and 56 down, which leaves 12 between cells of this size.
    return LayoutNode {r.id, r, QRectF(x, y, 100, 44), {}};
}

// Instances come first, then the other children, each in its query's order. EC2 is skipped in the
// second loop because the instances are already in the list.
LayoutNode referenceSubnet(const InfrastructureGraph &g, const AWSResource &s, double x, double y)
{
    std::vector<AWSResource> members = g.instances(s.id);
    for (const AWSResource &child : g.children(s.id)) {
        if (child.serviceType != Kind::ec2)
            members.push_back(child);
    }
    LayoutNode node {s.id, s, {}, {}};
    const auto cols = static_cast<std::size_t>(columns(members.size()));
    double maxRight = 0;
    double lastBottom = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        node.children.push_back(cellAt(members[i], x + 16 + 112.0 * static_cast<double>(i % cols),
            y + 38 + 56.0 * static_cast<double>(i / cols)));
        // The last row may be shorter than the first, so the right edge needs a maximum; the last
        // cell is in the lowest row, so its bottom is enough.
        maxRight = std::max(maxRight, node.children.back().rect.right());
        lastBottom = node.children.back().rect.bottom();
    }
    // An empty subnet is 196 wide, but one with a single cell is max(180, 16 + 100 + 16) = 180
    // wide and max(90, 38 + 44 + 20) = 102 high.
    node.rect = members.empty()
        ? QRectF(x, y, 196, 90)
        : QRectF(x, y, std::max(180.0, maxRight - x + 16), std::max(90.0, lastBottom - y + 20));
    return node;
}

// Stacks gateways, public subnets, private subnets and the remaining children from top to bottom;
// cursor is the y where the next band starts. The tree is built at the origin and referenceLayout
// moves it when packing.
LayoutNode referenceVPC(const InfrastructureGraph &g, const AWSResource &v)
{
    const double x0 = 40;
    std::vector<AWSResource> pub;
    std::vector<AWSResource> priv;
    for (const AWSResource &s : g.subnets(v.id)) {
        // Only the exact value "true" makes a subnet public; a missing key or "True" makes it
        // private.
        const auto it = s.properties.find("mapPublicIpOnLaunch");
        (it != s.properties.end() && it->second == "true" ? pub : priv).push_back(s);
    }
    std::vector<AWSResource> gateways = g.internetGateways(v.id);
    for (const AWSResource &n : g.natGateways(v.id))
        gateways.push_back(n);

    LayoutNode node {v.id, v, {}, {}};
    for (std::size_t k = 0; k < gateways.size(); ++k)
        node.children.push_back(
            LayoutNode {gateways[k].id, gateways[k], QRectF(x0 + 68.0 * k, 56, 48, 48), {}});
    // The gateway row ends at 56 + 48 = 104, so 132 leaves 28 below it.
    double cursor = gateways.empty() ? 56 : 132;
    // Each list starts a new row, so private subnets do not fill up a short public row.
    for (const auto *list : {&pub, &priv}) {
        for (std::size_t start = 0; start < list->size(); start += 4) {
            double x = x0;
            double tallest = 0;
            for (std::size_t i = start; i < std::min(start + 4, list->size()); ++i) {
                node.children.push_back(referenceSubnet(g, (*list)[i], x, cursor));
                x = node.children.back().rect.right() + 24;
                tallest = std::max(tallest, node.children.back().rect.height());
            }
            cursor += tallest + 24;
        }
    }
    std::vector<AWSResource> others;
    for (const AWSResource &c : g.children(v.id)) {
        // A VPC whose parent is this one passes the filter and becomes a plain cell here, in
        // addition to its own tree.
        if (c.serviceType != Kind::subnet && c.serviceType != Kind::internetGateway
            && c.serviceType != Kind::natGateway)
            others.push_back(c);
    }
    std::stable_sort(others.begin(), others.end(), [](const AWSResource &a, const AWSResource &b) {
        return rawValue(a.serviceType) < rawValue(b.serviceType);
    });
    if (!others.empty()) {
        double right = x0;
        for (const LayoutNode &c : node.children)
            right = std::max(right, c.rect.right());
        // Counts the columns that fit under what is already placed; the 12 makes up for the gap
        // that the last column does not need. With right = 504 this is 476 / 112, so 4 columns,
        // where the count of four cells alone would give 3.
        const auto fit = static_cast<std::size_t>((right - x0 + 12) / 112);
        const std::size_t cols = std::min(
            std::max(fit, static_cast<std::size_t>(columns(others.size()))), others.size());
        for (std::size_t i = 0; i < others.size(); ++i)
            node.children.push_back(cellAt(others[i], x0 + 112.0 * static_cast<double>(i % cols),
                cursor + 56.0 * static_cast<double>(i / cols)));
        // The last row has no gap below it, hence −12, and 24 separates the bands. One row moves
        // the cursor from 384 to 452.
        cursor += std::ceil(static_cast<double>(others.size()) / static_cast<double>(cols)) * 56
            - 12 + 24;
    }
    double maxRight = 0;
    for (const LayoutNode &c : node.children)
        maxRight = std::max(maxRight, c.rect.right());
    node.rect = QRectF(0, 0, node.children.empty() ? 340 : std::max(300.0, maxRight + 40),
        std::max(200.0, cursor + 40));
    return node;
}

LayoutEngine::Result referenceLayout(const InfrastructureGraph &g)
{
    std::vector<LayoutNode> trees;
    for (const AWSResource &v : g.vpcs())
        trees.push_back(referenceVPC(g, v));
    // Largest area first. The sort must be stable so that equal areas keep the order of g.vpcs().
    std::stable_sort(trees.begin(), trees.end(), [](const LayoutNode &a, const LayoutNode &b) {
        return a.rect.width() * a.rect.height() > b.rect.width() * b.rect.height();
    });
    // Holds ids, not records, so a record that shares its id with a drawn node gets no cell in a
    // group either.
    std::set<std::string> placed;
    for (const LayoutNode &t : trees) {
        for (const LayoutNode &n : t.flattened())
            placed.insert(n.id);
    }
    std::map<Kind, std::vector<AWSResource>> leftovers;
    for (const auto &[key, r] : g.resources) {
        if (!placed.contains(r.id))
            leftovers[r.serviceType].push_back(r);
    }
    std::vector<Kind> kinds;
    for (const auto &[kind, list] : leftovers)
        kinds.push_back(kind);
    // Kinds with more records come first; the label breaks ties, so the order is total and a plain
    // sort is enough.
    std::sort(kinds.begin(), kinds.end(), [&](Kind a, Kind b) {
        if (leftovers[a].size() != leftovers[b].size())
            return leftovers[a].size() > leftovers[b].size();
        return rawValue(a) < rawValue(b);
    });

    // Holds either a VPC tree or a group with its cells. Both are laid out from the origin, so
    // packing only has to offset them.
    struct Block
    {
        std::optional<LayoutNode> vpc;
        LayoutGroup group;
        std::vector<LayoutNode> members;
        QRectF box() const { return vpc ? vpc->rect : group.rect; }
    };
    std::vector<Block> blocks;
    for (LayoutNode &t : trees)
        blocks.push_back(Block {std::move(t), {}, {}});
    for (const Kind kind : kinds) {
        std::vector<AWSResource> list = leftovers[kind];
        // Equal names keep the order of g.resources, so this order depends on how the graph was
        // filled.
        std::stable_sort(list.begin(), list.end(), [](const AWSResource &a, const AWSResource &b) {
            return UnicodeText::scalarLess(a.name, b.name);
        });
        Block b;
        const auto cols = static_cast<std::size_t>(columns(list.size()));
        const std::size_t rows = (list.size() + cols - 1) / cols;
        for (std::size_t i = 0; i < list.size(); ++i)
            b.members.push_back(cellAt(list[i], 16 + 112.0 * static_cast<double>(i % cols),
                34 + 56.0 * static_cast<double>(i / cols)));
        b.group = LayoutGroup {kind, static_cast<int>(list.size()),
            QRectF(0, 0, std::max(150.0, 112.0 * cols + 20), 56.0 * rows + 38)};
        blocks.push_back(std::move(b));
    }

    double widest = 0;
    double sum = 0;
    for (const Block &b : blocks) {
        widest = std::max(widest, b.box().width());
        sum += (b.box().width() + 48) * (b.box().height() + 48);
    }
    // The target is never below the widest block, so every block fits in a row of its own.
    const double target = std::max(widest, std::sqrt(1.6 * sum));
    double x = 60;
    double y = 60;
    double rowHeight = 0;
    LayoutEngine::Result result;
    for (Block &b : blocks) {
        const QRectF box = b.box();
        // x already includes the gap after the previous block. With a target of about 832, a VPC
        // 544 wide leaves 592 used, and 592 + 356 is too much, so the next block wraps.
        if (x > 60 && x - 60 + box.width() > target) {
            y += rowHeight + 48;
            x = 60;
            rowHeight = 0;
        }
        if (b.vpc) {
            result.nodes.push_back(b.vpc->offsetBy(x, y));
        } else {
            result.groups.push_back(
                LayoutGroup {b.group.serviceType, b.group.count, box.translated(x, y)});
            for (const LayoutNode &m : b.members)
                result.nodes.push_back(m.offsetBy(x, y));
        }
        x += box.width() + 48;
        rowHeight = std::max(rowHeight, box.height());
    }

    // Filled after packing, so edges get final positions. When an id is drawn twice, the later
    // node overwrites the earlier one.
    std::unordered_map<std::string, QRectF> table;
    for (const LayoutNode &top : result.nodes) {
        for (const LayoutNode &n : top.flattened())
            table[n.id] = n.rect;
    }
    for (const GraphEdge &e : g.edges) {
        if (e.relationship == EdgeRelationship::contains || !table.contains(e.sourceID)
            || !table.contains(e.targetID))
            continue;
        result.edges.push_back(
            LayoutEdge {e.sourceID + "-" + e.targetID + "-" + std::string(rawValue(e.relationship)),
                table[e.sourceID].center(), table[e.targetID].center(), e.relationship, e.sourceID,
                e.targetID});
    }
    return result;
}

// Repeated entries in the kind and name lists make those values more likely. The result depends on
// the order of the calls to random, so adding or moving one changes every later graph.
InfrastructureGraph randomGraph(std::mt19937 &random, int count)
{
    const Kind kinds[] = {Kind::vpc, Kind::vpc, Kind::subnet, Kind::subnet, Kind::subnet, Kind::ec2,
        Kind::ec2, Kind::ec2, Kind::internetGateway, Kind::natGateway, Kind::securityGroup,
        Kind::routeTable, Kind::rds, Kind::s3, Kind::lambda, Kind::iamRole};
    const char *names[] = {"a", "b", "B", "web", "web", "db", "Zed", "", "\u00e9", "e\u0301x"};
    std::vector<AWSResource> records;
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
        AWSResource r;
        r.id = "r-" + std::to_string(random() % 100000);
        r.serviceType = kinds[random() % std::size(kinds)];
        r.name = names[random() % std::size(names)];
        if (r.serviceType == Kind::subnet && random() % 3 != 0)
            r.properties["mapPublicIpOnLaunch"] = random() % 2 ? "true" : "True";
        // 0 to 6 picks an earlier record, 7 a parent that does not exist, and 8 or 9 leaves the
        // record without one.
        const unsigned parentChoice = random() % 10;
        if (!ids.empty() && parentChoice < 7)
            r.parentID = ids[random() % ids.size()];
        else if (parentChoice == 7)
            r.parentID = "missing";
        ids.push_back(r.id);
        records.push_back(std::move(r));
    }
    // Parents are picked among earlier records; some of them name later ones too.
    for (AWSResource &r : records) {
        // This draws from all ids, so a record can become its own parent or part of a cycle.
        if (random() % 8 == 0)
            r.parentID = ids[random() % ids.size()];
    }
    std::sort(records.begin(), records.end(),
        [](const AWSResource &a, const AWSResource &b) { return a.id < b.id; });
    InfrastructureGraph graph;
    for (const AWSResource &r : records)
        graph.resources.insert(r);
    for (int e = 0; e < count / 2; ++e) {
        const auto relationship = static_cast<EdgeRelationship>(random() % 5);
        graph.edges.push_back({ids[random() % ids.size()],
            random() % 10 ? ids[random() % ids.size()] : "gone", relationship});
    }
    return graph;
}

TEST(LayoutEngineReference, MatchesTheLayoutFromScanningQueries)
{
    // One generator runs through all rounds, from 20 to 410 records, so a failing round can be
    // repeated only by running the ones before it.
    std::mt19937 random(9);
    for (int round = 0; round < 40; ++round) {
        const InfrastructureGraph graph = randomGraph(random, 20 + round * 10);
        ASSERT_EQ(LayoutEngine().layout(graph), referenceLayout(graph)) << "round " << round;
    }
}

} // namespace
