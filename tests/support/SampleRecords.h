#pragma once

#include "Models/AIAssessment.h"
#include "Models/InfrastructureGraph.h"

#include <string>
#include <utility>
#include <vector>

namespace nimbrel::test {

// A small graph with every field in use: a parent in the graph, one outside it, none at all,
// properties, associations and edges of two kinds.
inline InfrastructureGraph sampleGraph(const std::string &vpcName = "main")
{
    InfrastructureGraph graph;
    graph.resources.insert(AWSResource {
        "vpc-1", AWSServiceType::vpc, vpcName, {{"cidrBlock", "10.0.0.0/16"}}, std::nullopt, {}});
    graph.resources.insert(AWSResource {"subnet-1", AWSServiceType::subnet, "public-a",
        {{"availabilityZone", "eu-west-1a"}, {"mapPublicIpOnLaunch", "true"}}, "vpc-1", {}});
    graph.resources.insert(
        AWSResource {"i-1", AWSServiceType::ec2, "web", {}, "subnet-1", {"sg-1", "sg-missing"}});
    graph.resources.insert(
        AWSResource {"sg-1", AWSServiceType::securityGroup, "web-sg", {}, "vpc-gone", {}});
    graph.buildContainmentEdges();
    graph.buildAssociationEdges();
    return graph;
}

// A graph of bare records, each named after its id: (id, kind) pairs.
inline InfrastructureGraph graphOf(
    const std::vector<std::pair<std::string, AWSServiceType>> &records)
{
    InfrastructureGraph graph;
    for (const auto &[id, kind] : records)
        graph.resources.insert(AWSResource {id, kind, id, {}, std::nullopt, {}});
    return graph;
}

inline AIAssessment sampleAssessment(const std::string &summary = "All good.")
{
    AIAssessment assessment;
    assessment.executiveSummary = summary;
    assessment.security.findings.push_back(
        {AIAssessment::Finding::Severity::warning, "Open port", "22 is open"});
    assessment.security.recommendations = {"Close it"};
    assessment.priorityActions.push_back({1, "Close port 22", "High"});
    return assessment;
}

} // namespace nimbrel::test
