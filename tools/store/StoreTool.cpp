// The application's project store from the command line, for screenshots, demos and tests:
//
//   nimbrel-store list
//   nimbrel-store add NAME REGION [GRAPH.json]
//   nimbrel-store remove NAME
//
// It works on the store Nimbrel opens (under XDG_DATA_HOME), and refuses while Nimbrel runs
// on that store, so the two never write it at once. "add" makes a project without credentials,
// holding the graph of GRAPH.json when given; "remove" deletes every project of that name with
// its credentials. Exit status: 0 done, 1 failed (the reason on standard error), 2 for a wrong
// command line.

#include "App/SingleInstance.h"
#include "DesignSystem/ToQString.h"
#include "Models/AWSRegion.h"
#include "NimbrelApp.h"
#include "Platform/Defaults.h"
#include "Platform/ProjectStore.h"
#include "Services/KeychainService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QUuid>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::cerr << "usage: nimbrel-store list\n"
                 "       nimbrel-store add NAME REGION [GRAPH.json]\n"
                 "       nimbrel-store remove NAME\n";
    return 2;
}

int fail(const std::string &message)
{
    std::cerr << "nimbrel-store: " << message << "\n";
    return 1;
}

std::string isoDate(Project::Date date)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count()).toString(Qt::ISODate).toStdString();
}

int list(ProjectStore &store)
{
    for (const auto &project : store.projects()) {
        // What the project list shows; no graph is read.
        const auto scanned = project->lastScannedAt();
        std::cout << project->name() << "\t" << project->awsRegion() << "\tcreated "
                  << isoDate(project->createdAt()) << "\t"
                  << (scanned ? "scanned " + isoDate(*scanned) : std::string("never scanned"))
                  << "\n";
    }
    return 0;
}

int add(ProjectStore &store, const std::string &name, const std::string &region,
    const std::optional<std::string> &graphFile)
{
    if (!fromRawValue<AWSRegion>(region))
        return fail("\"" + region + "\" is not an AWS region code");
    std::optional<InfrastructureGraph> graph;
    if (graphFile) {
        QFile file(toQString(*graphFile));
        if (!file.open(QIODevice::ReadOnly))
            return fail("cannot read " + *graphFile + ": " + file.errorString().toStdString());
        graph = InfrastructureGraph::fromJSON(file.readAll().toStdString());
        if (!graph)
            return fail(*graphFile + " is not a stored graph");
    }
    const auto project = Project::create(
        name, region, QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
    store.insert(project);
    if (graph)
        project->saveGraph(*graph);
    return 0;
}

int remove(ProjectStore &store, const std::string &name)
{
    int removed = 0;
    for (const auto &project : store.projects()) {
        if (project->name() != name)
            continue;
        // As the application does: the secret first, or nothing could reach it afterwards.
        try {
            KeychainService::remove(project->credentialKeychainID());
        } catch (const std::exception &error) {
            return fail(
                "\"" + name + "\" kept: its credentials could not be removed: " + error.what());
        }
        store.remove(project);
        ++removed;
    }
    if (removed == 0)
        return fail("no project is named \"" + name + "\"");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    NimbrelApp::setApplicationIdentity();

    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage();
    const std::string &command = args[0];
    const bool valid = (command == "list" && args.size() == 1)
        || (command == "add" && (args.size() == 3 || args.size() == 4))
        || (command == "remove" && args.size() == 2);
    if (!valid)
        return usage();

    const std::string path = ProjectStore::defaultPath();
    const auto folder = SingleInstance::privateRuntimeFolder();
    if (!folder)
        return fail("no private runtime folder for the store's lock");
    SingleInstance lock(
        *folder, SingleInstance::nameFor(toQString(path), toQString(Defaults::fileName())));
    if (!lock.lockWithoutListening())
        return fail("Nimbrel is running on this store; quit it first");

    try {
        ProjectStore store(path);
        if (command == "list")
            return list(store);
        if (command == "add")
            return add(store, args[1], args[2],
                args.size() == 4 ? std::optional<std::string>(args[3]) : std::nullopt);
        return remove(store, args[1]);
    } catch (const std::exception &error) {
        return fail(error.what());
    }
}
