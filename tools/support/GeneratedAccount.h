/*
 * Builds an InfrastructureGraph of exactly the requested number of resources, without randomness,
 * so the same count gives the same graph again. VPC contents come first, until about 60 % of the
 * count is reached, and resources without a parent fill the rest. Both phases insert through one
 * local helper, whose running count ends the loops and caps the total.
 */
#pragma once

// Generated accounts for the benchmarks: graphs of any size that look like a real account.

#include "Models/InfrastructureGraph.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel::tools {

using Kind = AWSServiceType;

// A plausible account: per VPC an internet gateway, two NAT gateways, three public and three
// private subnets with instances (and functions in the private ones), security groups and
// route tables, the instances associated with security groups and the route tables routing to
// the gateways; about 40 % of the resources are outside every VPC, spread over 14 kinds.
inline InfrastructureGraph generatedGraph(int resourceCount)
{
    InfrastructureGraph graph;
    // The count must not be negative, since the cast would turn it into a huge size; zero gives an
    // empty graph.
    graph.resources.reserve(static_cast<std::size_t>(resourceCount));
    int made = 0;
    const auto add = [&](std::string id, Kind kind, std::string name,
                         std::optional<std::string> parent = std::nullopt,
                         std::map<std::string, std::string> properties = {},
                         std::vector<std::string> associated = {}) {
        // Refusing here lets the loops below overshoot without the graph exceeding the requested
        // size.
        if (made >= resourceCount)
            return false;
        graph.resources.insert(AWSResource {std::move(id), kind, std::move(name),
            std::move(properties), std::move(parent), std::move(associated)});
        ++made;
        return true;
    };
    // Pads to five digits by dropping the leading 1: 42 becomes 100042, then "00042". From 100000
    // on the digits repeat, so ids built from it are distinct only below that.
    const auto number = [](int n) { return std::to_string(100000 + n).substr(1); };

    const int inVpcs = resourceCount * 6 / 10;
    // The target is tested per VPC and per subnet, so whatever has been started is finished. For
    // 100 resources the target is 60, but the first VPC ends at 66, leaving 34 for the global
    // part.
    for (int v = 0; made < inVpcs; ++v) {
        const std::string vpc = "vpc-" + number(v);
        add(vpc, Kind::vpc, "vpc-" + number(v * 7919 % 100000), std::nullopt,
            {{"cidrBlock", "10." + std::to_string(v % 256) + ".0.0/16"}});
        add(vpc + "-igw", Kind::internetGateway, "igw-" + number(v), vpc);
        add(vpc + "-nat-a", Kind::natGateway, "nat-a-" + number(v), vpc);
        add(vpc + "-nat-b", Kind::natGateway, "nat-b-" + number(v), vpc);
        for (int g = 0; g < 4; ++g)
            add(vpc + "-sg" + std::to_string(g), Kind::securityGroup, "sg-" + std::to_string(g),
                vpc);
        for (int t = 0; t < 3; ++t) {
            add(vpc + "-rtb" + std::to_string(t), Kind::routeTable, "rt-" + std::to_string(t), vpc);
            graph.edges.push_back({vpc + "-rtb" + std::to_string(t),
                t == 0 ? vpc + "-igw" : vpc + "-nat-a", EdgeRelationship::routes});
        }
        for (int s = 0; s < 6 && made < inVpcs; ++s) {
            const bool isPublic = s < 3;
            const std::string subnet = vpc + "-subnet-" + std::to_string(s);
            add(subnet, Kind::subnet, (isPublic ? "public-" : "private-") + std::to_string(s), vpc,
                {{"mapPublicIpOnLaunch", isPublic ? "true" : "false"},
                    {"availabilityZone",
                        std::string("eu-west-1") + static_cast<char>('a' + s % 3)}});
            // Between 6 and 10, so i stays a single digit and the name number v * 100 + s * 10 + i
            // is unique within a VPC.
            const int instances = 6 + (v + s) % 5;
            for (int i = 0; i < instances; ++i) {
                const std::string id = subnet + "-i" + std::to_string(i);
                const std::string sg = vpc + "-sg" + std::to_string(i % 4);
                // The edge is added only if the instance was, so no edge starts at an instance the
                // cap refused.
                if (add(id, Kind::ec2, "app-server-" + number(v * 100 + s * 10 + i), subnet, {},
                        {sg}))
                    graph.edges.push_back({id, sg, EdgeRelationship::associates});
            }
            if (!isPublic)
                add(subnet + "-fn", Kind::lambda, "worker-function-" + number(v * 10 + s), subnet);
        }
    }
    const Kind globalKinds[] = {Kind::s3, Kind::iamRole, Kind::lambda, Kind::sqs, Kind::sns,
        Kind::dynamoDB, Kind::kms, Kind::secretsManager, Kind::cloudWatchAlarm, Kind::ecr,
        Kind::cloudFront, Kind::route53HostedZone, Kind::stepFunction, Kind::kinesis};
    for (int g = 0; made < resourceCount; ++g) {
        // The quadratic index mixes the kinds instead of cycling through them: g = 0 to 4 picks
        // entries 0, 1, 4, 10 and 3.
        const Kind kind = globalKinds[(g * g + g / 3) % std::size(globalKinds)];
        add("global-" + number(g), kind,
            std::string(rawValue(kind)) + "-" + number(g * 31 % 99991));
        if (kind == Kind::lambda && g > 0)
            graph.edges.push_back(
                {"global-" + number(g), "global-" + number(g - 1), EdgeRelationship::associates});
    }
    return graph;
}

} // namespace nimbrel::tools
