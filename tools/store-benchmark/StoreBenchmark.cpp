// Opening a large project store and listing its projects on the list screen, timed.
//
//   nimbrel-store-benchmark [--projects N] [--resources N] [--runs N] FOLDER
//
// Builds FOLDER/projects.sqlite with N projects (500 unless told) whose stored graphs hold the
// given number of resources (20,000 unless told) and an assessment when the file is missing,
// then opens the store and lists it several times, printing each time and the best. Before
// each run the file's pages are dropped from the page cache, so every run reads from the disk
// as the first launch after a reboot would. Aim: 500 projects of 20,000 resources open and
// list in 200 ms or less.

#include "App/ShellContext.h"
#include "DesignSystem/DSFontRegistrar.h"
#include "Platform/ProjectStore.h"
#include "ViewModels/UpdateController.h"
#include "Views/ContentView.h"

#include "support/GeneratedAccount.h"

#include <QApplication>
#include <QImage>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void build(const std::string &path, int projects, int resources)
{
    const auto start = Clock::now();
    const std::string graph = nimbrel::tools::generatedGraph(resources).toJSON();
    ProjectStore store(path);
    for (int i = 0; i < projects; ++i) {
        const auto project = Project::create(
            "Account " + std::to_string(i + 1), "eu-west-1", "benchmark-" + std::to_string(i));
        project->setInfrastructureJSON(graph);
        project->setLastScannedAt(project->createdAt());
        // An assessed project: its date is stored behind the graph.
        project->setAssessmentJSON(std::string("{}"));
        project->setLastAssessedAt(project->createdAt());
        store.insert(project);
    }
    std::cout << "built " << projects << " projects of " << resources << " resources ("
              << graph.size() / 1024 << " KiB of graph JSON each) in "
              << millisecondsSince(start) / 1000 << " s\n";
}

// Asks the kernel to forget the cached pages of the file (written pages are flushed first).
void dropFromPageCache(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

int usage()
{
    std::cerr << "usage: nimbrel-store-benchmark [--projects N] [--resources N] [--runs N] "
                 "FOLDER\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // The list screen is drawn offscreen; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DSFontRegistrar::registerBundledFonts();
    int projects = 500;
    int resources = 20000;
    int runs = 5;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto number = [&](int &target) {
            if (i + 1 >= argc)
                return false;
            target = std::atoi(argv[++i]);
            return target > 0;
        };
        if (arg == "--projects") {
            if (!number(projects))
                return usage();
        } else if (arg == "--resources") {
            if (!number(resources))
                return usage();
        } else if (arg == "--runs") {
            if (!number(runs))
                return usage();
        } else if (!arg.starts_with("-") && folder.empty()) {
            folder = arg;
        } else {
            return usage();
        }
    }
    if (folder.empty())
        return usage();

    const std::string path = (std::filesystem::path(folder) / "projects.sqlite").string();
    if (!std::filesystem::exists(path))
        build(path, projects, resources);
    std::cout << "store: " << std::filesystem::file_size(path) / (1024 * 1024) << " MiB\n";

    double best = 0;
    for (int run = 0; run < runs; ++run) {
        dropFromPageCache(path);
        const auto start = Clock::now();
        ProjectStore store(path);
        const auto list = store.projects();
        // What a card shows.
        std::size_t shown = 0;
        for (const auto &project : list)
            shown += project->name().size() + project->awsRegion().size()
                + (project->lastScannedAt() ? 1 : 0);
        const double listed = millisecondsSince(start);

        // The window's content on the list, laid out and drawn once.
        ShellContext context;
        context.store = &store;
        context.updates = &UpdateController::shared();
        ContentView view(context);
        view.resize(1200, 800);
        view.show();
        QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&frame);
        const double ms = millisecondsSince(start);
        best = run == 0 ? ms : std::min(best, ms);
        std::cout << "open and list " << list.size() << " projects: " << listed
                  << " ms; with the list screen drawn: " << ms << " ms"
                  << (shown == 0 ? " (nothing shown)" : "") << "\n";
    }
    std::cout << "best, list screen drawn: " << best << " ms\n";
    return 0;
}
