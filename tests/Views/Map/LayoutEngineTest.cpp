/*
 * Checks the layout engine on small hand-built graphs against rectangles, orders and edges worked
 * out by hand. The helpers build records and put them into a graph, layOut runs the engine on it,
 * and rectOf, childIDs and topLevelIDs read the result. Positions in a result are those after
 * packing, where the first block lies at (60, 60). A box at (40, 56) inside the first VPC is
 * therefore expected at (100, 116).
 */
#include "Views/Map/LayoutEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Kind = AWSServiceType;

// Without a parent argument the record stands on its own, which is how the tests make VPCs and
// resources that end in group boxes.
AWSResource resource(std::string id, Kind kind, std::string name,
    std::optional<std::string> parent = std::nullopt,
    std::map<std::string, std::string> properties = {})
{
    return AWSResource {
        std::move(id), kind, std::move(name), std::move(properties), std::move(parent), {}};
}

// Writes only the exact strings "true" and "false". Tests that need another spelling or no key at
// all call resource instead.
AWSResource subnet(std::string id, std::string name, std::string vpc, bool isPublic)
{
    return resource(std::move(id), Kind::subnet, std::move(name), std::move(vpc),
        {{"mapPublicIpOnLaunch", isPublic ? "true" : "false"}});
}

// Records go in one by one in the given order, which is what the insertion-order test varies.
// Edges are taken as they are: none are derived from parents here, so a test that wants
// containment edges must build or list them.
InfrastructureGraph graphOf(
    const std::vector<AWSResource> &resources, std::vector<GraphEdge> edges = {})
{
    InfrastructureGraph graph;
    for (const AWSResource &r : resources)
        graph.resources.insert(r);
    graph.edges = std::move(edges);
    return graph;
}

// Depth-first search that looks at a node before its children. The pointer leads into the given
// tree, so the layout result must outlive it.
const LayoutNode *findIn(const LayoutNode &node, const std::string &id)
{
    if (node.id == id)
        return &node;
    for (const LayoutNode &child : node.children) {
        if (const LayoutNode *found = findIn(child, id))
            return found;
    }
    return nullptr;
}

// The first node with the id, in the pre-order of the result's nodes.
QRectF rectOf(const LayoutEngine::Result &result, const std::string &id)
{
    for (const LayoutNode &node : result.nodes) {
        if (const LayoutNode *found = findIn(node, id))
            return found->rect;
    }
    // Marks the test as failed but lets it go on, since the fatal form cannot be used in a
    // function that returns a value. The null rectangle returned next then usually fails the
    // caller's comparison too.
    ADD_FAILURE() << "no node " << id;
    return {};
}

// Lists direct children only, in stored order, so a comparison checks the drawing order as well as
// the membership.
std::vector<std::string> childIDs(const LayoutNode &node)
{
    std::vector<std::string> ids;
    for (const LayoutNode &child : node.children)
        ids.push_back(child.id);
    return ids;
}

// The cells of group boxes are top-level nodes just like VPC boxes, so both appear here; the group
// boxes themselves are in result.groups.
std::vector<std::string> topLevelIDs(const LayoutEngine::Result &result)
{
    std::vector<std::string> ids;
    for (const LayoutNode &node : result.nodes)
        ids.push_back(node.id);
    return ids;
}

// Uses a new engine for each call, so no state can pass from one layout to the next.
LayoutEngine::Result layOut(const InfrastructureGraph &graph)
{
    return LayoutEngine().layout(graph);
}

