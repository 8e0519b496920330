/*
 * Runs the load balancer, target group, Lambda and REST API scanners against scripted service
 * answers and checks the records they build. Each test queues its answers first, in the order the
 * scanner will ask for them, then scans, then compares ids, parents, associations and properties.
 * Where paging matters, the recorded requests show how the marker of one page travels into the
 * next request. Property maps are compared whole, so a key too many fails a test just as a missing
 * one does.
 */
#include "Services/ScannerTestSupport.h"

#include "Services/Scanners/APIGatewayScanner.h"
#include "Services/Scanners/ELBScanner.h"
#include "Services/Scanners/LambdaScanner.h"

#include <gtest/gtest.h>

namespace {

using Properties = std::map<std::string, std::string>;
using EntryPointScanners = ScannerTest;

TEST_F(EntryPointScanners, LoadBalancersPageByMarker)
{
    // The zones are uneven on purpose: the second has only a subnet and the last has only a name.
    // The marker after the list makes the scanner ask for a second page.
    queryAnswer("DescribeLoadBalancers",
        "<LoadBalancers><member><LoadBalancerArn>arn:lb/1</LoadBalancerArn>"
        "<LoadBalancerName>web</LoadBalancerName><Type>application</Type>"
        "<Scheme>internet-facing</Scheme><DNSName>web.example</DNSName>"
        "<State><Code>active</Code></State><CreatedTime>2024-01-02T03:04:05.678Z</CreatedTime>"
        "<VpcId>vpc-1</VpcId><AvailabilityZones><member><ZoneName>a</ZoneName>"
        "<SubnetId>subnet-a</SubnetId></member>"
        "<member><SubnetId>no zone</SubnetId></member><member><ZoneName>b</ZoneName>"
        "<SubnetId>subnet-b</SubnetId></member><member><ZoneName>c</ZoneName></member>"
        "</AvailabilityZones>"
        "<SecurityGroups><member>sg-1</member><member>sg-2</member></SecurityGroups>"
        "</member></LoadBalancers><NextMarker>m2</NextMarker>");
    // The member without an ARN yields no record, so three members over two pages become two
    // records.
    queryAnswer("DescribeLoadBalancers",
        "<LoadBalancers><member><LoadBalancerName>no arn</LoadBalancerName></member>"
        "<member><LoadBalancerArn>arn:lb/2</LoadBalancerArn><State><Reason>x</Reason>"
        "</State></member></LoadBalancers>");
    const auto balancers = ELBScanner {factory.makeELBClient()}.scanLoadBalancers();

    // Asserted rather than expected, because the checks below index into the vector.
    ASSERT_EQ(balancers.size(), 2u);
    EXPECT_EQ(balancers[0].name, "web");
    EXPECT_EQ(balancers[0].parentID, "vpc-1");
    EXPECT_EQ(balancers[0].associatedIDs, (std::vector<std::string> {"sg-1", "sg-2"}));
    // Zone names and subnet ids are joined separately and gaps are skipped, so the two lists do
    // not line up by position: the second zone name is "b", while the second subnet is "no zone".
    // The creation time loses its .678 fraction.
    EXPECT_EQ(balancers[0].properties,
        (Properties {{"type", "application"}, {"scheme", "internet-facing"},
            {"dnsName", "web.example"}, {"state", "active"},
            {"createdTime", "2024-01-02 03:04:05 +0000"}, {"availabilityZones", "a, b, c"},
            {"subnetIds", "subnet-a, no zone, subnet-b"}}));
    // Named by the ARN; a state without a code writes no key; no groups, no associations.
    EXPECT_EQ(balancers[1].name, "arn:lb/2");
    EXPECT_TRUE(balancers[1].properties.empty());
    EXPECT_TRUE(balancers[1].associatedIDs.empty());
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[1].body.find("Marker=m2"), std::string::npos);
}

TEST_F(EntryPointScanners, TargetGroupsListTheirLoadBalancers)
{
    queryAnswer("DescribeTargetGroups",
        "<TargetGroups><member><TargetGroupArn>arn:tg/1</TargetGroupArn>"
        "<TargetGroupName>web</TargetGroupName><Protocol>HTTPS</Protocol><Port>443</Port>"
        "<TargetType>ip</TargetType><HealthCheckPath>/up</HealthCheckPath>"
        "<HealthCheckProtocol>HTTP</HealthCheckProtocol><VpcId>vpc-1</VpcId>"
        "<LoadBalancerArns><member>arn:lb/2</member><member>arn:lb/1</member>"
        "</LoadBalancerArns></member>"
        "<member><TargetGroupArn>arn:tg/2</TargetGroupArn><LoadBalancerArns/></member>"
        "</TargetGroups>");
    const auto groups = ELBScanner {factory.makeELBClient()}.scanTargetGroups();
    ASSERT_EQ(groups.size(), 2u);
    // The order of the answer is kept, not sorted: arn:lb/2 stays ahead of arn:lb/1.
    EXPECT_EQ(groups[0].associatedIDs, (std::vector<std::string> {"arn:lb/2", "arn:lb/1"}));
    EXPECT_EQ(groups[0].parentID, "vpc-1");
    EXPECT_EQ(groups[0].properties,
        (Properties {{"protocol", "HTTPS"}, {"port", "443"}, {"targetType", "ip"},
            {"healthCheckPath", "/up"}, {"healthCheckProtocol", "HTTP"}}));
    // With no name in the answer, the ARN serves as the name.
    EXPECT_EQ(groups[1].name, "arn:tg/2");
    EXPECT_TRUE(groups[1].properties.empty());
    EXPECT_TRUE(groups[1].associatedIDs.empty());
}

