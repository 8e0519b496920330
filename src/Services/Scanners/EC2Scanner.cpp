/*
 * Reads VPCs, subnets, instances, security groups, gateways and route tables and turns each into a
 * record linked to its neighbours by id. Each scan goes through describe, which pages one EC2
 * operation and hands the items of one list to a converter. A converter skips whatever has no id,
 * fills in the properties, and sets the parent and associated ids where the resource has them. No
 * scan reads another's results, so they need no order among themselves; the links are plain ids
 * that are not checked here.
 */
#include "Services/Scanners/EC2Scanner.h"

#include "Models/PropertyText.h"
#include "Models/ResourceProperties.h"
#include "Services/Scanners/ScannerSupport.h"

#include <optional>
#include <string>

using AWS::AnswerNode;
using namespace ScannerSupport;

namespace {

// The value of the first tag keyed exactly "Name"; none when that tag has no value.
std::optional<std::string> extractName(const AnswerNode &tags)
{
    for (const auto &tag : tags.items()) {
        // The comparison is with an optional, so a tag without a key simply does not match. Case
        // counts too: a tag keyed name is passed over.
        if (tag["key"].string() == "Name")
            return tag["value"].string();
    }
    return std::nullopt;
}

// Every EC2 listing pages by nextToken and reads one item list of the answer.
std::vector<AWSResource> describe(const ScanClient &client, const char *operation,
    const char *itemList, const ItemConverter &convert)
{
    // The answer spells the token nextToken while the request member is NextToken, so the two
    // names are not interchangeable.
    return scanPages(client, AWS::OperationRequest::rpc(operation), "nextToken",
        inputMember("NextToken"), itemList, convert);
}

// A resource named by its Name tag, else by its own id.
AWSResource named(const std::string &id, AWSServiceType type, const AnswerNode &item)
{
    // Only id, type and name are filled in here; the callers add properties and links before they
    // push the record.
    AWSResource resource;
    resource.id = id;
    resource.serviceType = type;
    resource.name = extractName(item["tagSet"]).value_or(id);
    return resource;
}

// Writes the property in every case: when the answer gives no boolean, false is stored. A reader
// of the record therefore cannot tell a missing flag from a real false.
void putFlagOrFalse(AWSResource &resource, const std::string &key, const AnswerNode &value)
{
    resource.properties[key] = PropertyText::boolean(value.boolean().value_or(false));
}

// A rule's sources: IPv4 and IPv6 ranges, prefix lists and referenced groups, so that a rule
// open only to ::/0 or to another group never reads as having no source.
std::string ruleSources(const AnswerNode &permission)
{
    // The sources keep this order, ranges first and groups last, however the answer arranges its
    // members: ::/0, pl-1 and sg-1 give ::/0,pl-1,sg-1.
    std::vector<std::string> sources = texts(permission["ipRanges"].items(), "cidrIp");
    // The loop keeps the temporary list alive until it ends, so its strings can be moved out
    // instead of copied.
    for (auto &range : texts(permission["ipv6Ranges"].items(), "cidrIpv6"))
        sources.push_back(std::move(range));
    for (auto &list : texts(permission["prefixListIds"].items(), "prefixListId"))
        sources.push_back(std::move(list));
    for (auto &group : texts(permission["groups"].items(), "groupId"))
        sources.push_back(std::move(group));
    return PropertyText::joined(sources, ",");
}

// A port as text, or * when the rule names none. The test is for presence, not for a non-zero
// number, so port 0 prints as 0.
std::string portText(const AnswerNode &port)
{
    const auto number = port.integer();
    return number ? PropertyText::integer(*number) : "*";
}

// One rule in the form protocol:from-to from sources, for example tcp:443-443 from ::/0. A rule
// with neither protocol nor ports starts with all:*-*. The word all stands in only for an absent
// protocol; a protocol given as -1 is kept as -1.
std::string ruleText(const AnswerNode &permission)
{
    return permission["ipProtocol"].string().value_or("all") + ":"
        + portText(permission["fromPort"]) + "-" + portText(permission["toPort"]) + " from "
        + ruleSources(permission);
}

// The member that names where a route leads, in the order a route is most usefully known by.
constexpr const char *routeTargets[] = {
    "gatewayId",
    "natGatewayId",
    "instanceId",
    "vpcPeeringConnectionId",
    "transitGatewayId",
    "networkInterfaceId",
    "egressOnlyInternetGatewayId",
    "carrierGatewayId",
    "localGatewayId",
    "coreNetworkArn",
};

// One route in the form destination -> target. The IPv4 block is preferred, then the IPv6 block,
// and a route with neither reads as unknown. With only the IPv6 block ::/0 and the egress-only
// gateway eigw-1 the text is ::/0 -> eigw-1.
std::string routeText(const AnswerNode &route)
{
    std::string destination = route["destinationCidrBlock"].string().value_or(
        route["destinationIpv6CidrBlock"].string().value_or("unknown"));
    // Stays as it is when the route carries none of the members in routeTargets.
    std::string target = "local";
    for (const char *member : routeTargets) {
        // The first member present ends the search, so the order of routeTargets decides: a route
        // with both an instanceId and a networkInterfaceId shows the instance.
        if (auto id = route[member].string()) {
            target = std::move(*id);
            break;
        }
    }
    return destination + " -> " + target;
}

} // namespace

