/*
 * Builds small graphs by hand and checks the edges derived from them, the queries over them and
 * their JSON form. Resources go in first; the two builders then turn parent and associated ids
 * into edges, and a test may push further edges itself. The queries depend on the records rather
 * than on edges, so they give results even where no builder has run. Results are mostly reduced to
 * lists of ids or names, which makes their order part of what is checked.
 */
#include "Models/InfrastructureGraph.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The parameters run parent, associated, properties, while the record's fields run properties,
// parent, associated. An empty name is replaced by "n", so a test that needs a truly empty name
// must build the record directly.
AWSResource make(std::string id, AWSServiceType type, std::string name = {},
    std::optional<std::string> parent = std::nullopt, std::vector<std::string> associated = {},
    std::map<std::string, std::string> properties = {})
{
    return AWSResource {std::move(id), type, name.empty() ? std::string("n") : std::move(name),
        std::move(properties), std::move(parent), std::move(associated)};
}

std::vector<std::string> namesOf(const std::vector<AWSResource> &resources)
{
    std::vector<std::string> names;
    for (const auto &r : resources)
        names.push_back(r.name);
    return names;
}

std::vector<std::string> idsOf(const std::vector<AWSResource> &resources)
{
    std::vector<std::string> ids;
    for (const auto &r : resources)
        ids.push_back(r.id);
    return ids;
}

// Builders and queries must cope with an empty graph, and asking about a VPC id that does not
// exist gives an empty result rather than a failure.
TEST(InfrastructureGraph, EmptyGraphHasNothing)
{
    InfrastructureGraph graph;
    graph.buildContainmentEdges();
    graph.buildAssociationEdges();
    EXPECT_TRUE(graph.edges.empty());
    EXPECT_TRUE(graph.vpcs().empty());
    EXPECT_TRUE(graph.subnets("vpc-1").empty());
    EXPECT_TRUE(graph.children("vpc-1").empty());
    EXPECT_TRUE(graph.globalResources().empty());
    EXPECT_TRUE(graph.resourcesByService().empty());
}

TEST(InfrastructureGraph, ContainmentNeedsTheParentInTheGraph)
{
    InfrastructureGraph graph;
    graph.resources.insert(make("vpc-1", AWSServiceType::vpc));
    graph.resources.insert(make("subnet-a", AWSServiceType::subnet, "a", "vpc-1"));
    graph.resources.insert(make("subnet-orphan", AWSServiceType::subnet, "o", "vpc-missing"));
    graph.buildContainmentEdges();

    ASSERT_EQ(graph.edges.size(), 1u);
    // Containment runs from parent to child. The orphan gets no edge because "vpc-missing" has no
    // record that could be its source.
    EXPECT_EQ(graph.edges[0], (GraphEdge {"vpc-1", "subnet-a", EdgeRelationship::contains}));
    // The orphan is still the missing VPC's subnet, and not a global resource.
    EXPECT_EQ(idsOf(graph.subnets("vpc-missing")), std::vector<std::string> {"subnet-orphan"});
    // vpc-1 has no parent either, yet it is not listed: a VPC does not count as a global resource.
    EXPECT_TRUE(graph.globalResources().empty());
}

TEST(InfrastructureGraph, AssociationsSkipAbsentAndRepeatedIds)
{
    InfrastructureGraph graph;
    graph.resources.insert(make("sg-1", AWSServiceType::securityGroup));
    // Three associated ids yield one edge: the first "sg-1" makes it, the second repeats it, and
    // "sg-gone" has no record.
    graph.resources.insert(
        make("i-1", AWSServiceType::ec2, "web", std::nullopt, {"sg-1", "sg-1", "sg-gone"}));
    graph.buildAssociationEdges();

    ASSERT_EQ(graph.edges.size(), 1u);
    EXPECT_EQ(graph.edges[0], (GraphEdge {"i-1", "sg-1", EdgeRelationship::associates}));
    // Skipping affects the edges only; the record keeps its full list, with the repeat and the
    // absent id.
    EXPECT_EQ(graph.resources.find("i-1")->associatedIDs.size(), 3u);
}