// One VPC with both gateway kinds, two public subnets (one of them empty), a private subnet with
// an instance and a function, and four other resources, followed by five records without a parent.
// The insertion-order test starts from the same records, so a change here affects both tests.
std::vector<AWSResource> workedExample()
{
    return {
        resource("vpc-1", Kind::vpc, "prod"),
        resource("igw-1", Kind::internetGateway, "igw", "vpc-1"),
        resource("nat-1", Kind::natGateway, "nat", "vpc-1"),
        subnet("subnet-pa", "pub-a", "vpc-1", true),
        subnet("subnet-pb", "pub-b", "vpc-1", true),
        subnet("subnet-xa", "priv-a", "vpc-1", false),
        resource("i-1", Kind::ec2, "web-1", "subnet-pa"),
        resource("i-2", Kind::ec2, "web-2", "subnet-pa"),
        resource("i-3", Kind::ec2, "db-host", "subnet-xa"),
        resource("fn-x", Kind::lambda, "fn-x", "subnet-xa"),
        resource("sg-1", Kind::securityGroup, "default", "vpc-1"),
        resource("sg-2", Kind::securityGroup, "web", "vpc-1"),
        resource("rtb-1", Kind::routeTable, "main", "vpc-1"),
        resource("db-1", Kind::rds, "orders-db", "vpc-1"),
        resource("s3-a", Kind::s3, "assets"),
        resource("s3-b", Kind::s3, "backups"),
        resource("s3-c", Kind::s3, "logs"),
        resource("sns-1", Kind::sns, "alerts"),
        resource("sqs-1", Kind::sqs, "jobs"),
    };
}

TEST(LayoutEngine, WorkedExampleRectForRect)
{
    InfrastructureGraph graph = graphOf(workedExample());
    // The association is set on the stored record and has to be there before buildAssociationEdges
    // runs, as that call turns it into the one edge expected at the end.
    graph.resources.find("i-1")->associatedIDs = {"sg-2"};
    // Adds the containment edges so that the edge count below proves they are left out of the
    // drawing.
    graph.buildContainmentEdges();
    graph.buildAssociationEdges();
    const auto result = layOut(graph);

    // The VPC tree is laid out at (0, 0) and packed to (60, 60).
    const struct
    {
        // The rectangles follow from each other. subnet-pa holds two cells, so it is 16 + 112 +
        // 100 + 16 = 244 wide, and subnet-pb starts at 40 + 244 + 24 = 308. The private row starts
        // at 132 + 102 + 24 = 258 and the grid of other resources at 258 + 102 + 24 = 384. The VPC
        // ends 40 past subnet-pb's right edge, 504 + 40 = 544.
        const char *id;
        QRectF atOrigin;
    } vpcTree[] = {
        {"vpc-1", {0, 0, 544, 492}},
        {"igw-1", {40, 56, 48, 48}},
        {"nat-1", {108, 56, 48, 48}},
        {"subnet-pa", {40, 132, 244, 102}},
        {"i-1", {56, 170, 100, 44}},
        {"i-2", {168, 170, 100, 44}},
        {"subnet-pb", {308, 132, 196, 90}},
        {"subnet-xa", {40, 258, 244, 102}},
        {"i-3", {56, 296, 100, 44}},
        {"fn-x", {168, 296, 100, 44}},
        {"db-1", {40, 384, 100, 44}},
        {"rtb-1", {152, 384, 100, 44}},
        {"sg-1", {264, 384, 100, 44}},
        {"sg-2", {376, 384, 100, 44}},
    };
    for (const auto &expected : vpcTree)
        EXPECT_EQ(rectOf(result, expected.id), expected.atOrigin.translated(60, 60)) << expected.id;

    ASSERT_FALSE(result.nodes.empty());
    // Gateways come first, then public and private subnets, then the other resources ordered by
    // the label of their kind and not by insertion: the database was added last but is drawn first
    // among them.
    EXPECT_EQ(childIDs(result.nodes[0]),
        (std::vector<std::string> {"igw-1", "nat-1", "subnet-pa", "subnet-pb", "subnet-xa", "db-1",
            "rtb-1", "sg-1", "sg-2"}));
    EXPECT_EQ(topLevelIDs(result),
        (std::vector<std::string> {"vpc-1", "s3-a", "s3-b", "s3-c", "sns-1", "sqs-1"}));

    // Stops here if the number differs, because the next lines index into the groups.
    ASSERT_EQ(result.groups.size(), 3u);
    // The groups do not fit beside the VPC, so they start a new row at 60 + 492 + 48 = 600. Three
    // buckets need 3 × 112 + 20 = 356.
    EXPECT_EQ(result.groups[0], (LayoutGroup {Kind::s3, 3, {60, 600, 356, 94}}));
    // Kinds with one record each are ordered by label. This box starts at 60 + 356 + 48 = 464 and
    // has the minimum width of 150, since 112 + 20 is less.
    EXPECT_EQ(result.groups[1], (LayoutGroup {Kind::sns, 1, {464, 600, 150, 94}}));
    EXPECT_EQ(result.groups[2], (LayoutGroup {Kind::sqs, 1, {662, 600, 150, 94}}));
    // Cells start 16 to the right of and 34 below the corner of their group box, and follow each
    // other every 112.
    EXPECT_EQ(rectOf(result, "s3-a"), QRectF(76, 634, 100, 44));
    EXPECT_EQ(rectOf(result, "s3-b"), QRectF(188, 634, 100, 44));
    EXPECT_EQ(rectOf(result, "s3-c"), QRectF(300, 634, 100, 44));
    EXPECT_EQ(rectOf(result, "sns-1"), QRectF(480, 634, 100, 44));

    // Containment edges are drawn as nesting, never as lines.
    ASSERT_EQ(result.edges.size(), 1u);
    // Edges run from centre to centre in packed coordinates: i-1 lies at (116, 230), and adding
    // half of 100 × 44 gives (166, 252).
    EXPECT_EQ(result.edges[0],
        (LayoutEdge {"i-1-sg-2-associates", {166, 252}, {486, 466}, EdgeRelationship::associates,
            "i-1", "sg-2"}));
}

