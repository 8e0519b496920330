#pragma once

#include "Models/AWSServiceType.h"
#include "Models/InfrastructureGraph.h"
#include "Models/Project.h"
#include "Services/AWSCredentials.h"

#include <QFuture>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The state of one open project in one main window: the graph the map shows, the resource
// kinds present with their counts (the sidebar's service groups), whether a rescan runs and
// the error of the last failed one. Opening a project never scans: the model starts from the
// graph stored at the last scan. Main thread only.
//
// Always held by std::shared_ptr (see make()): a running rescan holds its model, so a rescan
// started from a workspace that closes meanwhile still finishes and stores its graph.
class InfrastructureViewModel : public QObject,
                                public std::enable_shared_from_this<InfrastructureViewModel>
{
    Q_OBJECT

public:
    struct ServiceGroup
    {
        AWSServiceType serviceType;
        int count;

        bool operator==(const ServiceGroup &) const = default;
    };

    // What a rescan calls on: the keychain and a fresh scanner. Tests hand in fakes.
    struct Services
    {
        // The project's credentials by its keychain id; throws what the keychain throws.
        std::function<AWSCredentials(const std::string &keychainID)> loadCredentials;
        // One scan with a scanner of its own, delivering the graph or the error that ended it.
        std::function<QFuture<InfrastructureGraph>(const AWSCredentials &)> scan;

        // KeychainService::load and a new InfrastructureScanner for each scan.
        static Services standard();
    };

    // Loads the project's stored graph and derives the service groups.
    static std::shared_ptr<InfrastructureViewModel> make(
        std::shared_ptr<Project> project, Services services = Services::standard());

    // The open project; constant.
    const std::shared_ptr<Project> &project() const { return m_project; }
    // The graph on the map, shared and never changed in place: a new graph is a new object.
    // Null while the project holds no graph.
    const std::shared_ptr<const InfrastructureGraph> &graph() const { return m_graph; }
    // The kinds present in the graph, in declaration order, each with its (non-zero) count.
    const std::vector<ServiceGroup> &serviceGroups() const { return m_serviceGroups; }
    bool isLoading() const { return m_isLoading; }
    // The error of the last failed rescan; cleared when a rescan starts.
    std::exception_ptr error() const { return m_error; }

    // Loads the credentials, runs a fresh scan and, when it delivers, shows and stores the new
    // graph; every failure ends in error() with the graph and the stored project unchanged,
    // except a store that cannot write the new graph: the map then shows it, the project keeps
    // its stored graph, and error() holds the store's ProjectStoreError.
    // A rescan that ends after its project was deleted changes nothing at all. The future
    // finishes when isLoading has gone back to false; it never holds an exception.
    QFuture<void> rescan();

Q_SIGNALS:
    // Every write of the field notifies, except an isLoading write of the value it holds.
    void graphChanged();
    void serviceGroupsChanged();
    void isLoadingChanged();
    void errorChanged();

private:
    InfrastructureViewModel(std::shared_ptr<Project> project, Services services);

    void buildServiceGroups(const InfrastructureGraph &graph);
    void setGraph(std::shared_ptr<const InfrastructureGraph> graph);
    void setIsLoading(bool value);
    void setError(std::exception_ptr error);
    void finishRescan(QFuture<InfrastructureGraph> scan);

    std::shared_ptr<Project> m_project;
    Services m_services;
    std::shared_ptr<const InfrastructureGraph> m_graph;
    std::vector<ServiceGroup> m_serviceGroups;
    bool m_isLoading = false;
    std::exception_ptr m_error;
};