TEST(InfrastructureGraph, BuildersAreIdempotentAndKeepEarlierEdges)
{
    InfrastructureGraph graph;
    graph.resources.insert(make("vpc-1", AWSServiceType::vpc));
    graph.resources.insert(make("igw-1", AWSServiceType::internetGateway, "igw", "vpc-1"));
    graph.resources.insert(make("rtb-1", AWSServiceType::routeTable, "rtb", "vpc-1", {"igw-1"}));
    graph.buildContainmentEdges();
    graph.buildAssociationEdges();
    // The scan run adds routing edges after the builders; a route table ends up linked twice.
    graph.edges.push_back({"rtb-1", "igw-1", EdgeRelationship::routes});
    // Four edges at this point: vpc-1 contains igw-1, vpc-1 contains rtb-1, rtb-1 associates
    // igw-1, and the routes edge pushed by hand.
    const auto before = graph.edges;

    graph.buildContainmentEdges();
    graph.buildAssociationEdges();
    EXPECT_EQ(graph.edges, before);

    const auto toGateway = std::count_if(graph.edges.begin(), graph.edges.end(),
        [](auto &e) { return e.sourceID == "rtb-1" && e.targetID == "igw-1"; });
    // The two are the associates and the routes edge. They share both ends and differ only in
    // relationship, so a check for existing edges that ignored the relationship would confuse
    // them.
    EXPECT_EQ(toGateway, 2);
}

TEST(InfrastructureGraph, EdgesFollowInsertionOrder)
{
    InfrastructureGraph graph;
    graph.resources.insert(make("vpc-1", AWSServiceType::vpc));
    // The ids go in as c, a, b so that sorted output would be told apart from insertion order.
    for (const char *id : {"subnet-c", "subnet-a", "subnet-b"})
        graph.resources.insert(make(id, AWSServiceType::subnet, id, "vpc-1"));
    graph.buildContainmentEdges();
    std::vector<std::string> targets;
    for (const auto &edge : graph.edges)
        targets.push_back(edge.targetID);
    EXPECT_EQ(targets, (std::vector<std::string> {"subnet-c", "subnet-a", "subnet-b"}));
}

TEST(InfrastructureGraph, ReplacingARecordKeepsItsPlace)
{
    InfrastructureGraph graph;
    graph.resources.insert(make("a", AWSServiceType::s3, "first"));
    graph.resources.insert(make("b", AWSServiceType::s3, "second"));
    // Inserting under a key that exists overwrites the record in place: the size stays at 2 and
    // "a" is still first, ahead of "b".
    graph.resources.insert(make("a", AWSServiceType::s3, "replaced"));
    ASSERT_EQ(graph.resources.size(), 2u);
    EXPECT_EQ(graph.resources.begin()->second.name, "replaced");
}

TEST(InfrastructureGraph, ByNameOrderIsPlainScalarOrder)
{
    InfrastructureGraph graph;
    // The last two names begin with the same letter in two encodings: composed as one code point,
    // and as a plain E followed by a combining accent. Compared byte by byte, the second would
    // start with E and land before "Web"; compared in composed form, it follows the first, which
    // is its prefix. The names themselves come back unchanged, still in their own encoding.
    const std::vector<std::string> names = {
        "web", "Web", "app9", "app10", "Zed", "apple", "\xc3\x89t\xc3\xa9", "E\xcc\x81t\xc3\xa9z"};
    // The counter gives every VPC its own id, vpc-0 to vpc-7; a shared id would make later records
    // replace earlier ones.
    int n = 0;
    for (const auto &name : names)
        graph.resources.insert(make("vpc-" + std::to_string(n++), AWSServiceType::vpc, name));
    // Capitals first, "10" before "9", and a decomposed É sorts as its composed form.
    EXPECT_EQ(namesOf(graph.vpcs()),
        (std::vector<std::string> {"Web", "Zed", "app10", "app9", "apple", "web",
            "\xc3\x89t\xc3\xa9", "E\xcc\x81t\xc3\xa9z"}));
}