// Builds the result by hand, without the engine, so that only contentBounds is tested.
TEST(LayoutEngine, ContentBoundsJoinTopLevelBoxesAndGroups)
{
    // With no nodes and no groups there is no rectangle at all, as opposed to an empty one at the
    // origin.
    EXPECT_FALSE(LayoutEngine::Result{}.contentBounds().has_value());

    LayoutEngine::Result result;
    LayoutNode vpc{"vpc", AWSResource{"vpc", AWSServiceType::vpc, "v", {}, {}, {}},
                   QRectF(0, 0, 10, 10), {}};
    // A child reaching outside its parent is not visited: the parent's box is what counts.
    vpc.children.push_back(LayoutNode{"i", AWSResource{"i", AWSServiceType::ec2, "i", {}, {}, {}},
                                      QRectF(50, 50, 10, 10), {}});
    result.nodes.push_back(vpc);
    result.groups.push_back(LayoutGroup{AWSServiceType::s3, 1, QRectF(20, -5, 5, 5)});
    // The union spans x from 0 to 25 and y from −5 to 10. Had the child counted, the right edge
    // would be at 60.
    EXPECT_EQ(result.contentBounds(), QRectF(0, -5, 25, 15));
}

TEST(LayoutEngine, SameResultWhateverTheInsertionOrder)
{
    // Equal names, equal VPC areas and several gateways of one kind: the places where the
    // order of the records would otherwise decide.
    std::vector<AWSResource> records = workedExample();
    // The gateways of vpc-2 have names that sort against their ids (nat-2 is "z", nat-3 is "a"),
    // while those of vpc-3 share one name, so both the name order and the tie-break between equal
    // names are exercised.
    const std::vector<AWSResource> ties = {
        resource("vpc-2", Kind::vpc, "twin"),
        resource("vpc-3", Kind::vpc, "twin"),
        resource("igw-2", Kind::internetGateway, "gw", "vpc-2"),
        resource("igw-3", Kind::internetGateway, "gw", "vpc-2"),
        resource("nat-2", Kind::natGateway, "z", "vpc-2"),
        resource("nat-3", Kind::natGateway, "a", "vpc-2"),
        resource("igw-4", Kind::internetGateway, "gw", "vpc-3"),
        resource("nat-4", Kind::natGateway, "gw", "vpc-3"),
        resource("nat-5", Kind::natGateway, "gw", "vpc-3"),
        resource("igw-5", Kind::internetGateway, "gw", "vpc-3"),
        subnet("subnet-t1", "same", "vpc-2", true),
        subnet("subnet-t2", "same", "vpc-2", true),
        resource("i-t1", Kind::ec2, "twin", "subnet-t1"),
        resource("i-t2", Kind::ec2, "twin", "subnet-t1"),
        resource("sg-t1", Kind::securityGroup, "sg", "vpc-3"),
        resource("sg-t2", Kind::securityGroup, "sg", "vpc-3"),
        resource("s3-t1", Kind::s3, "same"),
        resource("s3-t2", Kind::s3, "same"),
        resource("role-1", Kind::iamRole, "r"),
        resource("role-2", Kind::iamRole, "r"),
    };
    records.insert(records.end(), ties.begin(), ties.end());
    const std::vector<GraphEdge> edges = {
        {"i-t1", "sg-t1", EdgeRelationship::associates},
        {"igw-2", "nat-3", EdgeRelationship::routes},
        {"s3-t2", "role-1", EdgeRelationship::associates},
    };

    const auto reference = layOut(graphOf(records, edges));
    // Makes sure that all three edges are really drawn, so that the comparisons below cover edges
    // too.
    EXPECT_EQ(reference.edges.size(), 3u);
    // A fixed seed gives the same shuffles on each run with the same standard library.
    std::mt19937 random(20261218);
    for (int round = 0; round < 8; ++round) {
        // Only the records are shuffled. The edges stay in place because the result lists them in
        // the graph's order. Each round shuffles the previous order further.
        std::shuffle(records.begin(), records.end(), random);
        EXPECT_EQ(layOut(graphOf(records, edges)), reference) << "round " << round;
    }
}