TEST_F(EntryPointScanners, FunctionsInAndOutOfVPCs)
{
    // The first function carries an environment variable that must not become a property. The
    // second has an ARN but no name and is dropped, leaving three records from four entries.
    jsonAnswer(R"({"Functions": [
        {"FunctionName": "outside", "FunctionArn": "arn:fn:outside", "Runtime": "python3.12",
         "Handler": "app.handler", "MemorySize": 1024, "Timeout": 900,
         "LastModified": "2024-07-01T08:05:03.000+0000", "CodeSize": 2048,
         "Description": "", "Environment": {"Variables": {"TOKEN": "env-secret-value"}}},
        {"FunctionArn": "arn:fn:nameless"}
      ], "NextMarker": "m2"})");
    jsonAnswer(R"({"Functions": [
        {"FunctionName": "inside", "MemorySize": 128, "Timeout": 3,
         "VpcConfig": {"SubnetIds": ["subnet-2", "subnet-1"], "SecurityGroupIds": ["sg-1", "sg-2"],
                       "VpcId": "vpc-1"}},
        {"FunctionName": "emptyvpc", "VpcConfig": {"SubnetIds": [], "SecurityGroupIds": [],
                                                   "VpcId": ""}}
      ]})");
    const auto functions = LambdaScanner {factory.makeLambdaClient()}.scanFunctions();

    ASSERT_EQ(functions.size(), 3u);
    EXPECT_EQ(functions[0].id, "arn:fn:outside");
    EXPECT_FALSE(functions[0].parentID);
    EXPECT_TRUE(functions[0].associatedIDs.empty());
    // An empty description still writes its key, unlike an absent one. The environment is missing
    // here, and the whole-map comparison holds the scanner to that.
    EXPECT_EQ(functions[0].properties,
        (Properties {{"runtime", "python3.12"}, {"handler", "app.handler"},
            {"memorySize", "1024 MB"}, {"timeout", "900s"},
            {"lastModified", "2024-07-01T08:05:03.000+0000"}, {"codeSize", "2048"},
            {"description", ""}}));
    // Without an ARN the id is built from the function name behind a "lambda-" prefix.
    EXPECT_EQ(functions[1].id, "lambda-inside");
    // The first subnet as answered becomes the parent, so subnet-2 wins over subnet-1. The
    // security groups become the associations.
    EXPECT_EQ(functions[1].parentID, "subnet-2");
    EXPECT_EQ(functions[1].associatedIDs, (std::vector<std::string> {"sg-1", "sg-2"}));
    // The missing CodeSize is written as "0", while the missing runtime and handler leave no key.
    EXPECT_EQ(functions[1].properties,
        (Properties {
            {"memorySize", "128 MB"}, {"timeout", "3s"}, {"codeSize", "0"}, {"vpcId", "vpc-1"}}));
    // Empty subnet lists give no parent, yet the empty VpcId is still written as a property.
    EXPECT_FALSE(functions[2].parentID);
    EXPECT_EQ(functions[2].properties.at("vpcId"), "");

    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].path, "/2015-03-31/functions/");
    // The answer calls it NextMarker, but the request sends it back as Marker.
    EXPECT_EQ(sent[1].query, "Marker=m2");
}

TEST_F(EntryPointScanners, RestAPIsPageByPositionWithLimit500)
{
    // Only a1 survives from this page: a2 has no name and the third item has no id.
    jsonAnswer(R"({"item": [
        {"id": "a1", "name": "orders", "description": "Orders",
         "endpointConfiguration": {"types": ["PRIVATE", "REGIONAL"]}, "createdDate": 1719821103.9},
        {"id": "a2"},
        {"name": "no id"}
      ], "position": "p2"})");
    jsonAnswer(
        R"({"item": [{"id": "a3", "name": "plain", "endpointConfiguration": {"types": []}}]})");
    const auto apis = APIGatewayScanner {factory.makeAPIGatewayClient()}.scanRestAPIs();

    ASSERT_EQ(apis.size(), 2u);
    EXPECT_EQ(apis[0].id, "apigw-a1");
    // The first endpoint type is taken. The fraction of the date is cut, not rounded: 1719821103.9
    // gives second 03, not 04.
    EXPECT_EQ(apis[0].properties,
        (Properties {{"apiId", "a1"}, {"description", "Orders"}, {"endpointType", "PRIVATE"},
            {"createdDate", "2024-07-01 08:05:03 +0000"}}));
    // An empty list of types writes no endpointType key.
    EXPECT_EQ(apis[1].properties, (Properties {{"apiId", "a3"}}));
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].path, "/restapis");
    EXPECT_EQ(sent[0].query, "limit=500");
    // The query is compared as one string, so the order of the parameters counts too.
    EXPECT_EQ(sent[1].query, "limit=500&position=p2");
}

} // namespace