// No builder is called here, so the answers must come from each record's kind and parent id. Pairs
// such as i-2 and i-1 are inserted against their name order to show which queries sort.
TEST(InfrastructureGraph, QueriesTestKindAndParentOnly)
{
    InfrastructureGraph graph;
    graph.resources.insert(make("vpc-1", AWSServiceType::vpc, "main"));
    graph.resources.insert(make("subnet-1", AWSServiceType::subnet, "b-sub", "vpc-1"));
    graph.resources.insert(make("i-2", AWSServiceType::ec2, "zeta", "subnet-1"));
    graph.resources.insert(make("i-1", AWSServiceType::ec2, "alpha", "subnet-1"));
    graph.resources.insert(make("igw-1", AWSServiceType::internetGateway, "g", "vpc-1"));
    graph.resources.insert(make("nat-1", AWSServiceType::natGateway, "n", "vpc-1"));
    graph.resources.insert(make("sg-1", AWSServiceType::securityGroup, "s", "vpc-1"));
    graph.resources.insert(make("rtb-1", AWSServiceType::routeTable, "r", "vpc-1"));
    graph.resources.insert(make("lb-2", AWSServiceType::elb, "z-lb", "vpc-1"));
    graph.resources.insert(make("lb-1", AWSServiceType::elb, "a-lb", "vpc-1"));
    graph.resources.insert(make("s3-b", AWSServiceType::s3, "bucket"));
    graph.resources.insert(make("fn", AWSServiceType::lambda, "Alpha"));

    EXPECT_EQ(idsOf(graph.instances("subnet-1")), (std::vector<std::string> {"i-1", "i-2"}));
    EXPECT_EQ(idsOf(graph.internetGateways("vpc-1")), std::vector<std::string> {"igw-1"});
    EXPECT_EQ(idsOf(graph.natGateways("vpc-1")), std::vector<std::string> {"nat-1"});
    EXPECT_EQ(idsOf(graph.securityGroups("vpc-1")), std::vector<std::string> {"sg-1"});
    EXPECT_EQ(idsOf(graph.routeTables("vpc-1")), std::vector<std::string> {"rtb-1"});
    // Map order, not name order.
    EXPECT_EQ(idsOf(graph.loadBalancers("vpc-1")), (std::vector<std::string> {"lb-2", "lb-1"}));
    // Sorted by name across all kinds: a-lb, b-sub, g, n, r, s, z-lb. The instances are missing
    // because their parent is subnet-1; only direct children count.
    EXPECT_EQ(idsOf(graph.children("vpc-1")),
        (std::vector<std::string> {"lb-1", "subnet-1", "igw-1", "nat-1", "rtb-1", "sg-1", "lb-2"}));
    // Resources without a parent, sorted by name: "Alpha" comes before "bucket". The parentless
    // VPC is again left out.
    EXPECT_EQ(idsOf(graph.globalResources()), (std::vector<std::string> {"fn", "s3-b"}));

    const auto byKind = graph.resourcesByService();
    // Twelve records fall into ten kinds, since ec2 and elb have two each.
    EXPECT_EQ(byKind.size(), 10u);
    // Within a kind the records keep insertion order, unlike the sorted result of instances above.
    EXPECT_EQ(idsOf(byKind.at(AWSServiceType::ec2)), (std::vector<std::string> {"i-2", "i-1"}));
    // A kind with no records has no entry, so at() would throw for it; callers need to look first.
    EXPECT_FALSE(byKind.contains(AWSServiceType::rds));
}

