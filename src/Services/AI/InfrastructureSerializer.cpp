/*
 * Writes the graph as indented text lines, which are joined once at the end. serialize() starts
 * with a title and a total, then calls appendVPC() for each VPC, appendGlobalGroups() and
 * appendRelationships(), all pushing onto one shared vector, so the call order is the order of the
 * text. Sections without entries are left out entirely, and the ones written close with an empty
 * line. Resource lists go through byNameThenID() first, which makes the output independent of
 * their stored order.
 */
#include "Services/AI/InfrastructureSerializer.h"

#include "Models/ResourceProperties.h"
#include "Platform/TextLines.h"
#include "Platform/UnicodeText.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

namespace Key = ResourceProperties;
using Resources = std::vector<AWSResource>;

// The graph's per-VPC gateway, group, table and balancer lists carry no order of their own, and
// its name-sorted lists keep equal names in insertion order; ids settle both.
Resources byNameThenID(Resources resources)
{
    // Sorts the by-value parameter, so the graph's own lists stay untouched. Ids count only when
    // the names are identical: "web" with id "i-1" comes before "web" with id "i-2".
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

// Only the first line and the closing empty line are unconditional. A VPC with one subnet, no CIDR
// and nothing else gives its name line, "  Subnets (1):", the subnet's line and an empty line.
// Instances are reached through their subnet, so a VPC without subnets lists none here.
void appendVPC(
    std::vector<std::string> &lines, const InfrastructureGraph &graph, const AWSResource &vpc)
{
    lines.push_back("VPC: " + vpc.name + " (ID: " + vpc.id + ")");
    if (const std::string *cidr = Key::value(vpc, Key::cidrBlock))
        lines.push_back("  CIDR: " + *cidr);

    if (const Resources subnets = byNameThenID(graph.subnets(vpc.id)); !subnets.empty()) {
        lines.push_back("  Subnets (" + count(subnets) + "):");
        for (const AWSResource &subnet : subnets) {
            // A missing zone reads "unknown", while a missing CIDR leaves the label with nothing
            // after it.
            lines.push_back("    - " + subnet.name + " ["
                + (Key::isPublicSubnet(subnet) ? "Public" : "Private")
                + "] AZ: " + Key::valueOr(subnet, Key::availabilityZone, "unknown")
                + ", CIDR: " + Key::valueOr(subnet, Key::cidrBlock, ""));
            for (const AWSResource &instance : byNameThenID(graph.instances(subnet.id))) {
                lines.push_back("      EC2: " + instance.name
                    + " (Type: " + Key::valueOr(instance, Key::instanceType, "unknown")
                    + ", State: " + Key::valueOr(instance, Key::state, "unknown") + ")");
            }
        }
    }

    // Unlike the other lists, gateways share one line, separated by commas and without a count.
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
                "    - " + nat.name + " in subnet " + Key::valueOr(nat, Key::subnetId, "unknown"));
    }
    if (const Resources groups = byNameThenID(graph.securityGroups(vpc.id)); !groups.empty()) {
        lines.push_back("  Security Groups (" + count(groups) + "):");
        for (const AWSResource &group : groups)
            lines.push_back(
                "    - " + group.name + ": " + Key::valueOr(group, Key::description, ""));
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
                + " (Type: " + Key::valueOr(balancer, Key::type, "unknown")
                + ", Scheme: " + Key::valueOr(balancer, Key::scheme, "unknown") + ")");
        }
    }

    // The children can be of several service types, so the others are removed before the emptiness
    // test and the count; otherwise the heading could show a wrong number or stand above nothing.
    Resources databases = byNameThenID(graph.children(vpc.id));
    std::erase_if(databases,
        [](const AWSResource &child) { return child.serviceType != AWSServiceType::rds; });
    if (!databases.empty()) {
        lines.push_back("  RDS Instances (" + count(databases) + "):");
        for (const AWSResource &db : databases) {
            lines.push_back("    - " + db.name
                + " (Engine: " + Key::valueOr(db, Key::engine, "unknown")
                + ", Class: " + Key::valueOr(db, Key::instanceClass, "unknown")
                + ", MultiAZ: " + Key::valueOr(db, Key::multiAZ, "false")
                + ", Encrypted: " + Key::valueOr(db, Key::storageEncrypted, "false") + ")");
        }
    }
    lines.emplace_back();
}

void appendGlobalGroups(std::vector<std::string> &lines, const InfrastructureGraph &graph)
{
    const Resources global = byNameThenID(graph.globalResources());
    // Going through the kinds on the outside and the sorted list on the inside groups the
    // resources by kind, in the enum's case order, and keeps name order within each group. The
    // first match writes the heading, so a kind without resources leaves no trace.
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
    // An edge may point to an id that the graph has no resource for; the id itself then stands in
    // for the name.
    const auto nameOf = [&graph](const std::string &id) {
        const AWSResource *resource = graph.resources.find(id);
        return resource == nullptr ? id : resource->name;
    };
    bool any = false;
    for (const GraphEdge &edge : graph.edges) {
        // Skipped before the heading is written, so a graph that has only containment edges gets
        // no relationships section. The remaining edges appear in the order the graph yields them;
        // nothing is sorted here.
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
    // The total counts every resource in the graph, including those that no section below prints,
    // so it can exceed the number of listed entries. The empty third line also ends the text of an
    // empty graph: title, "Total Resources: 0", and a final line feed.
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

    return joinLines(lines);
}
