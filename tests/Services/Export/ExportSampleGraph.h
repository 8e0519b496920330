/*
 * Builds one fixed graph in memory for checking exporters against awkward input. A local helper
 * turns each short call into a resource and inserts it, and the finished graph is returned by
 * value, with no edges added. Resources point at each other by id, either as a parent or inside a
 * property such as "subnetId", so an id spelled differently here silently becomes a dangling
 * reference. Some ids dangle on purpose, so check for them before renaming or removing a resource.
 */
#pragma once

#include "Models/InfrastructureGraph.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nimbrel::test {

// A graph of every exported kind (and two that no export writes), with the names and values
// that are hard to write: equal names in one kind and across kinds, names that reduce to
// nothing, quotes, template sequences, line breaks, parents outside the graph or of the wrong
// kind, and property values that are not plain numbers.
inline InfrastructureGraph exportSampleGraph()
{
    using enum AWSServiceType;
    using Properties = std::map<std::string, std::string>;
    InfrastructureGraph graph;
    // The last field of AWSResource, its associated ids, stays empty here, so parent and
    // properties are the links an exporter gets.
    const auto add
        = [&](std::string id, AWSServiceType kind, std::string name, Properties properties = {},
              std::optional<std::string> parent = std::nullopt) {
              graph.resources.insert(AWSResource {std::move(id), kind, std::move(name),
                  std::move(properties), std::move(parent), {}});
          };

    add("vpc-prod", vpc, "prod", {{"cidrBlock", "10.0.0.0/16"}, {"instanceTenancy", "default"}});
    add("vpc-stg", vpc, "staging");
    // Capitals sort first.
    add("vpc-zeta", vpc, "Zeta", {{"cidrBlock", "10.9.0.0/16"}});

    add("subnet-web-a", subnet, "web-a",
        {{"cidrBlock", "10.0.1.0/24"}, {"availabilityZone", "eu-west-2a"},
            {"mapPublicIpOnLaunch", "true"}},
        "vpc-prod");
    // This subnet and the next share the name "app" in different VPCs, so a label made from the
    // name alone would be declared twice.
    add("subnet-app-prod", subnet, "app",
        {{"cidrBlock", "10.0.11.0/24"}, {"mapPublicIpOnLaunch", "false"}}, "vpc-prod");
    add("subnet-app-stg", subnet, "app", {{"cidrBlock", "10.1.11.0/24"}}, "vpc-stg");
    add("subnet-app2", subnet, "app2", {{"cidrBlock", "10.1.12.0/24"}}, "vpc-stg");
    // No resource has the id "vpc-0a1", so this parent leads nowhere, as it does for "igw-orphan"
    // and "lb-lost". The capital in "True" tests how strictly the flag is read.
    add("subnet-odd", subnet, "True-ish", {{"mapPublicIpOnLaunch", "True"}}, "vpc-0a1");

    add("igw-prod", internetGateway, "prod-igw", {{"state", "available"}}, "vpc-prod");
    add("igw-loose", internetGateway, "loose");
    add("igw-orphan", internetGateway, "orphan", {}, "vpc-0a1");

    add("nat-prod", natGateway, "prod-nat", {{"subnetId", "subnet-web-a"}}, "vpc-prod");
    // "subnet-0ab1" is not in the graph, while the parent VPC is: the gateway has a valid parent
    // and an unresolvable subnet.
    add("nat-lost", natGateway, "lost-nat", {{"subnetId", "subnet-0ab1"}}, "vpc-prod");

    add("sg-prod-default", securityGroup, "default",
        {{"description", "default VPC security group"}}, "vpc-prod");
    add("sg-stg-default", securityGroup, "default", {{"description", "default VPC security group"}},
        "vpc-stg");
    // After C++ unescaping the text holds plain double quotes, one backslash, and the openings of
    // an HCL interpolation and an HCL directive.
    add("sg-web", securityGroup, "web",
        {{"description", "Bob's \"web\" tier: ${var.port} %{if true} C:\\path 100% $5"}},
        "vpc-prod");
    // "prod-igw" without its hyphen and with a capital, followed by "Attachment", gives this same
    // name, so it can clash with one derived from that gateway.
    add("sg-taken", securityGroup, "ProdigwAttachment", {}, "vpc-prod");

    add("i-web", ec2, "web-1",
        {{"imageId", "ami-0abc1234"}, {"instanceType", "t3.micro"},
            {"availabilityZone", "eu-west-2a"}},
        "subnet-web-a");
    // Terraform identifiers cannot start with a digit, so this name cannot serve as a label
    // unchanged.
    add("i-3tier", ec2, "3tier");
    // An instance whose parent is a VPC names no subnet block.
    add("i-odd", ec2, "misplaced", {{"instanceType", "t3.nano"}}, "vpc-prod");

    add("db-orders", rds, "orders-db",
        {{"engine", "postgres"}, {"instanceClass", "db.t3.small"}, {"allocatedStorageGB", "20"},
            {"multiAZ", "false"}},
        "vpc-prod");
    // Written unquoted into YAML, the storage value would end its line and add a key named "Evil".
    add("db-legacy", rds, "legacy",
        {{"allocatedStorageGB", "20\n    Evil: true"}, {"multiAZ", "yes"}});

    add("fn-thumb", lambda, "thumbnailer",
        {{"runtime", "python3.12"}, {"handler", "app.handler"}, {"timeout", "3s"},
            {"memorySize", "128 MB"}});
    // A leading zero and a word; the next function adds a fraction and a negative size.
    add("fn-cron", lambda, "cron", {{"timeout", "030"}, {"memorySize", "lots"}});
    add("fn-odd", lambda, "odd", {{"timeout", "3.5s"}, {"memorySize", "-1 MB"}});

    add("s3-bob", s3, "Bob's bucket");
    add("s3-punct", s3, "!!!");
    add("s3-prod", s3, "prod");
    add("s3-template", s3, "${jndi} %{x} $${kept}");

    // The subnet list is one comma-separated string, and its middle id is not in the graph, so two
    // of the three can be resolved.
    add("lb-web", elb, "web-alb",
        {{"type", "Network"}, {"subnetIds", "subnet-web-a, subnet-gone, subnet-app-prod"}},
        "vpc-prod");
    add("lb-plain", elb, "plain-alb");
    add("lb-lost", elb, "lost-alb", {}, "vpc-0a1");

    add("apigw-orders", apiGateway, "orders-api", {{"description", "Orders\nand payments\t(v2)"}});
    add("apigw-unicode", apiGateway, "Ünïcode API");

    // Never exported.
    add("rtb-1", routeTable, "main", {}, "vpc-prod");
    add("sqs-1", sqs, "jobs");
    return graph;
}

} // namespace nimbrel::test