TEST(InfrastructureGraph, RecordEqualityFollowsAllSixFields)
{
    const auto a = make("x", AWSServiceType::ec2, "n", "p", {"1", "2"}, {{"k", "v"}, {"a", "b"}});
    // Both lists are given in reverse. The properties live in a sorted map, so their order is lost
    // and cannot matter; the associated ids live in a vector, so theirs does, and that alone makes
    // the records unequal.
    auto reordered = make("x", AWSServiceType::ec2, "n", "p", {"2", "1"}, {{"a", "b"}, {"k", "v"}});
    EXPECT_NE(a, reordered);
    reordered.associatedIDs = {"1", "2"};
    EXPECT_EQ(a, reordered);
    // Equal records must have equal hashes, or unordered containers would fail to find them.
    EXPECT_EQ(std::hash<AWSResource> {}(a), std::hash<AWSResource> {}(reordered));
    auto noParent = a;
    noParent.parentID.reset();
    EXPECT_NE(a, noParent);
}

TEST(InfrastructureGraphJSON, RoundTripKeepsRecordsKeysAndEdgeOrder)
{
    InfrastructureGraph graph;
    graph.resources.insert(make(
        "vpc-1", AWSServiceType::vpc, "main", std::nullopt, {}, {{"cidrBlock", "10.0.0.0/16"}}));
    // This record carries text that is awkward to store: colons and a slash in the key, quotes and
    // non-ASCII letters in the name, and a repeated associated id that must survive.
    graph.resources.insert(make("arn:aws:elasticloadbalancing:us-east-1:1:lb/x",
        AWSServiceType::elb, "S\xc3\xa3o \"lb\"", "vpc-1", {"sg-1", "sg-1"}));
    graph.resources.insert(make("s3-b", AWSServiceType::s3, "b"));
    graph.buildContainmentEdges();
    // This edge joins two ids without records, and it must come back in its place after the
    // containment edge.
    graph.edges.push_back({"a", "b", EdgeRelationship::secures});

    const auto read = InfrastructureGraph::fromJSON(graph.toJSON());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, graph);
    // Edges and keys are also compared on their own, so that a change of order shows up directly.
    EXPECT_EQ(read->edges, graph.edges);
    std::vector<std::string> keys;
    for (const auto &[key, resource] : read->resources)
        keys.push_back(key);
    EXPECT_EQ(keys,
        (std::vector<std::string> {
            "vpc-1", "arn:aws:elasticloadbalancing:us-east-1:1:lb/x", "s3-b"}));
}

TEST(InfrastructureGraphJSON, WritesTheStoredForm)
{
    InfrastructureGraph graph;
    graph.resources.insert(make("s3-b", AWSServiceType::s3, "b"));
    // The parent is not in the graph, but its id is stored all the same; s3-b has none, so its
    // record has no "parentID" member.
    graph.resources.insert(make("lb", AWSServiceType::elb, "l", "vpc-1"));
    graph.edges.push_back({"lb", "s3-b", EdgeRelationship::balances});
    // Both sides are parsed before comparison, so member order and white space do not matter in
    // this test; only names, values and array order do.
    const auto document = nlohmann::json::parse(graph.toJSON());
    EXPECT_EQ(document, nlohmann::json::parse(R"({
        "resources": {
            "s3-b": {"id": "s3-b", "serviceType": "S3", "name": "b", "properties": {},
                     "associatedIDs": []},
            "lb": {"id": "lb", "serviceType": "Load Balancer", "name": "l", "properties": {},
                   "parentID": "vpc-1", "associatedIDs": []}
        },
        "edges": [{"sourceID": "lb", "targetID": "s3-b", "relationship": "balances"}]
    })"));
}

