// The three exports of generated accounts: run `build/tools/nimbrel-export-benchmark`
// (offscreen; no display needed). Aim on a developer machine: the PDF of a 50,000-resource map
// in 3 s or less.

#include "Services/Export/CloudFormationExporter.h"
#include "Services/Export/TerraformExporter.h"
#include "Views/Export/PDFExporter.h"
#include "Views/Map/LayoutEngine.h"

#include "support/GeneratedAccount.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

using nimbrel::tools::generatedGraph;

// Graph and layout are made before the loop, so the time measured is that of building the exporter
// and its document.
void BM_PDF(benchmark::State &state)
{
    const InfrastructureGraph graph = generatedGraph(static_cast<int>(state.range(0)));
    const LayoutEngine::Result layout = LayoutEngine().layout(graph);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const auto document
            = PDFExporter {layout.nodes, layout.edges, layout.groups, "benchmark"}.exportDocument();
        // Keeps the size of the last document, or 0 when the exporter returned none, so an export
        // without a result shows as 0 MB.
        bytes = document ? document->size() : 0;
    }
    state.counters["resources"] = static_cast<double>(graph.resources.size());
    // Decimal megabytes: 2,500,000 bytes read 2.5.
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_PDF)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_CloudFormation(benchmark::State &state)
{
    const InfrastructureGraph graph = generatedGraph(static_cast<int>(state.range(0)));
    // The exporter is built anew in each pass and counts towards the time. DoNotOptimize keeps the
    // compiler from dropping a text nothing else reads.
    for (auto _ : state)
        benchmark::DoNotOptimize(CloudFormationExporter {graph, "benchmark"}.exportText());
}
BENCHMARK(BM_CloudFormation)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_Terraform(benchmark::State &state)
{
    const InfrastructureGraph graph = generatedGraph(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(TerraformExporter {graph, "us-east-1"}.exportText());
}
BENCHMARK(BM_Terraform)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QGuiApplication, which picks its platform when constructed. A platform
    // already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Takes the benchmark flags out of argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
