/*
 * Runs a scan plan on a pool thread and shows its course through fields that belong to the
 * scanner's own thread. scan() resets those fields, makes the client factory and starts a run; the
 * run verifies the credentials, works through the steps in order while filling its graph, then
 * adds the edges and delivers the graph through the future. The worker never touches the scanner
 * directly: it queues each change on the application's thread, so changes arrive in the order they
 * were posted. Abandoning a run is cooperative, noticed between calls and not during one.
 */
#include "Services/InfrastructureScanner.h"

#include "AWS/ThreadResources.h"
#include "Platform/Diagnostics.h"
#include "Services/ScanInProgressError.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <unordered_set>
#include <utility>

namespace {

constexpr const char *profileStepText = "Getting credentials from profile...";
constexpr const char *buildingStepText = "Building infrastructure map...";
constexpr const char *completeStepText = "Scan complete";

// The future is already finished when returned, so a caller meets every refusal of scan() in one
// place, the future, and never as a throw.
QFuture<InfrastructureGraph> failedFuture(std::exception_ptr error)
{
    QPromise<InfrastructureGraph> promise;
    promise.start();
    promise.setException(error);
    promise.finish();
    return promise.future();
}

// From each record of `sourceKind` to each present id it lists whose record is of one of
// `targetKinds`; `reversed` turns the edge around (load balancer to target group).
void buildListedEdges(InfrastructureGraph &graph, AWSServiceType sourceKind,
    std::initializer_list<AWSServiceType> targetKinds, EdgeRelationship relationship, bool reversed)
{
    // Seeded with the graph's own edges and extended as edges are added, so an id listed twice, or
    // an edge built earlier, gives no second edge.
    std::unordered_set<GraphEdge> present(graph.edges.begin(), graph.edges.end());
    std::vector<GraphEdge> added;
    for (const auto &[key, resource] : graph.resources) {
        if (resource.serviceType != sourceKind)
            continue;
        for (const auto &associatedID : resource.associatedIDs) {
            // An id may name something the scan did not find; skipping it keeps edges from
            // pointing at absent records.
            const AWSResource *target = graph.resources.find(associatedID);
            if (target == nullptr)
                continue;
            bool wanted = false;
            for (const auto kind : targetKinds)
                wanted = wanted || target->serviceType == kind;
            if (!wanted)
                continue;
            GraphEdge edge = reversed ? GraphEdge {associatedID, resource.id, relationship}
                                      : GraphEdge {resource.id, associatedID, relationship};
            if (present.insert(edge).second)
                added.push_back(std::move(edge));
        }
    }
    graph.edges.insert(graph.edges.end(), added.begin(), added.end());
}

} // namespace

// The state of one scan, shared by the scanner and its worker. The worker owns the graph and
// the factory; every field change goes to the scanner's thread as a queued call that is
// dropped when the scanner is gone.
class ScanRun : public ScanStepContext
{
public:
    ScanRun(
        InfrastructureScanner *scanner, ScanPlan plan, std::shared_ptr<AWSClientFactory> factory)
        : m_scanner(scanner)
        , m_plan(std::move(plan))
        , m_factory(std::move(factory))
    {
        // Started here, before the worker exists, so the future that scan() returns already counts
        // as running while the job waits for a pool thread.
        m_promise.start();
    }

    QFuture<InfrastructureGraph> future() { return m_promise.future(); }
    void abandon() { m_abandoned = true; }

    void execute();

    void setCurrentStep(const std::string &text) override
    {
        post([text](InfrastructureScanner &s) { s.setCurrentStep(text); });
    }