std::vector<AWSResource> EC2Scanner::scanVPCs() const
{
    return describe(client, "DescribeVpcs", "vpcSet", [](const AnswerNode &item, auto &result) {
        const auto id = item["vpcId"].string();
        if (!id)
            return;
        // A VPC gets no parent: it is the top that subnets, security groups, gateways and route
        // tables hang from through their vpcId.
        AWSResource vpc = named(*id, AWSServiceType::vpc, item);
        putText(vpc, ResourceProperties::cidrBlock, item["cidrBlock"]);
        putText(vpc, ResourceProperties::state, item["state"]);
        putFlagOrFalse(vpc, "isDefault", item["isDefault"]);
        putText(vpc, "ownerId", item["ownerId"]);
        putText(vpc, ResourceProperties::instanceTenancy, item["instanceTenancy"]);
        result.push_back(std::move(vpc));
    });
}

std::vector<AWSResource> EC2Scanner::scanSubnets() const
{
    return describe(
        client, "DescribeSubnets", "subnetSet", [](const AnswerNode &item, auto &result) {
            const auto id = item["subnetId"].string();
            if (!id)
                return;
            AWSResource subnet = named(*id, AWSServiceType::subnet, item);
            putText(subnet, ResourceProperties::cidrBlock, item["cidrBlock"]);
            putText(subnet, ResourceProperties::availabilityZone, item["availabilityZone"]);
            putFlagOrFalse(
                subnet, ResourceProperties::mapPublicIpOnLaunch, item["mapPublicIpOnLaunch"]);
            putText(subnet, ResourceProperties::state, item["state"]);
            putText(subnet, "availabilityZoneId", item["availabilityZoneId"]);
            putInteger(subnet, "availableIpAddressCount", item["availableIpAddressCount"]);
            // The parent is the bare VPC id, the same text that scanVPCs uses as the record's id,
            // so the two can be matched.
            subnet.parentID = item["vpcId"].string();
            result.push_back(std::move(subnet));
        });
}

std::vector<AWSResource> EC2Scanner::scanInstances() const
{
    return describe(client, "DescribeInstances", "reservationSet",
        [](const AnswerNode &reservation, auto &result) {
            // EC2 groups instances by reservation, so the paged item is a reservation and this
            // loop yields the machines: two reservations holding one and three instances give four
            // records.
            for (const auto &item : reservation["instancesSet"].items()) {
                const auto id = item["instanceId"].string();
                // Only this instance is skipped; returning here would also lose the rest of its
                // reservation.
                if (!id)
                    continue;
                AWSResource instance = named(*id, AWSServiceType::ec2, item);
                putText(instance, ResourceProperties::instanceType, item["instanceType"]);
                // The exports rebuild the instance from its image.
                putText(instance, ResourceProperties::imageId, item["imageId"]);
                putText(instance, ResourceProperties::state, item["instanceState"]["name"]);
                putText(instance, "privateIpAddress", item["privateIpAddress"]);
                // EC2 calls the public address just ipAddress, so the property key differs from
                // the member it is read from.
                putText(instance, "publicIpAddress", item["ipAddress"]);
                putText(instance, "platform", item["platformDetails"]);
                putText(instance, ResourceProperties::availabilityZone,
                    item["placement"]["availabilityZone"]);
                putDate(instance, "launchTime", item["launchTime"]);
                putText(instance, "architecture", item["architecture"]);
                // An instance hangs from its subnet rather than its VPC, and its security groups
                // become associations. Without a subnetId it has no parent.
                instance.parentID = item["subnetId"].string();
                instance.associatedIDs = texts(item["groupSet"].items(), "groupId");
                result.push_back(std::move(instance));
            }
        });
}

