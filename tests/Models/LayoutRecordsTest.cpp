/*
 * Checks how a tree of layout nodes is flattened and moved, and how a group's id is formed. The
 * tests share one small tree, rebuilt on each call, and rely on flattened order to pair nodes.
 */
#include "Models/LayoutEdge.h"
#include "Models/LayoutGroup.h"
#include "Models/LayoutNode.h"

#include <gtest/gtest.h>

namespace {

// The id doubles as resource id and name, and every resource is a VPC, whatever its place in the
// tree.
LayoutNode node(const std::string &id, QRectF rect, std::vector<LayoutNode> children = {})
{
    return LayoutNode {
        id, AWSResource {id, AWSServiceType::vpc, id, {}, {}, {}}, rect, std::move(children)};
}

LayoutNode sampleVpc()
{
    return node("vpc", {0, 0, 400, 300},
        {node("subnet-a", {10, 40, 180, 120}, {node("i-a", {20, 80, 60, 40})}),
            node("subnet-b", {210, 40, 180, 120}, {node("i-b", {220, 80, 60, 40})})});
}

TEST(LayoutRecords, FlattenIsDepthFirstParentsFirst)
{
    std::vector<std::string> ids;
    for (const auto &n : sampleVpc().flattened())
        ids.push_back(n.id);
    EXPECT_EQ(ids, (std::vector<std::string> {"vpc", "subnet-a", "i-a", "subnet-b", "i-b"}));
    // A flattened node keeps its children, so subnet-a still holds i-a.
    EXPECT_EQ(sampleVpc().flattened()[1].children.size(), 1u);
    EXPECT_EQ(node("x", {}).flattened().size(), 1u);
}

TEST(LayoutRecords, OffsetMovesTheWholeSubtree)
{
    const LayoutNode original = sampleVpc();
    EXPECT_EQ(original.offsetBy(0, 0), original);

    // All rectangles shift by the same amount: i-a goes from (20, 80) to (4.5, 76).
    const LayoutNode moved = original.offsetBy(-15.5, -4);
    const auto before = original.flattened();
    const auto after = moved.flattened();
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_DOUBLE_EQ(after[i].rect.x(), before[i].rect.x() - 15.5);
        EXPECT_DOUBLE_EQ(after[i].rect.y(), before[i].rect.y() - 4);
        EXPECT_EQ(after[i].rect.size(), before[i].rect.size());
        EXPECT_EQ(after[i].resource, before[i].resource);
    }
    EXPECT_EQ(original, sampleVpc()); // the original is untouched
}

TEST(LayoutRecords, GroupIdentityUsesTheLabel)
{
    // The id uses the label "Secret", not the enumerator's name.
    EXPECT_EQ((LayoutGroup {AWSServiceType::secretsManager, 1, {}}).id(), "group-Secret");
    EXPECT_EQ((LayoutGroup {AWSServiceType::elb, 2, {}}).id(), "group-Load Balancer");
}

} // namespace