TEST(LayoutEngine, SmallGraphs)
{
    // An empty graph must give a result equal to a default one, with no nodes, groups or edges.
    EXPECT_EQ(layOut(InfrastructureGraph {}), LayoutEngine::Result {});

    const auto bucket = layOut(graphOf({resource("s3-1", Kind::s3, "b")}));
    ASSERT_EQ(bucket.groups.size(), 1u);
    // A single cell would need 112 + 20 = 132, so the minimum width of 150 applies; the height is
    // 56 + 38.
    EXPECT_EQ(bucket.groups[0], (LayoutGroup {Kind::s3, 1, {60, 60, 150, 94}}));
    ASSERT_EQ(bucket.nodes.size(), 1u);
    EXPECT_EQ(bucket.nodes[0].rect, QRectF(76, 94, 100, 44));

    const auto emptyVpc = layOut(graphOf({resource("vpc-1", Kind::vpc, "v")}));
    ASSERT_EQ(emptyVpc.nodes.size(), 1u);
    // A VPC with nothing in it is 340 wide, more than the minimum of 300 for one that has
    // children.
    EXPECT_EQ(emptyVpc.nodes[0].rect, QRectF(60, 60, 340, 200));
    EXPECT_TRUE(emptyVpc.nodes[0].children.empty());
    EXPECT_TRUE(emptyVpc.groups.empty());

    const auto natOnly = layOut(graphOf(
        {resource("vpc-1", Kind::vpc, "v"), resource("nat-1", Kind::natGateway, "n", "vpc-1")}));
    // One gateway is enough to switch to the minimum of 300: its right edge plus the margin is
    // only 40 + 48 + 40 = 128.
    EXPECT_EQ(rectOf(natOnly, "vpc-1"), QRectF(60, 60, 300, 200));
    EXPECT_EQ(rectOf(natOnly, "nat-1"), QRectF(100, 116, 48, 48));

    const auto oneSubnet
        = layOut(graphOf({resource("vpc-1", Kind::vpc, "v"), subnet("s-1", "s", "vpc-1", false)}));
    // Without gateways the subnet starts at 56, so the height is 56 + 90 + 24 + 40 = 210, just
    // above the minimum of 200. The width would be 236 + 40 = 276 and is raised to 300.
    EXPECT_EQ(rectOf(oneSubnet, "vpc-1"), QRectF(60, 60, 300, 210));
    EXPECT_EQ(rectOf(oneSubnet, "s-1"), QRectF(40, 56, 196, 90).translated(60, 60));
}

// n gateways need 40 + 68 × (n − 1) + 48 + 40. Three give 264, below the minimum of 300; four give
// 332 and five 400. The height stays 200, since 132 + 40 is less.
TEST(LayoutEngine, GatewayRowWidths)
{
    // Up to three gateways fit the minimum width; from four on the row sets it.
    for (const auto &[count, width] :
        std::vector<std::pair<int, double>> {{3, 300}, {4, 332}, {5, 400}}) {
        std::vector<AWSResource> records = {resource("vpc-1", Kind::vpc, "v")};
        for (int k = 0; k < count; ++k)
            records.push_back(resource("nat-" + std::to_string(k), Kind::natGateway, "n", "vpc-1"));
        EXPECT_EQ(rectOf(layOut(graphOf(records)), "vpc-1"), QRectF(60, 60, width, 200)) << count;
    }
}

