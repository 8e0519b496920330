#include "Views/Map/ResourceDetailContent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Content = ResourceDetailContent;
using Kind = AWSServiceType;

AWSResource resource(std::string id, Kind kind, std::string name,
    std::optional<std::string> parent = std::nullopt, std::vector<std::string> associated = {})
{
    return {std::move(id), kind, std::move(name), {}, std::move(parent), std::move(associated)};
}

TEST(ResourceDetailContent, FormatKey)
{
    const std::pair<std::string, std::string> cases[] = {
        {"availabilityZone", "Availability Zone"},
        {"cidrBlock", "Cidr Block"},
        {"mapPublicIpOnLaunch", "Map Public Ip On Launch"},
        {"", ""},
        // A run of capitals is split letter by letter; digits and punctuation stay.
        {"ARN", "A R N"},
        {"engine_version", "Engine_version"},
        {"port8080Open", "Port8080 Open"},
        {"x", "X"},
        // The first character's upper case may be longer than the character.
        {"\u00dfize", "SSize"},
        // Characters are user-perceived: a letter with a combining accent stays whole.
        {"e\u0301tatDe\u0301lai", "E\u0301tat De\u0301lai"},
        {"nameE\u0301t", "Name E\u0301t"},
        {"\u043a\u043b\u044e\u0447\u0417\u043d\u0430\u0447",
            "\u041a\u043b\u044e\u0447 \u0417\u043d\u0430\u0447"},
        {"Already", "Already"},
    };
    for (const auto &[key, title] : cases)
        EXPECT_EQ(Content::formatKey(key), title) << key;
}

TEST(ResourceDetailContent, PropertiesAreSortedByKeyAndTitled)
{
    AWSResource subnet = resource("subnet-1", Kind::subnet, "public-a");
    subnet.properties = {{"mapPublicIpOnLaunch", "true"}, {"cidrBlock", "10.0.1.0/24"},
        {"availableIpAddressCount", "251"}, {"availabilityZoneId", "euw1-az1"},
        {"availabilityZone", "eu-west-1a"}};
    const Content content = Content::make(subnet, nullptr);
    std::vector<std::string> titles;
    for (const auto &property : content.properties)
        titles.push_back(property.title);
    EXPECT_EQ(titles,
        (std::vector<std::string> {"Availability Zone", "Availability Zone Id",
            "Available Ip Address Count", "Cidr Block", "Map Public Ip On Launch"}));
    EXPECT_EQ(content.properties[1].value, "euw1-az1");
}

// The graph around a VPC: three subnets, an internet gateway and two security groups that it
// holds, an instance in one subnet, and a role outside.
InfrastructureGraph vpcGraph()
{
    InfrastructureGraph graph;
    for (const AWSResource &r : {
             resource("vpc-1", Kind::vpc, "prod"),
             resource("subnet-c", Kind::subnet, "private-c", "vpc-1"),
             resource("subnet-a", Kind::subnet, "public-a", "vpc-1"),
             resource("igw-1", Kind::internetGateway, "gateway", "vpc-1"),
             resource("subnet-b", Kind::subnet, "public-b", "vpc-1"),
             resource("sg-2", Kind::securityGroup, "web", "vpc-1"),
             resource("sg-1", Kind::securityGroup, "default", "vpc-1"),
             resource("i-1", Kind::ec2, "web-1", "subnet-a", {"sg-2", "sg-gone"}),
             resource("role-1", Kind::iamRole, "deployer"),
         })
        graph.resources.insert(r);
    return graph;
}

TEST(ResourceDetailContent, Sections)
{
    const InfrastructureGraph graph = vpcGraph();
    const struct
    {
        const char *name;
        AWSResource shown;
        bool withGraph;
        std::vector<std::string> sections;
    } cases[] = {
        {"AResourceWithNothingElse", resource("role-1", Kind::iamRole, "deployer"), true,
            {"Resource"}},
        {"AVPCHoldingSix", *graph.resources.find("vpc-1"), true, {"Resource", "Contains (6)"}},
        {"AnInstance", *graph.resources.find("i-1"), true, {"Resource", "Parent", "Associations"}},
        {"AParentNotInTheGraph", resource("x", Kind::s3, "b", "vpc-gone"), true, {"Resource"}},
        {"NoGraph", *graph.resources.find("i-1"), false, {"Resource", "Associations"}},
        {"NoGraphForTheVPC", *graph.resources.find("vpc-1"), false, {"Resource"}},
    };
    for (const auto &c : cases) {
        const Content content = Content::make(c.shown, c.withGraph ? &graph : nullptr);
        EXPECT_EQ(content.sectionTitles(), c.sections) << c.name;
    }
}

TEST(ResourceDetailContent, RelationsAreResolvedThroughTheGraph)
{
    const InfrastructureGraph graph = vpcGraph();
    const Content vpc = Content::make(*graph.resources.find("vpc-1"), &graph);
    EXPECT_EQ(vpc.contains,
        (std::vector<Content::RelatedResource> {{Kind::securityGroup, "default", "Security Group"},
            {Kind::internetGateway, "gateway", "Internet Gateway"},
            {Kind::subnet, "private-c", "Subnet"}, {Kind::subnet, "public-a", "Subnet"},
            {Kind::subnet, "public-b", "Subnet"}, {Kind::securityGroup, "web", "Security Group"}}))
        << "by name";

    const Content instance = Content::make(*graph.resources.find("i-1"), &graph);
    EXPECT_EQ(instance.parent, (Content::RelatedResource {Kind::subnet, "public-a", "subnet-a"}))
        << "the parent's second line is its id";
    EXPECT_EQ(instance.associations,
        (std::vector<Content::Association> {
            {"sg-2", Content::RelatedResource {Kind::securityGroup, "web", "Security Group"}},
            {"sg-gone", std::nullopt}}))
        << "stored order; an id the graph lacks stays a bare id";
    EXPECT_EQ(instance.serviceType, Kind::ec2);
    EXPECT_EQ(instance.id, "i-1");
    EXPECT_EQ(instance.name, "web-1");
}

} // namespace
