#pragma once

#include "Models/InfrastructureGraph.h"

#include <optional>
#include <string>

// The graph's network, instances, databases, functions, buckets, load balancers and REST APIs as
// a Terraform configuration for the AWS provider. Values the graph lacks become placeholders
// ("CHANGE_NOW", "REPLACE_WITH_DEPLOYMENT_PACKAGE", a zero image id); the database's master
// password is left for the service to create and keep. References come from the records'
// parents and a NAT gateway's subnet, and only to blocks that the configuration declares.
struct TerraformExporter
{
    InfrastructureGraph graph;
    // The provider's region: the project's. Without one it is read from the first availability
    // zone in the graph, else "us-east-1".
    std::optional<std::string> region;

    // The configuration: every line ends in a line feed. Pure; never fails.
    std::string exportText() const;

private:
    class Writer;

    std::string detectRegion() const;
};