std::vector<AWSResource> EC2Scanner::scanSecurityGroups() const
{
    return describe(client, "DescribeSecurityGroups", "securityGroupInfo",
        [](const AnswerNode &item, auto &result) {
            const auto id = item["groupId"].string();
            if (!id)
                return;
            AWSResource group;
            group.id = *id;
            group.serviceType = AWSServiceType::securityGroup;
            const auto groupName = item["groupName"].string();
            // The group's own name comes first, then the Name tag, then the id. The helper named
            // would put the tag first and never look at groupName, so the record is built by hand.
            group.name = groupName ? *groupName : extractName(item["tagSet"]).value_or(*id);
            putText(group, ResourceProperties::description, item["groupDescription"]);
            putText(group, "groupName", item["groupName"]);
            std::vector<std::string> rules;
            for (const auto &permission : item["ipPermissions"].items())
                rules.push_back(ruleText(permission));
            // Semicolons keep the rules apart, since the sources inside one rule are joined by
            // commas. Only ipPermissions is read, so the list covers inbound traffic alone.
            putList(group, "inboundRules", rules, "; ");
            group.parentID = item["vpcId"].string();
            result.push_back(std::move(group));
        });
}

std::vector<AWSResource> EC2Scanner::scanInternetGateways() const
{
    return describe(client, "DescribeInternetGateways", "internetGatewaySet",
        [](const AnswerNode &item, auto &result) {
            const auto id = item["internetGatewayId"].string();
            if (!id)
                return;
            AWSResource gateway = named(*id, AWSServiceType::internetGateway, item);
            const auto attachments = item["attachmentSet"].items();
            // Calling front on an empty list is undefined, so a detached gateway skips this block
            // and has neither state nor parent. Otherwise the first attachment supplies both, and
            // the state is that of the attachment.
            if (!attachments.empty()) {
                putText(gateway, ResourceProperties::state, attachments.front()["state"]);
                gateway.parentID = attachments.front()["vpcId"].string();
            }
            result.push_back(std::move(gateway));
        });
}

std::vector<AWSResource> EC2Scanner::scanNATGateways() const
{
    return describe(
        client, "DescribeNatGateways", "natGatewaySet", [](const AnswerNode &item, auto &result) {
            const auto id = item["natGatewayId"].string();
            if (!id)
                return;
            AWSResource gateway = named(*id, AWSServiceType::natGateway, item);
            putText(gateway, ResourceProperties::state, item["state"]);
            putText(gateway, ResourceProperties::subnetId, item["subnetId"]);
            putText(gateway, "connectivityType", item["connectivityType"]);
            putList(gateway, "publicIps", texts(item["natGatewayAddressSet"].items(), "publicIp"));
            // The parent is the VPC, unlike an instance, whose parent is its subnet; the gateway's
            // subnet is kept as a property instead.
            gateway.parentID = item["vpcId"].string();
            result.push_back(std::move(gateway));
        });
}

std::vector<AWSResource> EC2Scanner::scanRouteTables() const
{
    return describe(
        client, "DescribeRouteTables", "routeTableSet", [](const AnswerNode &item, auto &result) {
            const auto id = item["routeTableId"].string();
            if (!id)
                return;
            AWSResource table = named(*id, AWSServiceType::routeTable, item);
            // Kept in a variable because the routes are walked twice, once for their text and once
            // for the links.
            const auto routes = item["routeSet"].items();
            std::vector<std::string> routeTexts;
            for (const auto &route : routes)
                routeTexts.push_back(routeText(route));
            putList(table, "routes", routeTexts, "; ");
            const auto subnets = texts(item["associationSet"].items(), "subnetId");
            putList(table, "subnetAssociations", subnets);
            table.parentID = item["vpcId"].string();
            // This assignment must come before the loop below, which appends gateways to the same
            // list; placed after it, the assignment would wipe them out.
            table.associatedIDs = subnets;
            for (const auto &route : routes) {
                const auto gateway = route["gatewayId"].string();
                // The route inside the VPC carries the gatewayId local, which is no resource to
                // link to. Repeats are kept: two routes through igw-1 add it twice.
                if (gateway && *gateway != "local")
                    table.associatedIDs.push_back(*gateway);
                // Internet and NAT gateways are linked this way; a transit gateway or peering
                // connection appears in the route text but adds no association.
                if (auto nat = route["natGatewayId"].string())
                    table.associatedIDs.push_back(std::move(*nat));
            }
            result.push_back(std::move(table));
        });
}