    void addResources(const std::vector<AWSResource> &resources) override
    {
        if (resources.empty())
            return;
        // Only the kinds travel to the scanner's thread; the graph stays with the worker and needs
        // no lock. There is one entry for each resource passed in, with no check whether the graph
        // already held its id.
        std::vector<AWSServiceType> kinds;
        kinds.reserve(resources.size());
        for (const auto &resource : resources) {
            m_graph.resources.insert(resource);
            kinds.push_back(resource.serviceType);
        }
        post([kinds = std::move(kinds)](InfrastructureScanner &s) {
            for (const auto kind : kinds)
                s.countMerged(kind);
        });
    }

private:
    // Thrown to unwind a run that nobody wants any more. A catch (...) would take it too, so its
    // own handler has to come first.
    struct Abandoned
    { };

    void post(std::function<void(InfrastructureScanner &)> change)
    {
        // The context is the application object and not the scanner, which could be destroyed
        // while the worker is using it. The pointer is tested inside the queued call, on the
        // application's thread, so the scanner has to live on that thread for the test to hold.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target = m_scanner, change = std::move(change)]() {
                if (target)
                    change(*target);
            },
            Qt::QueuedConnection);
    }

    void checkAbandoned() const
    {
        if (m_abandoned)
            throw Abandoned {};
    }

    void runStep(const ScanStep &step, ScanClient &client);
    void stepFailed(const ScanStep &step, std::exception_ptr error);
    // Records the step in skippedSteps() and prints its "[Scan]" line.
    void reportSkipped(const ScanStep &step, std::string text);
    void finishWithError(std::exception_ptr error)
    {
        // The scanner keeps the run after it ends, so without this the factory would stay held
        // until the next scan.
        m_factory.reset();
        m_promise.setException(error);
        m_promise.finish();
    }

    QPointer<InfrastructureScanner> m_scanner;
    ScanPlan m_plan;
    std::shared_ptr<AWSClientFactory> m_factory;
    InfrastructureGraph m_graph;
    QPromise<InfrastructureGraph> m_promise;
    // Atomic because the scanner's thread sets it while the worker reads it.
    std::atomic<bool> m_abandoned = false;
    bool m_failedFatally = false;
};

void ScanRun::runStep(const ScanStep &step, ScanClient &client)
{
    if (step.run) {
        // A step with its own run function makes its own clients; the previous step's client is
        // dropped and not handed on to later steps.
        client.reset();
        step.run(*m_factory, *this);
        return;
    }
    // A step without makeClient goes on with the client the step before it left. The old one is
    // released first, so if makeClient throws, the client is empty and not a stale one.
    if (step.makeClient) {
        client.reset();
        client = step.makeClient(*m_factory);
    }
    std::vector<AWSResource> previous;
    std::vector<std::string> leftOut;
    for (const auto &operation : step.operations) {
        checkAbandoned();
        if (operation.scan) {
            // Merged at once, so what this operation found stays in the graph even if a later
            // operation of the step throws.
            ScanOutput output = operation.scan(client);
            addResources(output.resources);
            if (output.leftOut)
                leftOut.push_back(std::move(*output.leftOut));
            previous = std::move(output.resources);
            continue;
        }
        // Runs over the latest scan's resources: after a scan that found 3, this makes 3 calls.
        // Its own results don't replace that list, so a second such operation sees the same 3
        // parents. With no scan before it, it does nothing.
        for (const auto &parent : previous) {
            checkAbandoned();
            addResources(operation.scanEach(client, parent));
        }
    }
    // Items that could not be described are missing from the map as surely as a failed
    // listing's, so they are reported the same way; the step itself ended well.
    if (!leftOut.empty()) {
        std::string text = leftOut.front();
        for (std::size_t i = 1; i < leftOut.size(); ++i)
            text += "; " + leftOut[i];
        reportSkipped(step, std::move(text));
    }
}

