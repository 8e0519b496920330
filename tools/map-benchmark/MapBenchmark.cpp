// The map's layout and drawing on generated accounts: run `nimbrel-map-benchmark` from the
// build tree (offscreen; no display needed). Aims on a developer machine: 50,000 resources laid
// out in 100 ms or less; one 1200 × 800 frame of a 10,000-resource map in 8 ms or less.

#include "Views/Map/LayoutEngine.h"
#include "Views/Map/MapCanvasRenderer.h"
#include "Views/Map/MapViewport.h"

#include "support/GeneratedAccount.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using nimbrel::tools::generatedGraph;

void BM_Layout(benchmark::State &state)
{
    const InfrastructureGraph graph = generatedGraph(static_cast<int>(state.range(0)));
    std::size_t nodeCount = 0;
    for (auto _ : state) {
        const LayoutEngine::Result result = LayoutEngine().layout(graph);
        nodeCount = result.nodes.size();
        benchmark::DoNotOptimize(result.nodes.data());
    }
    state.counters["resources"] = static_cast<double>(graph.resources.size());
    state.counters["edges"] = static_cast<double>(graph.edges.size());
    state.counters["topLevelNodes"] = static_cast<double>(nodeCount);
}
BENCHMARK(BM_Layout)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

enum class View { fitted, centreAtScale1 };

// One frame into a 1200 × 800 canvas, the way the map screen draws it.
void renderFrames(benchmark::State &state, View view)
{
    const InfrastructureGraph graph = generatedGraph(static_cast<int>(state.range(0)));
    const LayoutEngine::Result layout = LayoutEngine().layout(graph);
    const QRectF bounds = layout.contentBounds().value_or(QRectF());

    const QSize canvas(1200, 800);
    MapViewport viewport;
    viewport.contentBounds = bounds;
    viewport.canvasSizeChanged(QSizeF(canvas));
    if (view == View::centreAtScale1) {
        viewport.zoom(1);
        viewport.setOffset(QSizeF(canvas.width() / 2.0 - bounds.center().x(),
            canvas.height() / 2.0 - bounds.center().y()));
    }

    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    MapCanvasRenderer renderer;
    renderer.nodes = layout.nodes;
    renderer.edges = layout.edges;
    renderer.groups = layout.groups;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(viewport.offset().width(), viewport.offset().height());
        painter.scale(viewport.scale(), viewport.scale());
        renderer.render(painter, QSizeF(canvas));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["scale"] = viewport.scale();
}

void BM_FrameFitted(benchmark::State &state)
{
    renderFrames(state, View::fitted);
}
BENCHMARK(BM_FrameFitted)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_FrameScale1AtCentre(benchmark::State &state)
{
    renderFrames(state, View::centreAtScale1);
}
BENCHMARK(BM_FrameScale1AtCentre)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Fonts need a GUI application, but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
