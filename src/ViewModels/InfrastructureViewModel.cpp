#include "ViewModels/InfrastructureViewModel.h"

#include "Models/UserFacingError.h"
#include "Platform/ProjectStoreError.h"
#include "Services/InfrastructureScanner.h"
#include "Services/KeychainService.h"
#include "ViewModels/WhenFinished.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

namespace {

// Drops a reference on the main thread once the current event is done, so that the last
// reference to a QObject never goes on a worker thread or inside one of its own members.
template<typename T> void releaseLater(std::shared_ptr<T> reference)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [held = std::move(reference)] {}, Qt::QueuedConnection);
}

QFuture<InfrastructureGraph> scanWithNewScanner(const AWSCredentials &credentials)
{
    // Each scan gets a scanner of its own, dropped when it ends; its progress is shown nowhere.
    auto *scanner = new InfrastructureScanner;
    return scanner->scan(credentials).then(scanner, [scanner](QFuture<InfrastructureGraph> done) {
        scanner->deleteLater();
        return done.result();
    });
}

} // namespace

InfrastructureViewModel::Services InfrastructureViewModel::Services::standard()
{
    return Services {&KeychainService::load, &scanWithNewScanner};
}

std::shared_ptr<InfrastructureViewModel> InfrastructureViewModel::make(
    std::shared_ptr<Project> project, Services services)
{
    return std::shared_ptr<InfrastructureViewModel>(
        new InfrastructureViewModel(std::move(project), std::move(services)));
}

InfrastructureViewModel::InfrastructureViewModel(
    std::shared_ptr<Project> project, Services services)
    : m_project(std::move(project))
    , m_services(std::move(services))
{
    if (auto graph = m_project->loadGraph()) {
        m_graph = std::make_shared<const InfrastructureGraph>(std::move(*graph));
        buildServiceGroups(*m_graph);
    }
}

void InfrastructureViewModel::buildServiceGroups(const InfrastructureGraph &graph)
{
    std::vector<int> counts(allCases<AWSServiceType>().size());
    for (const auto &[key, resource] : graph.resources)
        ++counts[static_cast<std::size_t>(resource.serviceType)];
    std::vector<ServiceGroup> groups;
    for (const AWSServiceType kind : allCases<AWSServiceType>()) {
        if (const int count = counts[static_cast<std::size_t>(kind)]; count > 0)
            groups.push_back({kind, count});
    }
    m_serviceGroups = std::move(groups);
    Q_EMIT serviceGroupsChanged();
}

void InfrastructureViewModel::setGraph(std::shared_ptr<const InfrastructureGraph> graph)
{
    m_graph = std::move(graph);
    Q_EMIT graphChanged();
}

void InfrastructureViewModel::setIsLoading(bool value)
{
    if (value == m_isLoading)
        return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged();
}

void InfrastructureViewModel::setError(std::exception_ptr error)
{
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

QFuture<void> InfrastructureViewModel::rescan()
{
    Q_ASSERT(QThread::currentThread() == thread());
    setIsLoading(true);
    setError(nullptr);

    QFuture<InfrastructureGraph> scan;
    try {
        const AWSCredentials credentials
            = m_services.loadCredentials(m_project->credentialKeychainID());
        scan = m_services.scan(credentials);
    } catch (...) {
        setError(std::current_exception());
        setIsLoading(false);
        return QtFuture::makeReadyFuture();
    }

    // The continuation holds the model until the scan has ended, whatever holds it meanwhile.
    // It runs from the event loop even for a scan that has already ended, so never inside this
    // call and never ahead of the scanner's last field changes.
    return whenFinished(
        scan, this, [self = shared_from_this()](QFuture<InfrastructureGraph> done) mutable {
            self->finishRescan(std::move(done));
            releaseLater(std::move(self));
        });
}

void InfrastructureViewModel::finishRescan(QFuture<InfrastructureGraph> scan)
{
    std::shared_ptr<const InfrastructureGraph> graph;
    try {
        scan.waitForFinished(); // rethrows the error that ended the scan
        if (scan.resultCount() == 0)
            throw UserFacingError("The scan was cancelled.");
        graph = std::make_shared<const InfrastructureGraph>(scan.result());
    } catch (...) {
        setError(std::current_exception());
        setIsLoading(false);
        return;
    }

    // The project was deleted while the scan ran (here or in another window): its graph
    // belongs nowhere, and storing it would bring back what the user removed.
    if (m_project->isDeleted()) {
        setIsLoading(false);
        return;
    }
    setGraph(graph);
    try {
        m_project->saveGraph(*graph);
    } catch (const ProjectStoreError &) {
        // The map shows what the scan found; the error says that it was not stored.
        setError(std::current_exception());
    }
    buildServiceGroups(*graph);
    setIsLoading(false);
}
