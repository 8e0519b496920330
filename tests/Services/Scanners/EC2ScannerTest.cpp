/*
 * Checks how the EC2 scanner turns XML answers into resources: paging, names, parents,
 * associations and the text built for rules and routes. Each test queues an answer for the action
 * it expects, runs one scan and compares whole property maps, so a missing key and an extra one
 * both fail. Several answers hold items without an id or with parts left out, because those must
 * be skipped or leave no key without disturbing their neighbours. Order matters in the lists and
 * joined texts, which follow the order of the answer.
 */
#include "Services/ScannerTestSupport.h"

#include "AWS/AWSError.h"
#include "Services/Scanners/EC2Scanner.h"

#include <gtest/gtest.h>

namespace {

using Properties = std::map<std::string, std::string>;

class EC2ScannerTest : public ScannerTest
{
protected:
    // Builds a new scanner and client for each call, so scans in one test share just the scripted
    // server with its queue and its request count.
    EC2Scanner scanner() { return EC2Scanner {factory.makeEC2Client()}; }
};

TEST_F(EC2ScannerTest, FollowsNextTokenAcrossPages)
{
    ec2Answer("DescribeVpcs",
        "<vpcSet><item><vpcId>vpc-1</vpcId></item></vpcSet>"
        "<nextToken>page-2</nextToken>");
    ec2Answer("DescribeVpcs", "<vpcSet><item><vpcId>vpc-2</vpcId></item></vpcSet>");
    const auto vpcs = scanner().scanVPCs();

    ASSERT_EQ(vpcs.size(), 2u);
    EXPECT_EQ(vpcs[0].id, "vpc-1");
    EXPECT_EQ(vpcs[1].id, "vpc-2");
    // A scan of two pages must have made exactly two requests; the size is asserted before the
    // bodies are indexed.
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    // EC2 parameters are sent as form text in the body, so the absence of the name shows that no
    // token was sent, not even an empty one.
    EXPECT_EQ(sent[0].body.find("NextToken"), std::string::npos);
    EXPECT_NE(sent[1].body.find("NextToken=page-2"), std::string::npos);
    // The same request otherwise: no filters, ids or page size.
    EXPECT_EQ(sent[1].body.find("Filter"), std::string::npos);
    EXPECT_EQ(sent[1].body.find("MaxResults"), std::string::npos);
}

TEST_F(EC2ScannerTest, EmptyAnswerAndFailedSecondPage)
{
    // An answer without any subnet set is an empty result after one request, not an error.
    ec2Answer("DescribeSubnets", "");
    EXPECT_TRUE(scanner().scanSubnets().empty());
    EXPECT_EQ(server.requestCount(), 1u);

    // The token forces a second request, and that one meets the failure queued next. The subnet
    // from page one is lost with it.
    ec2Answer("DescribeSubnets",
        "<subnetSet><item><subnetId>subnet-1</subnetId></item></subnetSet>"
        "<nextToken>t</nextToken>");
    accessDenied();
    EXPECT_THROW(scanner().scanSubnets(), std::exception);
}

TEST_F(EC2ScannerTest, PagingStopsOnAnEmptyTokenAndRefusesARepeatedOne)
{
    // The token element is present but empty, which must end the listing just like an absent one.
    ec2Answer("DescribeVpcs",
        "<vpcSet><item><vpcId>vpc-1</vpcId></item></vpcSet>"
        "<nextToken></nextToken>");
    EXPECT_EQ(scanner().scanVPCs().size(), 1u);
    EXPECT_EQ(server.requestCount(), 1u);

    // A service that keeps handing back the same token would otherwise be asked forever.
    for (int i = 0; i < 2; ++i)
        ec2Answer("DescribeVpcs",
            "<vpcSet><item><vpcId>vpc-1</vpcId></item></vpcSet>"
            "<nextToken>same</nextToken>");
    // The first page's token is followed once. The second page returns the same token, and that
    // repeat makes the scan throw instead of asking again.
    EXPECT_THROW(scanner().scanVPCs(), AWS::AWSError);
    // The count includes the scan above: one request there and two here.
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(EC2ScannerTest, NameTagRule)
{
    // Pairs the tag XML of a VPC with the name it should be given.
    struct Case
    {
        // Placed inside the VPC item as it stands; an empty text means no tag set at all.
        const char *tags;
        // The value vpc-x stands for the fallback, since it is the id each case uses.
        const char *name;
    };
    // The key is matched by case, so name does not count, and a tag without a key is passed over.
    // The first Name tag decides: if it has no value the id is used, even with a later Name tag
    // that has one. An empty value is still a value and gives an empty name.
    const Case cases[] = {
        {"", "vpc-x"},
        {"<tagSet><item><key>name</key><value>lower</value></item></tagSet>", "vpc-x"},
        {"<tagSet><item><value>no key</value></item><item><key>Name</key><value>prod</value>"
         "</item></tagSet>",
            "prod"},
        {"<tagSet><item><key>Name</key></item><item><key>Name</key><value>later</value></item>"
         "</tagSet>",
            "vpc-x"},
        {"<tagSet><item><key>Name</key><value></value></item></tagSet>", ""},
    };
    for (const auto &c : cases) {
        // Each scan takes one answer from the queue, so it is queued inside the loop, right before
        // its scan.
        ec2Answer("DescribeVpcs",
            std::string("<vpcSet><item><vpcId>vpc-x</vpcId>") + c.tags + "</item></vpcSet>");
        const auto vpcs = scanner().scanVPCs();
        ASSERT_EQ(vpcs.size(), 1u);
        // The tags are printed on failure to show which case it was.
        EXPECT_EQ(vpcs[0].name, c.name) << c.tags;
    }
}

TEST_F(EC2ScannerTest, VPCsAndSubnetsDefaultTheirFlagsToFalse)
{
    // The first VPC has no isDefault element, and the second item has no vpcId and is dropped.
    ec2Answer("DescribeVpcs",
        "<vpcSet><item><vpcId>vpc-1</vpcId><cidrBlock>10.0.0.0/16</cidrBlock>"
        "<state>available</state><ownerId>111</ownerId><instanceTenancy>dedicated</instanceTenancy>"
        "</item>"
        "<item><cidrBlock>skipped</cidrBlock></item>"
        "<item><vpcId>vpc-2</vpcId><isDefault>true</isDefault></item></vpcSet>");
    const auto vpcs = scanner().scanVPCs();
    ASSERT_EQ(vpcs.size(), 2u);
    // The isDefault key is written as false when the answer leaves it out, while other absent
    // values leave no key, as the second VPC shows.
    EXPECT_EQ(vpcs[0].properties,
        (Properties {{"cidrBlock", "10.0.0.0/16"}, {"state", "available"}, {"isDefault", "false"},
            {"ownerId", "111"}, {"instanceTenancy", "dedicated"}}));
    EXPECT_EQ(vpcs[1].properties, (Properties {{"isDefault", "true"}}));

    ec2Answer("DescribeSubnets",
        "<subnetSet><item><subnetId>subnet-1</subnetId><vpcId>vpc-1</vpcId>"
        "<availableIpAddressCount>251</availableIpAddressCount></item>"
        "<item><subnetId>subnet-2</subnetId></item></subnetSet>");
    const auto subnets = scanner().scanSubnets();
    ASSERT_EQ(subnets.size(), 2u);
    EXPECT_EQ(subnets[0].parentID, "vpc-1");
    // The mapPublicIpOnLaunch flag defaults to false like isDefault. The VPC is the parent and is
    // not repeated as a property.
    EXPECT_EQ(subnets[0].properties,
        (Properties {{"mapPublicIpOnLaunch", "false"}, {"availableIpAddressCount", "251"}}));
    // Without a vpcId the parent is unset, not an empty text.
    EXPECT_FALSE(subnets[1].parentID);
}

TEST_F(EC2ScannerTest, InstancesOfEveryReservationInOrder)
{
    // Instances sit inside reservations, so both levels have to be walked. The first reservation
    // holds a good instance and one without an id, the second a bare instance, and the third is
    // empty.
    ec2Answer("DescribeInstances",
        "<reservationSet>"
        "<item><instancesSet>"
        "<item><instanceId>i-1</instanceId><subnetId>subnet-1</subnetId>"
        "<imageId>ami-0abc</imageId><instanceType>t3.micro</instanceType>"
        "<instanceState><name>stopped</name></instanceState>"
        "<ipAddress>203.0.113.9</ipAddress><privateIpAddress>10.0.0.5</privateIpAddress>"
        "<platform>windows</platform><platformDetails>Linux/UNIX</platformDetails>"
        "<placement><availabilityZone>us-east-1a</availabilityZone></placement>"
        "<launchTime>2024-07-01T08:05:03.900Z</launchTime><architecture>arm64</architecture>"
        "<groupSet><item><groupId>sg-b</groupId></item><item><groupName>no id</groupName></item>"
        "<item><groupId>sg-a</groupId></item></groupSet></item>"
        "<item><subnetId>no id, skipped</subnetId></item>"
        "</instancesSet></item>"
        "<item><instancesSet><item><instanceId>i-2</instanceId><instanceState/></item>"
        "</instancesSet></item><item/>"
        "</reservationSet>");
    const auto instances = scanner().scanInstances();
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_EQ(instances[0].parentID, "subnet-1");
    // The groups keep the order of the answer, sg-b before sg-a, and the entry that has a name but
    // no id is left out.
    EXPECT_EQ(instances[0].associatedIDs, (std::vector<std::string> {"sg-b", "sg-a"}));
    // Some keys differ from their elements: ipAddress becomes publicIpAddress, and platform is
    // read from platformDetails, so windows is not what is reported. The launch time loses its
    // fraction and its T and Z form.
    EXPECT_EQ(instances[0].properties,
        (Properties {{"instanceType", "t3.micro"}, {"imageId", "ami-0abc"}, {"state", "stopped"},
            {"privateIpAddress", "10.0.0.5"}, {"publicIpAddress", "203.0.113.9"},
            {"platform", "Linux/UNIX"}, {"availabilityZone", "us-east-1a"},
            {"launchTime", "2024-07-01 08:05:03 +0000"}, {"architecture", "arm64"}}));
    EXPECT_EQ(instances[1].id, "i-2");
    EXPECT_FALSE(instances[1].parentID);
    // The empty instanceState has no name in it, so it must not produce a state key.
    EXPECT_TRUE(instances[1].properties.empty());
}

TEST_F(EC2ScannerTest, InboundRulesNameEverySource)
{
    // The permissions cover addresses, another group, IPv6 with a prefix list, and a rule with no
    // protocol, end port or source. One address range has just a description and is skipped.
    ec2Answer("DescribeSecurityGroups",
        "<securityGroupInfo>"
        "<item><groupId>sg-1</groupId><groupName>web</groupName>"
        "<groupDescription>web tier</groupDescription><vpcId>vpc-1</vpcId><ipPermissions>"
        "<item><ipProtocol>tcp</ipProtocol><fromPort>443</fromPort><toPort>443</toPort>"
        "<ipRanges><item><cidrIp>10.0.0.0/8</cidrIp></item><item><description>none</description>"
        "</item><item><cidrIp>192.168.0.0/16</cidrIp></item></ipRanges></item>"
        "<item><ipProtocol>-1</ipProtocol><groups><item><groupId>sg-2</groupId></item></groups>"
        "</item>"
        "<item><ipProtocol>tcp</ipProtocol><fromPort>80</fromPort><toPort>80</toPort>"
        "<ipv6Ranges><item><cidrIpv6>::/0</cidrIpv6></item></ipv6Ranges>"
        "<prefixListIds><item><prefixListId>pl-1</prefixListId></item></prefixListIds></item>"
        "<item><fromPort>22</fromPort></item>"
        "</ipPermissions><ipPermissionsEgress><item><ipProtocol>-1</ipProtocol></item>"
        "</ipPermissionsEgress></item>"
        "<item><groupId>sg-2</groupId><tagSet><item><key>Name</key><value>tagged</value></item>"
        "</tagSet></item>"
        "</securityGroupInfo>");
    const auto groups = scanner().scanSecurityGroups();
    ASSERT_EQ(groups.size(), 2u);
    // The group name is used where there is one; a Name tag is the fallback, as the second group
    // shows.
    EXPECT_EQ(groups[0].name, "web");
    EXPECT_EQ(groups[0].parentID, "vpc-1");
    // A rule reads protocol:from-to from sources, with commas between sources and semicolons
    // between rules. A missing port becomes *, and a missing protocol becomes all, so the last
    // permission gives all:22-* and ends after "from ". The egress permission adds nothing, or a
    // further rule would appear at the end.
    EXPECT_EQ(groups[0].properties,
        (Properties {{"description", "web tier"}, {"groupName", "web"},
            {"inboundRules",
                "tcp:443-443 from 10.0.0.0/8,192.168.0.0/16; "
                "-1:*-* from sg-2; tcp:80-80 from ::/0,pl-1; "
                "all:22-* from "}}));
    // No inbound permissions: no key; no group name: the Name tag.
    EXPECT_EQ(groups[1].name, "tagged");
    EXPECT_TRUE(groups[1].properties.empty());
}

TEST_F(EC2ScannerTest, GatewaysReadTheirFirstAttachmentAndAddresses)
{
    // The first gateway has two attachments and the second has an empty set, to show which one is
    // read and what happens when there is none.
    ec2Answer("DescribeInternetGateways",
        "<internetGatewaySet><item><internetGatewayId>igw-1</internetGatewayId>"
        "<attachmentSet><item><vpcId>vpc-1</vpcId><state>available</state></item>"
        "<item><vpcId>vpc-2</vpcId></item></attachmentSet></item>"
        "<item><internetGatewayId>igw-2</internetGatewayId><attachmentSet/></item>"
        "</internetGatewaySet>");
    const auto internet = scanner().scanInternetGateways();
    ASSERT_EQ(internet.size(), 2u);
    // The first attachment gives both the parent and the state; vpc-2 is ignored.
    EXPECT_EQ(internet[0].parentID, "vpc-1");
    EXPECT_EQ(internet[0].properties, (Properties {{"state", "available"}}));
    EXPECT_FALSE(internet[1].parentID);
    EXPECT_TRUE(internet[1].properties.empty());

    // The middle address has a private IP alone and must leave no gap in the joined list of public
    // ones.
    ec2Answer("DescribeNatGateways",
        "<natGatewaySet><item><natGatewayId>nat-1</natGatewayId><vpcId>vpc-1</vpcId>"
        "<subnetId>subnet-1</subnetId><state>available</state>"
        "<connectivityType>public</connectivityType><natGatewayAddressSet>"
        "<item><publicIp>198.51.100.1</publicIp></item><item><privateIp>10.0.0.9</privateIp>"
        "</item><item><publicIp>198.51.100.2</publicIp></item></natGatewayAddressSet></item>"
        "<item><natGatewayId>nat-2</natGatewayId></item></natGatewaySet>");
    const auto nat = scanner().scanNATGateways();
    ASSERT_EQ(nat.size(), 2u);
    EXPECT_EQ(nat[0].parentID, "vpc-1");
    // The subnet of a NAT gateway is reported as a property and not as an association.
    EXPECT_TRUE(nat[0].associatedIDs.empty());
    // The two public addresses are joined with a comma and a space, in the order of the answer.
    EXPECT_EQ(nat[0].properties,
        (Properties {{"state", "available"}, {"subnetId", "subnet-1"},
            {"connectivityType", "public"}, {"publicIps", "198.51.100.1, 198.51.100.2"}}));
    EXPECT_TRUE(nat[1].properties.empty());
}

TEST_F(EC2ScannerTest, RouteTextsNameTheRealTargets)
{
    // One route for each kind of target, plus a route with two targets and one with none. The main
    // association has no subnet and must not leave an empty entry among the subnets.
    ec2Answer("DescribeRouteTables",
        "<routeTableSet><item><routeTableId>rtb-1</routeTableId><vpcId>vpc-1</vpcId>"
        "<associationSet><item><main>true</main></item><item><subnetId>subnet-1</subnetId></item>"
        "<item><subnetId>subnet-2</subnetId></item></associationSet><routeSet>"
        "<item><destinationCidrBlock>10.0.0.0/16</destinationCidrBlock><gatewayId>local</gatewayId>"
        "</item>"
        "<item><destinationCidrBlock>0.0.0.0/0</destinationCidrBlock><gatewayId>igw-1</gatewayId>"
        "</item>"
        "<item><destinationCidrBlock>10.1.0.0/16</destinationCidrBlock>"
        "<natGatewayId>nat-1</natGatewayId></item>"
        "<item><destinationCidrBlock>10.2.0.0/16</destinationCidrBlock>"
        "<natGatewayId>nat-1</natGatewayId></item>"
        "<item><destinationCidrBlock>10.3.0.0/16</destinationCidrBlock>"
        "<instanceId>i-1</instanceId><networkInterfaceId>eni-1</networkInterfaceId></item>"
        "<item><destinationCidrBlock>10.4.0.0/16</destinationCidrBlock>"
        "<vpcPeeringConnectionId>pcx-1</vpcPeeringConnectionId></item>"
        "<item><destinationCidrBlock>10.5.0.0/16</destinationCidrBlock>"
        "<transitGatewayId>tgw-1</transitGatewayId></item>"
        "<item><destinationCidrBlock>10.6.0.0/16</destinationCidrBlock>"
        "<networkInterfaceId>eni-2</networkInterfaceId></item>"
        "<item><destinationIpv6CidrBlock>::/0</destinationIpv6CidrBlock>"
        "<egressOnlyInternetGatewayId>eigw-1</egressOnlyInternetGatewayId></item>"
        "<item><destinationPrefixListId>pl-1</destinationPrefixListId>"
        "<gatewayId>vpce-1</gatewayId></item>"
        "<item><destinationCidrBlock>10.7.0.0/16</destinationCidrBlock>"
        "<carrierGatewayId>cagw-1</carrierGatewayId></item>"
        "<item><destinationCidrBlock>10.8.0.0/16</destinationCidrBlock>"
        "<localGatewayId>lgw-1</localGatewayId></item>"
        "<item><destinationCidrBlock>10.9.0.0/16</destinationCidrBlock>"
        "<coreNetworkArn>arn:core</coreNetworkArn></item>"
        "<item><destinationCidrBlock>10.10.0.0/16</destinationCidrBlock></item>"
        "</routeSet></item>"
        "<item><routeTableId>rtb-2</routeTableId></item></routeTableSet>");
    const auto tables = scanner().scanRouteTables();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].parentID, "vpc-1");
    // Each route reads destination -> target, joined by semicolons. Where a route has both an
    // instance and its network interface, the instance is named: i-1, not eni-1. An IPv6
    // destination is used like an IPv4 one, a destination given as a prefix list reads unknown,
    // and a route without any target reads local.
    EXPECT_EQ(tables[0].properties,
        (Properties {{"routes",
                         "10.0.0.0/16 -> local; 0.0.0.0/0 -> igw-1; "
                         "10.1.0.0/16 -> nat-1; 10.2.0.0/16 -> nat-1; "
                         "10.3.0.0/16 -> i-1; 10.4.0.0/16 -> pcx-1; "
                         "10.5.0.0/16 -> tgw-1; 10.6.0.0/16 -> eni-2; "
                         "::/0 -> eigw-1; unknown -> vpce-1; 10.7.0.0/16 -> cagw-1; "
                         "10.8.0.0/16 -> lgw-1; 10.9.0.0/16 -> arn:core; "
                         "10.10.0.0/16 -> local"},
            {"subnetAssociations", "subnet-1, subnet-2"}}));
    // Subnets first, then each route's gateway (not "local") and NAT gateway, repeats kept.
    EXPECT_EQ(tables[0].associatedIDs,
        (std::vector<std::string> {"subnet-1", "subnet-2", "igw-1", "nat-1", "nat-1", "vpce-1"}));
    // A table without routes or associations leaves both keys out instead of writing empty texts.
    EXPECT_TRUE(tables[1].properties.empty());
    EXPECT_TRUE(tables[1].associatedIDs.empty());
}

} // namespace
