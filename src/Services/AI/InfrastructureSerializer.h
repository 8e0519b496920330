#pragma once

#include "Models/InfrastructureGraph.h"

#include <string>

// The plain-text inventory of a graph that an AI provider receives as the description of the
// account: the VPC tree, the resources outside every VPC by kind, and the relationships.
namespace InfrastructureSerializer {

// Lines joined by single line feeds; the last line is empty, so the text ends with one line
// feed. Values go in as they are (nothing quoted, trimmed or shortened). Lists that the graph
// keeps unsorted come out by name, then id, so equal graphs give equal texts whatever order
// their records were inserted in. Pure; never fails.
std::string serialize(const InfrastructureGraph &graph);

} // namespace InfrastructureSerializer