void ScanRun::stepFailed(const ScanStep &step, std::exception_ptr error)
{
    switch (step.group) {
    case ScanStepGroup::fatal:
        // The error is set before the flag falls, so a slot on isScanningChanged can already read
        // it.
        post([error](InfrastructureScanner &s) {
            s.setError(error);
            s.setIsScanning(false);
        });
        m_failedFatally = true;
        return;
    case ScanStepGroup::counted:
        // Gives the failed kind an entry of 0 where it has none, so it shows in the counts at all.
        if (step.countedKind)
            post(
                [kind = *step.countedKind](InfrastructureScanner &s) { s.ensureCountEntry(kind); });
        break;
    case ScanStepGroup::cannotFail:
    case ScanStepGroup::quiet:
        break;
    }
    // Passing over a failure silently would show an incomplete map as a complete one.
    reportSkipped(step, errorText(error));
    if (step.setsProgressOnFailure)
        post([value = step.progress](InfrastructureScanner &s) { s.setProgress(value); });
}

void ScanRun::reportSkipped(const ScanStep &step, std::string text)
{
    SkippedScanStep skipped {step.text, std::move(text)};
    Diagnostics::printLine("[Scan] " + skipped.stepText + " failed: " + skipped.errorText);
    post([skipped = std::move(skipped)](InfrastructureScanner &s) { s.addSkippedStep(skipped); });
}

// Runs once, on the pool thread. Each way out finishes the promise in one of three states: with
// the graph, with an exception, or cancelled when abandoned.
void ScanRun::execute()
{
    try {
        checkAbandoned();
        // A failure here ends the run before any step and reaches the caller through the future;
        // the scanner's error field is set only by a fatal step.
        m_plan.verifyCredentials(*m_factory);
    } catch (const Abandoned &) {
        m_promise.future().cancel();
        m_promise.finish();
        return;
    } catch (...) {
        const auto error = std::current_exception();
        post([](InfrastructureScanner &s) { s.setIsScanning(false); });
        finishWithError(error);
        return;
    }

    try {
        ScanClient client;
        for (const auto &step : m_plan.steps) {
            checkAbandoned();
            if (!step.text.empty())
                setCurrentStep(step.text);
            try {
                runStep(step, client);
            } catch (const Abandoned &) {
                // Passed on to the outer handler; otherwise giving up would be reported as a
                // failure of this step.
                throw;
            } catch (...) {
                const auto error = std::current_exception();
                stepFailed(step, error);
                if (m_failedFatally) {
                    finishWithError(error);
                    return;
                }
                // Skips the progress update below, so after a failed step progress moves only if
                // stepFailed() posted it.
                continue;
            }
            post([value = step.progress](InfrastructureScanner &s) { s.setProgress(value); });
        }
        client.reset();
        // The last look at the flag: a run abandoned after this point still completes and delivers
        // its graph.
        checkAbandoned();
    } catch (const Abandoned &) {
        m_factory.reset();
        m_promise.future().cancel();
        m_promise.finish();
        return;
    }

    setCurrentStep(buildingStepText);
    // Edges wait until all steps are done, because the two ends of an edge may come from different
    // steps.
    m_graph.buildContainmentEdges();
    m_graph.buildAssociationEdges();
    InfrastructureScanner::buildRoutingEdges(m_graph);
    InfrastructureScanner::buildBalancingEdges(m_graph);
    post([](InfrastructureScanner &s) {
        s.setProgress(1.0);
        s.setCurrentStep(completeStepText);
    });
    m_factory.reset();
    // Queued before the promise finishes, but applied only when the event loop runs. Code that
    // blocks that thread on the future and calls scan() straight after is still refused.
    post([](InfrastructureScanner &s) { s.setIsScanning(false); });
    m_promise.addResult(std::move(m_graph));
    m_promise.finish();
}

InfrastructureScanner::InfrastructureScanner(QObject *parent)
    : InfrastructureScanner(ScanPlan::standard(), parent)
{ }

InfrastructureScanner::InfrastructureScanner(ScanPlan plan, QObject *parent)
    : QObject(parent)
    , m_plan(std::move(plan))
{ }

