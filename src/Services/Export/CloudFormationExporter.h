#pragma once

#include "Models/InfrastructureGraph.h"

#include <string>

// The graph's network, instances, databases, functions, buckets, load balancers and REST APIs as
// an AWS CloudFormation template in YAML. Values the graph lacks become placeholders
// ("CHANGE_NOW", a zero image id, an inline function body); the database's master password is
// left for the service to create and keep. References come from the records' parents only, and
// only to blocks that the template holds.
struct CloudFormationExporter
{
    InfrastructureGraph graph;
    // Named in the template's description.
    std::string projectName;

    // The template: every line ends in a line feed. Pure; never fails.
    std::string exportText() const;

private:
    class Writer;
};