// One row of the table below. The name also becomes the last part of the test's name, so it must
// be unique and hold only letters, digits and underscores.
struct ReadCase
{
    const char *name;
    const char *json;
    bool reads;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the same namespace
// as ReadCase. It makes failures show the case name instead of raw bytes.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class InfrastructureGraphRead : public testing::TestWithParam<ReadCase>
{ };

TEST_P(InfrastructureGraphRead, AcceptsOrRejectsTheWholeDocument)
{
    EXPECT_EQ(InfrastructureGraph::fromJSON(GetParam().json).has_value(), GetParam().reads);
}

// Joins adjacent string literals, so extra must itself be a literal. It follows "name" and its
// comma, and has to supply the remaining members without a leading comma:
// RES(R"("properties":{})") gives a record that lacks associatedIDs.
#define RES(extra)                                                                                 \
    R"({"resources":{"k":{"id":"x","serviceType":"VPC","name":"n",)" extra "}},\"edges\":[]}"

// Rejected rows mostly break one rule each. Null is accepted for parentID but not for properties,
// resources or other required members, and labels are case-sensitive, so "Vpc" and "Routes" fail.
// Edge ends need no matching resource, as the row with "secures" shows.
INSTANTIATE_TEST_SUITE_P(Cases, InfrastructureGraphRead,
    testing::Values(ReadCase {"minimal", R"({"resources":{},"edges":[]})", true},
        ReadCase {"unknownMembersIgnored", R"({"resources":{},"edges":[],"x":1})", true},
        ReadCase {"noParent", RES(R"("properties":{},"associatedIDs":[])"), true},
        ReadCase {"nullParent", RES(R"("properties":{},"associatedIDs":[],"parentID":null)"), true},
        ReadCase {"noAssociatedIDs", RES(R"("properties":{})"), false},
        ReadCase {"nullProperties", RES(R"("properties":null,"associatedIDs":[])"), false},
        ReadCase {"numberProperty", RES(R"("properties":{"a":1},"associatedIDs":[])"), false},
        ReadCase {"numberInAssociated", RES(R"("properties":{},"associatedIDs":[1])"), false},
        ReadCase {"numberParent", RES(R"("properties":{},"associatedIDs":[],"parentID":3)"), false},
        ReadCase {"wrongKindCase",
            R"({"resources":{"k":{"id":"x","serviceType":"Vpc","name":"n","properties":{},"associatedIDs":[]}},"edges":[]})",
            false},
        ReadCase {"noName",
            R"({"resources":{"k":{"id":"x","serviceType":"VPC","properties":{},"associatedIDs":[]}},"edges":[]})",
            false},
        ReadCase {"resourceNotObject", R"({"resources":{"k":[]},"edges":[]})", false},
        ReadCase {"missingEdges", R"({"resources":{}})", false},
        ReadCase {"nullResources", R"({"resources":null,"edges":[]})", false},
        ReadCase {"securesEdge",
            R"({"resources":{},"edges":[{"sourceID":"a","targetID":"b","relationship":"secures"}]})",
            true},
        ReadCase {"unknownRelationship",
            R"({"resources":{},"edges":[{"sourceID":"a","targetID":"b","relationship":"Routes"}]})",
            false},
        ReadCase {"edgeWithoutTarget",
            R"({"resources":{},"edges":[{"sourceID":"a","relationship":"routes"}]})", false},
        ReadCase {"notJSON", R"({"resources":)", false}, ReadCase {"array", R"([])", false}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

// The member name and the inner id differ on purpose: lookup works by "key", the record still
// reports "other", and nothing is filed under "other".
TEST(InfrastructureGraphJSON, RecordIsStoredUnderTheMemberName)
{
    const auto graph = InfrastructureGraph::fromJSON(
        R"({"resources":{"key":{"id":"other","serviceType":"S3","name":"n","properties":{},"associatedIDs":[]}},"edges":[]})");
    ASSERT_TRUE(graph.has_value());
    ASSERT_NE(graph->resources.find("key"), nullptr);
    EXPECT_EQ(graph->resources.find("key")->id, "other");
    EXPECT_EQ(graph->resources.find("other"), nullptr);
}

} // namespace
