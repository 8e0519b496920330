// nimbrel-wizard [--store FILE]: the new-project sheet over an empty window, with the app's
// own store, keyring and AWS calls, for trying the wizard out and for screenshots. On "Done"
// it prints the created project's name, region and resource count; it exits when the sheet
// closes.
#include "DesignSystem/DSFontRegistrar.h"
#include "NimbrelApp.h"
#include "Platform/ProjectStore.h"
#include "Views/Wizard/WizardView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMainWindow>

#include <iostream>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    NimbrelApp::setApplicationIdentity();
    NimbrelApp::applyDarkAppearance(app);
    DSFontRegistrar::registerBundledFonts();

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("store"), QStringLiteral("The project store file."),
        QStringLiteral("FILE")});
    parser.process(app);
    const std::string path = parser.isSet(QStringLiteral("store"))
        ? parser.value(QStringLiteral("store")).toStdString()
        : ProjectStore::defaultPath();

    std::unique_ptr<ProjectStore> store;
    try {
        store = std::make_unique<ProjectStore>(path);
    } catch (const std::exception &error) {
        std::cerr << "nimbrel-wizard: " << error.what() << '\n';
        return 1;
    }

    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QStringLiteral("Nimbrel"));
    window->resize(1200, 800);
    window->show();

    auto *sheet = new WizardView(*store, window.get());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(
        sheet, &WizardView::projectChosen, [](const std::shared_ptr<Project> &project) {
            const auto graph = project ? project->loadGraph() : std::nullopt;
            std::cout << "created: " << (project ? project->name() : "<none>") << ' '
                      << (project ? project->awsRegion() : "") << ' '
                      << (graph ? graph->resources.size() : 0) << " resources" << std::endl;
        });
    QObject::connect(sheet, &QDialog::finished, &app, &QApplication::quit);
    sheet->open();
    return QApplication::exec();
}