// The counts sit where the grid changes shape. From 5 to 6 cells the columns go from 3 to 4, from
// 10 to 11 they go from 4 to 5, and from 180 to 181 they go from 17 to 18. 10000 shows the limit:
// still 18 columns, so 556 rows and a height of 556 × 56 + 38 = 31174.
TEST(LayoutEngine, GridColumnsShapeTheGroupBoxes)
{
    // Box width max(150, 112 × cols + 20), height 56 × rows + 38.
    const struct
    {
        int count;
        double width;
        double height;
    } cases[] = {
        {1, 150, 94},
        {2, 244, 94},
        {3, 356, 94},
        {4, 356, 150},
        {5, 356, 150},
        {6, 468, 150},
        {10, 468, 206},
        {11, 580, 206},
        {180, 1924, 654},
        {181, 2036, 654},
        {10000, 2036, 31174},
    };
    for (const auto &c : cases) {
        std::vector<AWSResource> buckets;
        for (int i = 0; i < c.count; ++i)
            buckets.push_back(resource("b-" + std::to_string(i), Kind::s3, "b"));
        const auto result = layOut(graphOf(buckets));
        ASSERT_EQ(result.groups.size(), 1u);
        // Only the size is compared; with a single block the position is the same in each case.
        EXPECT_EQ(result.groups[0].rect.size(), QSizeF(c.width, c.height)) << c.count;
        EXPECT_EQ(result.groups[0].count, c.count);
    }
}

TEST(LayoutEngine, SubnetBoxes)
{
    // Members: instances by name, then the other members by name.
    const struct
    {
        int members;
        // No members give a wider box than one member, 196 against 180, because the empty box has
        // a fixed size. Ten members take 4 columns and 3 rows: 16 + 3 × 112 + 100 + 16 = 468 by 38
        // + 2 × 56 + 44 + 20 = 214.
        QSizeF size;
    } cases[] = {{0, {196, 90}}, {1, {180, 102}}, {2, {244, 102}}, {3, {356, 102}}, {4, {356, 158}},
        {10, {468, 214}}};
    for (const auto &c : cases) {
        std::vector<AWSResource> records
            = {resource("vpc-1", Kind::vpc, "v"), subnet("s-1", "s", "vpc-1", true)};
        for (int i = 0; i < c.members; ++i)
            records.push_back(resource("i-" + std::to_string(i), Kind::ec2, "i", "s-1"));
        EXPECT_EQ(rectOf(layOut(graphOf(records)), "s-1").size(), c.size) << c.members;
    }

    // The function is inserted first and its name sorts before "zeta", yet the instances must come
    // before it. The two instances are inserted against their name order as well, so insertion
    // order alone cannot pass.
    const auto mixed = layOut(graphOf({
        resource("vpc-1", Kind::vpc, "v"),
        subnet("s-1", "s", "vpc-1", true),
        resource("fn-1", Kind::lambda, "a-function", "s-1"),
        resource("i-2", Kind::ec2, "zeta", "s-1"),
        resource("i-1", Kind::ec2, "Zeta", "s-1"),
        resource("db-1", Kind::rds, "b-db", "s-1"),
    }));
    const LayoutNode *box = findIn(mixed.nodes[0], "s-1");
    // Checked before the pointer is used below; a missing subnet ends the test here.
    ASSERT_NE(box, nullptr);
    // Capital letters sort before lower case.
    EXPECT_EQ(childIDs(*box), (std::vector<std::string> {"i-1", "i-2", "fn-1", "db-1"}));
}

