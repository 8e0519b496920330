// nimbrel-map: the map screen and the inspector of one project in a window, for working on
// them before (and beside) the application's workspace.
//   nimbrel-map [--store FILE] NAME                 opens the stored project NAME
//   nimbrel-map [--store FILE] --import GRAPH NAME   stores a new project NAME holding the graph
//                                                    of GRAPH.json, then opens it
//   nimbrel-map --graph GRAPH                        opens GRAPH.json as an unsaved project
// The store is the application's own unless --store names another file.

#include "DesignSystem/DSFontRegistrar.h"
#include "DesignSystem/ToQString.h"
#include "NimbrelApp.h"
#include "Platform/ProjectStore.h"
#include "ViewModels/InfrastructureViewModel.h"
#include "Views/Map/InfrastructureMapView.h"
#include "Views/Map/ResourceDetailView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QStackedWidget>

#include <iostream>
#include <memory>

namespace {

// Returns an empty optional both when the file cannot be opened and when its text holds no graph.
// Each case has already printed its own line to standard error, so callers only have to exit with
// status 1.
std::optional<InfrastructureGraph> readGraph(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << "nimbrel-map: cannot read " << path.toStdString() << "\n";
        return std::nullopt;
    }
    auto graph = InfrastructureGraph::fromJSON(file.readAll().toStdString());
    if (!graph)
        std::cerr << "nimbrel-map: " << path.toStdString() << " holds no graph\n";
    return graph;
}

// The inspector column: the selected resource, or the placeholder.
class Inspector : public QStackedWidget
{
public:
    // The placeholder is the first page added and is never removed, so it keeps index 0, which
    // show() relies on.
    explicit Inspector(std::shared_ptr<InfrastructureViewModel> model)
        : m_model(std::move(model))
    {
        auto *placeholder = new QLabel(QStringLiteral(
            "No resource selected\n\nClick a node on the map to see its properties."));
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setTextFormat(Qt::PlainText);
        addWidget(placeholder);
        setMinimumWidth(280);
    }

    // Builds a new detail page on every call instead of updating the old one, so the stack holds
    // at most the placeholder and one detail page. No id, no graph, and an id that the graph does
    // not hold all end at the placeholder. The name hides QWidget::show() for code that calls
    // through an Inspector.
    void show(const std::optional<std::string> &id)
    {
        // removeWidget() takes the page out of the stack without deleting it. deleteLater() waits
        // for the event loop, so a handler still running inside the old page keeps its object. The
        // pointer is cleared because the early return below would otherwise leave it dangling.
        if (m_detail != nullptr) {
            removeWidget(m_detail);
            m_detail->deleteLater();
            m_detail = nullptr;
        }
        const auto &graph = m_model->graph();
        const AWSResource *resource = id && graph ? graph->resources.find(*id) : nullptr;
        if (resource == nullptr) {
            setCurrentIndex(0);
            return;
        }
        m_detail = new ResourceDetailView(*resource, graph);
        // The stack becomes the page's parent and owner. Adding a page does not bring it to the
        // front while another is current, hence the explicit switch.
        addWidget(m_detail);
        setCurrentWidget(m_detail);
    }

private:
    std::shared_ptr<InfrastructureViewModel> m_model;
    // Null exactly while the placeholder is showing.
    QWidget *m_detail = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    NimbrelApp::setApplicationIdentity();
    NimbrelApp::applyDarkAppearance(app);
    DSFontRegistrar::registerBundledFonts();

    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("name"), QStringLiteral("The project's name."));
    parser.addOption(
        {QStringLiteral("store"), QStringLiteral("The project store."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("import"),
        QStringLiteral("Store a new project with this graph."), QStringLiteral("graph")});
    parser.addOption({QStringLiteral("graph"), QStringLiteral("Open this graph unsaved."),
        QStringLiteral("graph")});
    parser.addHelpOption();
    // Ends the process itself for --help and for an unknown option.
    parser.process(app);

    // Stays null with --graph. Declared out here, ahead of the model and the window, so that an
    // opened store is destroyed after both.
    std::unique_ptr<ProjectStore> store;
    std::shared_ptr<Project> project;
    // --graph takes precedence: a name, --store or --import given beside it is not looked at.
    if (parser.isSet(QStringLiteral("graph"))) {
        const auto graph = readGraph(parser.value(QStringLiteral("graph")));
        if (!graph)
            return 1;
        project = Project::create("Graph", "us-east-1", "");
        project->saveGraph(*graph);
    } else {
        if (parser.positionalArguments().size() != 1) {
            // Exits with status 2 and does not return, so front() below always has an element.
            parser.showHelp(2);
        }
        const std::string name = parser.positionalArguments().front().toStdString();
        try {
            store = std::make_unique<ProjectStore>(parser.isSet(QStringLiteral("store"))
                    ? parser.value(QStringLiteral("store")).toStdString()
                    : ProjectStore::defaultPath());
        } catch (const std::exception &error) {
            std::cerr << "nimbrel-map: " << error.what() << "\n";
            return 1;
        }
        if (parser.isSet(QStringLiteral("import"))) {
            // The graph is read before the project is created, so a bad file adds no empty project
            // to the store.
            const auto graph = readGraph(parser.value(QStringLiteral("import")));
            if (!graph)
                return 1;
            project = Project::create(name, "us-east-1", "");
            store->insert(project);
            project->saveGraph(*graph);
        } else {
            // The loop does not stop at the first match: if several projects share the name, the
            // last one listed is opened.
            for (const auto &stored : store->projects()) {
                if (stored->name() == name)
                    project = stored;
            }
            if (!project) {
                std::cerr << "nimbrel-map: no project named " << name << "\n";
                return 1;
            }
        }
    }

    const auto model = InfrastructureViewModel::make(project);
    QMainWindow window;
    window.setWindowTitle(toQString(project->name()));
    auto *split = new QSplitter(&window);
    auto *map = new InfrastructureMapView(model, split);
    auto *inspector = new Inspector(model);
    split->addWidget(map);
    split->addWidget(inspector);
    split->setStretchFactor(0, 1);
    // 880 and 320 add up to the 1200 of the window's initial width. When the window grows, the
    // stretch factor above gives the extra width to the map.
    split->setSizes({880, 320});
    QObject::connect(map, &InfrastructureMapView::selectedResourceIDWritten, inspector,
        [inspector](const std::optional<std::string> &id) { inspector->show(id); });
    // Shows the same selection again from the new graph. If the selected resource is gone from it,
    // the lookup in show() fails and the placeholder returns.
    QObject::connect(model.get(), &InfrastructureViewModel::graphChanged, inspector,
        [inspector, map] { inspector->show(map->selectedResourceID()); });
    window.setCentralWidget(split);
    window.resize(1200, 800);
    window.show();
    return QApplication::exec();
}
