// Edge building on generated graphs: run `nimbrel-graph-benchmark` from the build tree.
// The builders must stay linear in the number of records and edges; a 50,000-resource graph
// builds its edges in well under a second.

#include "Models/InfrastructureGraph.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A regular account: VPCs of 10 subnets, 8 instances a subnet, each instance in two security
// groups of its VPC; the rest are buckets and functions outside every VPC.
InfrastructureGraph generatedGraph(int resourceCount)
{
    InfrastructureGraph graph;
    graph.resources.reserve(static_cast<std::size_t>(resourceCount));
    int made = 0;
    auto add = [&](AWSResource resource) {
        graph.resources.insert(std::move(resource));
        ++made;
    };
    for (int v = 0; made < resourceCount; ++v) {
        const std::string vpc = "vpc-" + std::to_string(v);
        add({vpc, AWSServiceType::vpc, vpc, {}, std::nullopt, {}});
        for (int g = 0; g < 2 && made < resourceCount; ++g)
            add({vpc + "-sg" + std::to_string(g), AWSServiceType::securityGroup, "sg", {}, vpc, {}});
        for (int s = 0; s < 10 && made < resourceCount; ++s) {
            const std::string subnet = vpc + "-subnet-" + std::to_string(s);
            add({subnet, AWSServiceType::subnet, subnet, {}, vpc, {}});
            for (int i = 0; i < 8 && made < resourceCount; ++i) {
                add({subnet + "-i" + std::to_string(i), AWSServiceType::ec2, "instance", {}, subnet,
                     {vpc + "-sg0", vpc + "-sg1", "sg-outside"}});
            }
        }
        for (int b = 0; b < 20 && made < resourceCount; ++b)
            add({vpc + "-bucket" + std::to_string(b), AWSServiceType::s3, "bucket", {}, {}, {}});
    }
    return graph;
}

void BM_BuildEdges(benchmark::State &state)
{
    const InfrastructureGraph source = generatedGraph(static_cast<int>(state.range(0)));
    std::size_t edgeCount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        InfrastructureGraph graph = source;
        state.ResumeTiming();
        graph.buildContainmentEdges();
        graph.buildAssociationEdges();
        edgeCount = graph.edges.size();
        benchmark::DoNotOptimize(graph.edges.data());
    }
    state.counters["resources"] = static_cast<double>(source.resources.size());
    state.counters["edges"] = static_cast<double>(edgeCount);
}
BENCHMARK(BM_BuildEdges)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_JSONRoundTrip(benchmark::State &state)
{
    InfrastructureGraph graph = generatedGraph(static_cast<int>(state.range(0)));
    graph.buildContainmentEdges();
    graph.buildAssociationEdges();
    for (auto _ : state) {
        auto read = InfrastructureGraph::fromJSON(graph.toJSON());
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_JSONRoundTrip)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
