#include "Services/AI/InfrastructureSerializer.h"

#include "Platform/UnicodeText.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

using Resources = std::vector<AWSResource>;

std::string property(const AWSResource &resource, const std::string &key, std::string_view fallback)
{
    const auto found = resource.properties.find(key);
    return found == resource.properties.end() ? std::string(fallback) : found->second;
}

// The graph's per-VPC gateway, group, table and balancer lists carry no order of their own, and
// its name-sorted lists keep equal names in insertion order; ids settle both.
Resources byNameThenID(Resources resources)
{
    std::stable_sort(
        resources.begin(), resources.end(), [](const AWSResource &a, const AWSResource &b) {
            if (a.name != b.name)
                return UnicodeText::scalarLess(a.name, b.name);
            return a.id < b.id;
        });
    return resources;
}

std::string count(const Resources &resources)
{
    return std::to_string(resources.size());
}

void appendVPC(
    std::vector<std::string> &lines, const InfrastructureGraph &graph, const AWSResource &vpc)
{
    lines.push_back("VPC: " + vpc.name + " (ID: " + vpc.id + ")");
    if (const auto cidr = vpc.properties.find("cidrBlock"); cidr != vpc.properties.end())
        lines.push_back("  CIDR: " + cidr->second);

    if (const Resources subnets = byNameThenID(graph.subnets(vpc.id)); !subnets.empty()) {
        lines.push_back("  Subnets (" + count(subnets) + "):");
        for (const AWSResource &subnet : subnets) {
            const auto isPublic = subnet.properties.find("mapPublicIpOnLaunch");
            const bool publicAccess
                = isPublic != subnet.properties.end() && isPublic->second == "true";
            lines.push_back("    - " + subnet.name + " [" + (publicAccess ? "Public" : "Private")
                + "] AZ: " + property(subnet, "availabilityZone", "unknown")
                + ", CIDR: " + property(subnet, "cidrBlock", ""));
            for (const AWSResource &instance : byNameThenID(graph.instances(subnet.id))) {
                lines.push_back("      EC2: " + instance.name
                    + " (Type: " + property(instance, "instanceType", "unknown")
                    + ", State: " + property(instance, "state", "unknown") + ")");
            }
        }
    }

    if (const Resources gateways = byNameThenID(graph.internetGateways(vpc.id));
        !gateways.empty()) {
        std::string names;
        for (const AWSResource &gateway : gateways)
            names += (names.empty() ? "" : ", ") + gateway.name;
        lines.push_back("  Internet Gateways: " + names);
    }
    if (const Resources nats = byNameThenID(graph.natGateways(vpc.id)); !nats.empty()) {
        lines.push_back("  NAT Gateways (" + count(nats) + "):");
        for (const AWSResource &nat : nats)
            lines.push_back(
                "    - " + nat.name + " in subnet " + property(nat, "subnetId", "unknown"));
    }
    if (const Resources groups = byNameThenID(graph.securityGroups(vpc.id)); !groups.empty()) {
        lines.push_back("  Security Groups (" + count(groups) + "):");
        for (const AWSResource &group : groups)
            lines.push_back("    - " + group.name + ": " + property(group, "description", ""));
    }
    if (const Resources tables = byNameThenID(graph.routeTables(vpc.id)); !tables.empty()) {
        lines.push_back("  Route Tables (" + count(tables) + "):");
        for (const AWSResource &table : tables)
            lines.push_back("    - " + table.name);
    }
    if (const Resources balancers = byNameThenID(graph.loadBalancers(vpc.id)); !balancers.empty()) {
        lines.push_back("  Load Balancers (" + count(balancers) + "):");
        for (const AWSResource &balancer : balancers) {
            lines.push_back("    - " + balancer.name
                + " (Type: " + property(balancer, "type", "unknown")
                + ", Scheme: " + property(balancer, "scheme", "unknown") + ")");
        }
    }

    Resources databases = byNameThenID(graph.children(vpc.id));
    std::erase_if(databases,
        [](const AWSResource &child) { return child.serviceType != AWSServiceType::rds; });
    if (!databases.empty()) {
        lines.push_back("  RDS Instances (" + count(databases) + "):");
        for (const AWSResource &db : databases) {
            lines.push_back("    - " + db.name + " (Engine: " + property(db, "engine", "unknown")
                + ", Class: " + property(db, "instanceClass", "unknown")
                + ", MultiAZ: " + property(db, "multiAZ", "false")
                + ", Encrypted: " + property(db, "storageEncrypted", "false") + ")");
        }
    }
    lines.emplace_back();
}

void appendGlobalGroups(std::vector<std::string> &lines, const InfrastructureGraph &graph)
{
    const Resources global = byNameThenID(graph.globalResources());
    for (const AWSServiceType kind : allCases<AWSServiceType>()) {
        bool any = false;
        for (const AWSResource &resource : global) {
            if (resource.serviceType != kind)
                continue;
            if (!any)
                lines.push_back("--- " + std::string(rawValue(kind)) + " (Global) ---");
            any = true;
            lines.push_back("  " + resource.name);
            // std::map keeps its keys in byte order, which for UTF-8 is code-point order.
            for (const auto &[key, value] : resource.properties)
                lines.push_back("    " + key + ": " + value);
        }
        if (any)
            lines.emplace_back();
    }
}

void appendRelationships(std::vector<std::string> &lines, const InfrastructureGraph &graph)
{
    const auto nameOf = [&graph](const std::string &id) {
        const AWSResource *resource = graph.resources.find(id);
        return resource == nullptr ? id : resource->name;
    };
    bool any = false;
    for (const GraphEdge &edge : graph.edges) {
        if (edge.relationship == EdgeRelationship::contains)
            continue;
        if (!any)
            lines.emplace_back("--- RELATIONSHIPS ---");
        any = true;
        lines.push_back("  " + nameOf(edge.sourceID) + " --["
            + std::string(rawValue(edge.relationship)) + "]--> " + nameOf(edge.targetID));
    }
    if (any)
        lines.emplace_back();
}

} // namespace

std::string InfrastructureSerializer::serialize(const InfrastructureGraph &graph)
{
    std::vector<std::string> lines {
        "=== AWS INFRASTRUCTURE INVENTORY ===",
        "Total Resources: " + std::to_string(graph.resources.size()),
        "",
    };
    if (const Resources vpcs = byNameThenID(graph.vpcs()); !vpcs.empty()) {
        lines.emplace_back("--- VPCs ---");
        for (const AWSResource &vpc : vpcs)
            appendVPC(lines, graph, vpc);
    }
    appendGlobalGroups(lines, graph);
    appendRelationships(lines, graph);

    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return text;
}