TEST(LayoutEngine, SubnetRows)
{
    // Five public subnets: four in the first row, the fifth alone; the private one below.
    std::vector<AWSResource> records = {resource("vpc-1", Kind::vpc, "v")};
    for (int i = 0; i < 5; ++i)
        records.push_back(
            subnet("pub-" + std::to_string(i), "pub-" + std::to_string(i), "vpc-1", true));
    // These names sort before "pub-", so only the split into public and private can put them in
    // the lower row. Their own first letters fix the order within it.
    records.push_back(
        resource("priv-T", Kind::subnet, "a-priv", "vpc-1", {{"mapPublicIpOnLaunch", "True"}}));
    records.push_back(
        resource("priv-1", Kind::subnet, "b-priv", "vpc-1", {{"mapPublicIpOnLaunch", "1"}}));
    records.push_back(resource("priv-m", Kind::subnet, "c-priv", "vpc-1"));
    const auto result = layOut(graphOf(records));

    // An empty subnet is 90 high and rows are 24 apart.
    const double rowStep = 90 + 24;
    // Each empty subnet is 196 wide with a gap of 24, hence the step of 220.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(
            rectOf(result, "pub-" + std::to_string(i)).topLeft(), QPointF(100 + 220 * i, 116));
    // A row takes four subnets, so the fifth goes back to the left edge. The private ones do not
    // continue beside it but start a third row.
    EXPECT_EQ(rectOf(result, "pub-4").topLeft(), QPointF(100, 116 + rowStep));
    // "True", "1" and a missing key all mean private.
    EXPECT_EQ(rectOf(result, "priv-T").topLeft(), QPointF(100, 116 + 2 * rowStep));
    EXPECT_EQ(rectOf(result, "priv-1").topLeft(), QPointF(320, 116 + 2 * rowStep));
    EXPECT_EQ(rectOf(result, "priv-m").topLeft(), QPointF(540, 116 + 2 * rowStep));
    // The fourth subnet ends at 40 + 4 × 220 − 24 = 896 and the margin adds 40, so the VPC is 936
    // wide; three rows make it 56 + 342 + 40 = 438 high.
    EXPECT_EQ(
        rectOf(result, "vpc-1"), QRectF(60, 60, 40 + 4 * 220 - 24 + 40, 56 + 3 * rowStep + 40));
}

// Covers both ways the grid gets its columns: from the count of cells when nothing is above it,
// and from the width of the rows above when that allows more.
TEST(LayoutEngine, OtherResourcesOfAVpc)
{
    // Without gateways or subnets nothing is above the grid: fit = 0, so the columns come from
    // the count alone, and the first row starts 56 below the VPC's top.
    std::vector<AWSResource> records = {resource("vpc-1", Kind::vpc, "v")};
    for (int i = 0; i < 4; ++i)
        records.push_back(resource("sg-" + std::to_string(i), Kind::securityGroup, "sg", "vpc-1"));
    const auto onlyOthers = layOut(graphOf(records));
    EXPECT_EQ(rectOf(onlyOthers, "sg-0"), QRectF(100, 116, 100, 44));
    EXPECT_EQ(rectOf(onlyOthers, "sg-2"), QRectF(324, 116, 100, 44));
    // Four cells make 3 columns, so the fourth wraps to the next row, 56 lower.
    EXPECT_EQ(rectOf(onlyOthers, "sg-3"), QRectF(100, 172, 100, 44));
    // Content right edge 424 − 60 + 40; cursor 56 + 2 × 56 − 12 + 24, plus 40.
    EXPECT_EQ(rectOf(onlyOthers, "vpc-1"), QRectF(60, 60, 404, 220));

    // Wide rows above let the grid use more columns than the count alone asks for.
    records = {resource("vpc-1", Kind::vpc, "v")};
    for (int i = 0; i < 4; ++i)
        records.push_back(subnet("s-" + std::to_string(i), "s" + std::to_string(i), "vpc-1", true));
    for (int i = 0; i < 5; ++i)
        records.push_back(resource("rt-" + std::to_string(i), Kind::routeTable, "rt", "vpc-1"));
    const auto wide = layOut(graphOf(records));
    // The four subnets end at 896, so (896 − 40 + 12) / 112 allows 7 columns, limited to the five
    // cells there are. The count alone would give 3 and move this cell to a second row.
    EXPECT_EQ(rectOf(wide, "rt-4").topLeft(), QPointF(100 + 4 * 112, 116 + 114));
}

