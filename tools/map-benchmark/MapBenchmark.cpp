// The map's layout and drawing on generated accounts: run `nimbrel-map-benchmark` from the
// build tree (offscreen; no display needed). Aims on a developer machine, for a 1200 × 800
// canvas: 50,000 resources laid out in 100 ms or less; a pan frame of the map screen in 8 ms or
// less at any zoom for 10,000 and 50,000 resources; a zoom step settled (its exact frame drawn)
// in 100 ms or less at 10,000; a stored 50,000-resource project shown as its fitted map in
// 300 ms or less; a rescan's 50,000-resource graph stored in 200 ms or less.

#include "Platform/ProjectStore.h"
#include "ViewModels/InfrastructureViewModel.h"
#include "Views/Map/InfrastructureMapModel.h"
#include "Views/Map/LayoutEngine.h"
#include "Views/Map/MapCanvasRenderer.h"
#include "Views/Map/MapFrameCache.h"
#include "Views/Map/MapViewport.h"

#include "support/GeneratedAccount.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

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
    MapCanvasRenderer renderer = MapCanvasRenderer::forLayout(layout);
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

const QSize canvasSize(1200, 800);

// The map screen's model over a stored project, on screen in a 1200 × 800 canvas.
struct OpenMap
{
    std::shared_ptr<InfrastructureViewModel> viewModel;
    std::unique_ptr<InfrastructureMapModel> model;

    explicit OpenMap(std::shared_ptr<Project> project)
        : viewModel(InfrastructureViewModel::make(std::move(project)))
        , model(std::make_unique<InfrastructureMapModel>(viewModel))
    {
        model->appeared();
        model->viewport().canvasSizeChanged(QSizeF(canvasSize));
    }

    MapFrameCache::Scene scene() const
    {
        return {&model->layout(), model->layoutGeneration(), std::nullopt, std::nullopt};
    }
    MapFrameCache::Transform transform() const
    {
        return {model->viewport().scale(), model->viewport().offset()};
    }
};

// A store in a scratch folder holding one project with the generated graph.
struct StoredProject
{
    QTemporaryDir folder;
    std::string path = folder.path().toStdString() + "/projects.sqlite";

    explicit StoredProject(const InfrastructureGraph &graph)
    {
        ProjectStore store(path);
        const auto project = Project::create("Benchmark", "eu-west-1", "benchmark");
        store.insert(project);
        project->saveGraph(graph);
    }
};

void BM_GraphEncode(benchmark::State &state)
{
    const InfrastructureGraph graph = generatedGraph(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string json = graph.toJSON();
        bytes = json.size();
        benchmark::DoNotOptimize(json.data());
    }
    state.counters["KiB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_GraphEncode)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_GraphDecode(benchmark::State &state)
{
    const std::string json = generatedGraph(static_cast<int>(state.range(0))).toJSON();
    for (auto _ : state) {
        const auto graph = InfrastructureGraph::fromJSON(json);
        benchmark::DoNotOptimize(graph->resources.size());
    }
}
BENCHMARK(BM_GraphDecode)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// What a rescan does with its graph once the scan has delivered it: encode it and write it
// through to the store, on the main thread.
void BM_StoreRescannedGraph(benchmark::State &state)
{
    const InfrastructureGraph graph = generatedGraph(static_cast<int>(state.range(0)));
    const StoredProject stored(generatedGraph(100));
    ProjectStore store(stored.path);
    const auto project = store.projects().front();
    for (auto _ : state)
        project->saveGraph(graph);
}
BENCHMARK(BM_StoreRescannedGraph)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// From opening a stored project to its fitted map on the canvas: the graph read and decoded,
// laid out and fitted, and the first frame drawn.
void BM_OpenStoredProjectToFittedMap(benchmark::State &state)
{
    const StoredProject stored(generatedGraph(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        ProjectStore store(stored.path);
        OpenMap map(store.projects().front());
        MapFrameCache cache;
        cache.update(map.scene(), map.transform(), canvasSize, 1, false);
        benchmark::DoNotOptimize(cache.frame().constBits());
    }
}
BENCHMARK(BM_OpenStoredProjectToFittedMap)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// One frame of a drag on the map screen: the kept frame moved and the uncovered bands drawn,
// a few points a frame, back and forth.
void panFrames(benchmark::State &state, View view)
{
    const StoredProject stored(generatedGraph(static_cast<int>(state.range(0))));
    ProjectStore store(stored.path);
    OpenMap map(store.projects().front());
    MapViewport &viewport = map.model->viewport();
    if (view == View::centreAtScale1) {
        const QRectF bounds = *viewport.contentBounds;
        viewport.zoom(1);
        viewport.setOffset(QSizeF(canvasSize.width() / 2.0 - bounds.center().x(),
            canvasSize.height() / 2.0 - bounds.center().y()));
    }
    MapFrameCache cache;
    cache.update(map.scene(), map.transform(), canvasSize, 1, false);
    int step = 0;
    for (auto _ : state) {
        const double direction = (step++ / 40) % 2 == 0 ? 1 : -1;
        viewport.setOffset(viewport.offset() + QSizeF(7 * direction, -4 * direction));
        if (cache.update(map.scene(), map.transform(), canvasSize, 1, true)
            != MapFrameCache::Result::moved)
            state.SkipWithError("the pan was not previewed");
        benchmark::DoNotOptimize(cache.frame().constBits());
    }
    state.counters["scale"] = viewport.scale();
}

void BM_PanFrameFitted(benchmark::State &state)
{
    panFrames(state, View::fitted);
}
BENCHMARK(BM_PanFrameFitted)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_PanFrameScale1(benchmark::State &state)
{
    panFrames(state, View::centreAtScale1);
}
BENCHMARK(BM_PanFrameScale1)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A zoom step by the zoom-in button from the fitted view, and its exact frame: what the
// screen shows once the step has settled.
void BM_ZoomStepSettled(benchmark::State &state)
{
    const StoredProject stored(generatedGraph(static_cast<int>(state.range(0))));
    ProjectStore store(stored.path);
    OpenMap map(store.projects().front());
    MapFrameCache cache;
    cache.update(map.scene(), map.transform(), canvasSize, 1, false);
    for (auto _ : state) {
        state.PauseTiming();
        map.model->fitToView();
        cache.update(map.scene(), map.transform(), canvasSize, 1, false);
        state.ResumeTiming();
        map.model->zoomIn();
        cache.update(map.scene(), map.transform(), canvasSize, 1, false);
        benchmark::DoNotOptimize(cache.frame().constBits());
    }
    state.counters["scale"] = map.model->viewport().scale();
}
BENCHMARK(BM_ZoomStepSettled)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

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