InfrastructureScanner::~InfrastructureScanner()
{
    // Doesn't wait for the worker. The job holds its own reference to the run, and changes still
    // queued find the scanner gone and do nothing.
    if (m_run)
        m_run->abandon();
}

QFuture<InfrastructureGraph> InfrastructureScanner::scan(const AWSCredentials &credentials)
{
    if (m_isScanning)
        return failedFuture(std::make_exception_ptr(ScanInProgressError()));

    // Raised before the other fields change, so a slot that calls scan() from one of their signals
    // is refused and can't start a second run.
    setIsScanning(true);
    setProgress(0);
    setError(nullptr);
    resetDiscoveredCounts();
    resetSkippedSteps();

    std::shared_ptr<AWSClientFactory> factory;
    try {
        factory = m_plan.makeFactory(credentials);
    } catch (...) {
        setIsScanning(false);
        return failedFuture(std::current_exception());
    }
    if (credentials.usesProfile())
        setCurrentStep(profileStepText);

    if (m_run)
        m_run->abandon();
    m_run = std::make_shared<ScanRun>(this, m_plan, std::move(factory));
    auto future = m_run->future();
    // The captured pointer keeps the run alive if the scanner goes first. The release call has to
    // run here, on the pool thread whose resources it concerns.
    QThreadPool::globalInstance()->start([run = m_run]() {
        run->execute();
        AWS::releaseThreadResources();
    });
    return future;
}

void InfrastructureScanner::buildRoutingEdges(InfrastructureGraph &graph)
{
    buildListedEdges(graph, AWSServiceType::routeTable,
        {AWSServiceType::internetGateway, AWSServiceType::natGateway}, EdgeRelationship::routes,
        false);
}

// The target group's record lists the balancer, but the edge starts at the balancer: group "tg"
// listing "lb" gives lb to tg.
void InfrastructureScanner::buildBalancingEdges(InfrastructureGraph &graph)
{
    buildListedEdges(graph, AWSServiceType::targetGroup, {AWSServiceType::elb},
        EdgeRelationship::balances, true);
}

// Signals only a real change, and stores the value first so that slots read the new one.
void InfrastructureScanner::setProgress(double value)
{
    if (m_progress == value)
        return;
    m_progress = value;
    Q_EMIT progressChanged();
}

void InfrastructureScanner::setCurrentStep(const std::string &text)
{
    if (m_currentStep == text)
        return;
    m_currentStep = text;
    Q_EMIT currentStepChanged();
}

void InfrastructureScanner::setIsScanning(bool value)
{
    if (m_isScanning == value)
        return;
    m_isScanning = value;
    Q_EMIT isScanningChanged();
}

void InfrastructureScanner::setError(std::exception_ptr value)
{
    // Errors have no equality: every assignment is a change.
    m_error = std::move(value);
    Q_EMIT errorChanged();
}

void InfrastructureScanner::resetDiscoveredCounts()
{
    if (m_discoveredCounts.empty())
        return;
    m_discoveredCounts.clear();
    Q_EMIT discoveredCountsChanged();
}

void InfrastructureScanner::countMerged(AWSServiceType type)
{
    // A kind not yet present starts at 0, so its first resource makes it 1.
    ++m_discoveredCounts[type];
    Q_EMIT discoveredCountsChanged();
}

void InfrastructureScanner::ensureCountEntry(AWSServiceType type)
{
    // An existing count is left alone: a kind already at 7 stays 7, with no signal.
    if (m_discoveredCounts.try_emplace(type, 0).second)
        Q_EMIT discoveredCountsChanged();
}

void InfrastructureScanner::resetSkippedSteps()
{
    if (m_skippedSteps.empty())
        return;
    m_skippedSteps.clear();
    Q_EMIT skippedStepsChanged();
}

void InfrastructureScanner::addSkippedStep(SkippedScanStep step)
{
    m_skippedSteps.push_back(std::move(step));
    Q_EMIT skippedStepsChanged();
}