// A VPC draws its direct children and the members of its subnets, nothing deeper. A child of an
// instance or of a security group therefore lands in a group box, as do a subnet whose VPC does
// not exist and the instance inside it.
TEST(LayoutEngine, WhatEndsInGroupBoxes)
{
    const auto result = layOut(graphOf({
        subnet("s-orphan", "orphan", "vpc-gone", true),
        resource("i-1", Kind::ec2, "in-orphan", "s-orphan"),
        resource("vpc-1", Kind::vpc, "v"),
        subnet("s-1", "placed", "vpc-1", true),
        resource("i-2", Kind::ec2, "placed", "s-1"),
        resource("vol-of-instance", Kind::sqs, "q", "i-2"),
        resource("b-1", Kind::s3, "with-missing-parent", "nowhere"),
        resource("b-2", Kind::s3, "under-bucket", "b-1"),
        resource("sg-1", Kind::securityGroup, "sg", "vpc-1"),
        resource("rule-1", Kind::eventBridgeRule, "under-cell", "sg-1"),
    }));
    ASSERT_EQ(result.groups.size(), 5u);
    // Two buckets first; then the single members by label: EC2, Event Rule, SQS, Subnet.
    EXPECT_EQ(result.groups[0].serviceType, Kind::s3);
    EXPECT_EQ(result.groups[1].serviceType, Kind::ec2);
    EXPECT_EQ(result.groups[2].serviceType, Kind::eventBridgeRule);
    EXPECT_EQ(result.groups[3].serviceType, Kind::sqs);
    EXPECT_EQ(result.groups[4].serviceType, Kind::subnet);
    // Within a group the cells go by name: b-2 is "under-bucket" and precedes b-1,
    // "with-missing-parent". That b-1 is the parent of b-2 makes no difference.
    EXPECT_EQ(topLevelIDs(result),
        (std::vector<std::string> {
            "vpc-1", "b-2", "b-1", "i-1", "rule-1", "vol-of-instance", "s-orphan"}));
    // The orphaned subnet is an ordinary cell.
    EXPECT_EQ(rectOf(result, "s-orphan").size(), QSizeF(100, 44));
}

// A stored document may file a record under a key other than its id, so two records can share
// an id: a record whose id a VPC tree draws gets no group box of its own.
TEST(LayoutEngine, RecordsUnderOtherKeysAreDrawnByTheirIds)
{
    InfrastructureGraph graph = graphOf({
        resource("vpc-1", Kind::vpc, "v"),
        resource("sg-1", Kind::securityGroup, "sg", "vpc-1"),
    });
    // Stored under its own key but with the id of the security group that the VPC already draws.
    // It has no parent, so by its record alone it would need a group box.
    graph.resources.insert("another-key", resource("sg-1", Kind::securityGroup, "loose sg"));
    graph.resources.insert("bucket-key", resource("b-1", Kind::s3, "bucket"));
    const auto result = layOut(graph);
    // Only the bucket is left over. Its key differs from its id as well, which does not keep it
    // from being drawn, because its id is not placed yet.
    ASSERT_EQ(result.groups.size(), 1u);
    EXPECT_EQ(result.groups[0].serviceType, Kind::s3);
    EXPECT_EQ(topLevelIDs(result), (std::vector<std::string> {"vpc-1", "b-1"}));
    EXPECT_EQ(childIDs(result.nodes[0]), (std::vector<std::string> {"sg-1"}));
}

// The inner VPC gets a box of its own and is also a cell in the outer one. Its security group is
// drawn only in its own box, as a cell shows no contents.
TEST(LayoutEngine, NestedVpcIsLaidOutTwice)
{
    const auto result
        = layOut(graphOf({resource("vpc-outer", Kind::vpc, "outer"),
                             resource("vpc-inner", Kind::vpc, "inner", "vpc-outer"),
                             resource("sg-1", Kind::securityGroup, "sg", "vpc-inner")},
            {{"sg-1", "vpc-inner", EdgeRelationship::associates}}));
    ASSERT_EQ(result.nodes.size(), 2u);
    // The inner VPC counts as placed, so it does not turn up a third time in a group box.
    EXPECT_TRUE(result.groups.empty());
    // Both are 300 × 200 with one cell; equal areas keep name order: inner, then outer.
    EXPECT_EQ(topLevelIDs(result), (std::vector<std::string> {"vpc-inner", "vpc-outer"}));
    // nodes[1] is the outer VPC, so this search finds the cell and not the inner VPC's own box.
    const LayoutNode *asCell = findIn(result.nodes[1], "vpc-inner");
    ASSERT_NE(asCell, nullptr);
    EXPECT_EQ(asCell->rect.size(), QSizeF(100, 44));
    // The later occurrence in pre-order, the cell, is the edge's end.
    ASSERT_EQ(result.edges.size(), 1u);
    EXPECT_EQ(result.edges[0].toPoint, asCell->rect.center());
}

// Of the six edges, the containment edge and the one to an unknown id are dropped; the rest keep
// their order. The two edges from rtb-1 to igw-1 differ only in relationship, which is part of the
// edge id and so keeps the ids apart.
TEST(LayoutEngine, Edges)
{
    const auto result = layOut(graphOf(
        {resource("vpc-1", Kind::vpc, "v"),
            resource("igw-1", Kind::internetGateway, "igw", "vpc-1"),
            resource("rtb-1", Kind::routeTable, "rt", "vpc-1"), subnet("s-1", "s", "vpc-1", false)},
        {
            {"vpc-1", "rtb-1", EdgeRelationship::contains},
            {"rtb-1", "igw-1", EdgeRelationship::associates},
            {"rtb-1", "ghost", EdgeRelationship::routes},
            {"rtb-1", "igw-1", EdgeRelationship::routes},
            {"rtb-1", "s-1", EdgeRelationship::secures},
            {"rtb-1", "vpc-1", EdgeRelationship::balances},
        }));
    const QPointF table = rectOf(result, "rtb-1").center();
    const QPointF gateway = rectOf(result, "igw-1").center();
    ASSERT_EQ(result.edges.size(), 4u);
    EXPECT_EQ(result.edges[0],
        (LayoutEdge {"rtb-1-igw-1-associates", table, gateway, EdgeRelationship::associates,
            "rtb-1", "igw-1"}));
    EXPECT_EQ(result.edges[1],
        (LayoutEdge {
            "rtb-1-igw-1-routes", table, gateway, EdgeRelationship::routes, "rtb-1", "igw-1"}));
    // Subnet and VPC boxes are ends too.
    EXPECT_EQ(result.edges[2].id, "rtb-1-s-1-secures");
    EXPECT_EQ(result.edges[2].toPoint, rectOf(result, "s-1").center());
    // The edge ends at the centre of the VPC box, although its start lies inside that same box.
    EXPECT_EQ(result.edges[3].toPoint, rectOf(result, "vpc-1").center());
}

TEST(LayoutEngine, Packing)
{
    // Blocks are packed in order into rows no wider than the target; a block wider than the
    // area-based target sets the target, so the block after it starts a new row.
    std::vector<AWSResource> records;
    // 181 is the smallest count that reaches 18 columns, which makes this block far wider than the
    // two that follow.
    for (int i = 0; i < 181; ++i)
        records.push_back(resource("role-" + std::to_string(i), Kind::iamRole, "r"));
    // Two kinds with one record each, so they come after the roles and give two small boxes of the
    // same size.
    records.push_back(resource("key-1", Kind::kms, "k"));
    records.push_back(resource("key-2", Kind::secretsManager, "s"));
    const auto result = layOut(graphOf(records));
    ASSERT_EQ(result.groups.size(), 3u);
    // 181 roles: 18 columns, 11 rows: 2036 × 654. sqrt(1.6 × Σ) ≈ 1541 < 2036.
    EXPECT_EQ(result.groups[0].rect, QRectF(60, 60, 2036, 654));
    // The first block leaves 2036 + 48 used, and another 150 goes past the target of 2036, so this
    // one starts a row below it.
    EXPECT_EQ(result.groups[1].rect, QRectF(60, 60 + 654 + 48, 150, 94));
    // Here only 150 + 48 is used, so the box still fits in the row and keeps the same y.
    EXPECT_EQ(result.groups[2].rect, QRectF(60 + 150 + 48, 60 + 654 + 48, 150, 94));
}

} // namespace
