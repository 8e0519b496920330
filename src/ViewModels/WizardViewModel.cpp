/*
 * Holds the state behind the three wizard steps, tests the entered credentials and runs a new
 * project's first scan. Fields change through setters that notify the screens, and those that
 * decide whether the user may go on also refresh that answer. A connection test is two background
 * jobs in a row, connecting and then probing for write access, whose results land on the model's
 * thread. A scan first stores the credentials, then the project, and saves the graph at the end.
 * Background work takes shared ownership of the model, so the model must come from create().
 */
#include "ViewModels/WizardViewModel.h"

#include "AWS/OperationRequest.h"
#include "AWS/ServiceClient.h"
#include "Models/UserFacingError.h"
#include "Platform/AppDefaults.h"
#include "Platform/ProjectStore.h"
#include "Platform/UnicodeText.h"
#include "Services/AWSClientFactory.h"
#include "Services/AWSProfileStore.h"
#include "Services/KeychainService.h"
#include "ViewModels/WhenFinished.h"

#include <QMetaObject>
#include <QThreadPool>
#include <QUuid>

#include <array>
#include <utility>

namespace {

// Both allCases() and fromRawValue() read this list, in this order. A new mode must be added here
// and in rawValue(), or it can be neither listed nor parsed.
constexpr std::array credentialModes {
    WizardViewModel::CredentialMode::profile,
    WizardViewModel::CredentialMode::keys,
};

// A project removed from the store (in another window) while its first scan ran.
class ProjectDeletedDuringScanError : public UserFacingError
{
public:
    ProjectDeletedDuringScanError()
        : UserFacingError("The project was deleted while its first scan was running.")
    { }
};

bool containsAny(const std::string &text, std::initializer_list<std::string_view> needles)
{
    for (const auto needle : needles) {
        if (text.find(needle) != std::string::npos)
            return true;
    }
    return false;
}

// Runs `work` on the worker pool, then `land` with its result on the model's thread. Both
// hold the model, so it lives until `land` has run; the model's deleter defers the deletion to
// the model's own thread, whichever thread lets go of it last.
template<typename Work, typename Land>
void runInBackground(std::shared_ptr<WizardViewModel> model, Work work, Land land)
{
    QThreadPool::globalInstance()->start(
        [model, work = std::move(work), land = std::move(land)]() mutable {
            // Nothing here catches, so work has to turn its failures into part of its result, as
            // both callers do with an exception_ptr.
            auto result = work();
            // Taken before the call below: the order in which arguments are evaluated is not
            // fixed, so model.get() written there could run after the move and yield null.
            WizardViewModel *target = model.get();
            QMetaObject::invokeMethod(
                target,
                [model = std::move(model), result = std::move(result), land = std::move(land)]() {
                    land(result);
                },
                Qt::QueuedConnection);
        });
}

// The outcome of the connection test's calls up to DescribeRegions.
struct Connection
{
    ScanClient ec2;
    std::size_t regionCount = 0;
    // Set when either call threw. The region count is then still 0, while ec2 may already hold a
    // client if the connection worked and DescribeRegions failed.
    std::exception_ptr failure;
};

std::string newCredentialReference()
{
    // Each call gives a new reference, so a second scan attempt does not write over the keyring
    // item of the first.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

} // namespace

WizardViewModel::Services WizardViewModel::Services::standard()
{
    Services services;
    services.connect = [](const AWSCredentials &credentials) {
        const AWSClientFactory factory(credentials);
        factory.verifyCredentials();
        return factory.makeEC2Client();
    };
    services.describeRegions = [](const ScanClient &ec2) {
        const AWS::OperationResponse answer
            = ec2->call(AWS::OperationRequest::rpc("DescribeRegions"));
        return answer.body["regionInfo"].items().size();
    };
    // The reply is dropped because the answer comes as an exception: EC2 reports a dry run as an
    // error whether or not the launch would be allowed, and classifyWriteProbe() tells the two
    // apart. DryRun must stay true, as without it this is a real request to launch an instance.
    services.launchDryRun = [](const ScanClient &ec2) {
        ec2->call(AWS::OperationRequest::rpc("RunInstances",
            {{"DryRun", true}, {"ImageId", std::string(probeImageID)},
                {"InstanceType", std::string(probeInstanceType)}, {"MinCount", 1},
                {"MaxCount", 1}}));
    };
    services.saveCredentials = &KeychainService::save;
    services.removeCredentials = &KeychainService::remove;
    services.scanPlan = ScanPlan::standard();
    return services;
}

std::shared_ptr<WizardViewModel> WizardViewModel::create(Services services)
{
    // Built with new because std::make_shared accepts no deleter, and the deleter is what moves
    // the deletion to the model's own thread.
    return std::shared_ptr<WizardViewModel>(new WizardViewModel(std::move(services)),
        [](WizardViewModel *model) { model->deleteLater(); });
}

// The scanner takes its plan from m_services, since the parameter has been moved from by then;
// m_services therefore has to be declared before m_scanner. The scanner is a child of the model
// and is deleted with it.
WizardViewModel::WizardViewModel(Services services)
    : m_services(std::move(services))
    , m_selectedRegion(AppDefaults::defaultRegion())
    , m_scanner(new InfrastructureScanner(m_services.scanPlan, this))
{ }

WizardViewModel::~WizardViewModel() = default;

bool WizardViewModel::canAdvance() const
{
    // Blank input counts as missing, so a project name of three spaces does not let the user go
    // on. Only the fields of the chosen credential mode matter, and the scan step has no next
    // step.
    switch (m_currentStep) {
    case 0:
        return !UnicodeText::trimmed(m_projectName).empty();
    case 1:
        if (m_credentialMode == CredentialMode::profile)
            return !m_selectedProfileName.empty();
        return !UnicodeText::trimmed(m_accessKeyID).empty()
            && !UnicodeText::trimmed(m_secretAccessKey).empty();
    default:
        return false;
    }
}

AWSCredentials WizardViewModel::credentials() const
{
    // In profile mode the key fields go out empty, so keys typed before a change of mode are not
    // passed along. In keys mode the trimming removes blanks picked up when pasting.
    if (m_credentialMode == CredentialMode::profile)
        return AWSCredentials {"", "", m_selectedRegion, m_selectedProfileName};
    return AWSCredentials {UnicodeText::trimmed(m_accessKeyID),
        UnicodeText::trimmed(m_secretAccessKey), m_selectedRegion, std::nullopt};
}

void WizardViewModel::loadProfiles()
{
    // Must be read before setProfiles() replaces the list; the choice of mode at the end depends
    // on it.
    const bool hadNone = m_profiles.empty();
    setProfiles(AWSProfileStore::load());

    bool stillListed = false;
    for (const auto &profile : m_profiles)
        stillListed = stillListed || profile.name == m_selectedProfileName;
    // A selection that is still listed survives a refresh. Otherwise the first profile is taken,
    // or an empty name when there are none, which blocks the credentials step in profile mode.
    if (!stillListed)
        setSelectedProfileName(m_profiles.empty() ? std::string() : m_profiles.front().name);

    // Only the first load that finds profiles, on a form nobody has typed a key into, picks
    // profile mode for the user; later loads never change the mode.
    if (hadNone && !m_profiles.empty() && m_accessKeyID.empty()
        && m_credentialMode == CredentialMode::keys)
        setCredentialMode(CredentialMode::profile);
}

// The future finishes after the write probe, or right after a failed connection. It finishes
// normally in both cases; the outcome is read from the model's fields.
QFuture<void> WizardViewModel::testConnection()
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> future = done->future();

    // Clears what the previous test left, so its result is not on screen while the new one runs.
    setIsTestingConnection(true);
    setConnectionTestResult(std::nullopt);
    setWriteAccessUnchecked(false);

    // The worker gets copies of the service functions and of the credentials as they are now, so
    // it touches no model field and later edits of the form do not change a running test. The
    // landing step can use a bare this because runInBackground() holds the model until it has run.
    runInBackground(
        shared_from_this(),
        [connect = m_services.connect, describeRegions = m_services.describeRegions,
            credentials = credentials()]() {
            Connection connection;
            try {
                connection.ec2 = connect(credentials);
                connection.regionCount = describeRegions(connection.ec2);
            } catch (...) {
                connection.failure = std::current_exception();
            }
            return connection;
        },
        [this, done](const Connection &connection) {
            // A failed connection ends the test here: no probe follows, so this branch must clear
            // the testing flag and finish the promise itself.
            if (connection.failure) {
                setConnectionTestResult(
                    ConnectionTestResult::failure(errorText(connection.failure)));
                setIsTestingConnection(false);
                done->finish();
                return;
            }
            // Shown at once; the write probe that follows leaves it as it is.
            setConnectionTestResult(ConnectionTestResult::success(
                "Connected (" + std::to_string(connection.regionCount) + " regions)"));
            // The testing flag stays on and the promise unfinished; both are now the probe's to
            // end.
            probeWritePermissions(connection.ec2, done);
        });
    return future;
}

void WizardViewModel::probeWritePermissions(ScanClient ec2, std::shared_ptr<QPromise<void>> done)
{
    runInBackground(
        shared_from_this(),
        [launchDryRun = m_services.launchDryRun, ec2 = std::move(ec2)]() {
            std::exception_ptr failure;
            try {
                launchDryRun(ec2);
            } catch (...) {
                failure = std::current_exception();
            }
            // Classified on the worker, so just the outcome travels back to the model's thread.
            return classifyWriteProbe(failure);
        },
        [this, done = std::move(done)](WriteProbeOutcome outcome) {
            // The probe's own error is never shown: it says nothing about the connection.
            if (outcome == WriteProbeOutcome::canWrite)
                setShowWritePermissionAlert(true);
            // Set for each outcome: true for an inconclusive probe, false for a clear yes or no.
            setWriteAccessUnchecked(outcome == WriteProbeOutcome::inconclusive);
            setIsTestingConnection(false);
            done->finish();
        });
}

WizardViewModel::WriteProbeOutcome WizardViewModel::classifyWriteProbe(
    const std::exception_ptr &failure)
{
    // A call that went through without an error shows that launching is permitted, just as the
    // dry-run error does.
    if (!failure)
        return WriteProbeOutcome::canWrite;
    // The service's code is part of the error's text: "DryRunOperation: Request would have
    // succeeded, but DryRun flag is set. (HTTP 412)".
    const std::string text = errorText(failure);
    if (containsAny(text, {"DryRunOperation"}))
        return WriteProbeOutcome::canWrite;
    // These are substring matches, so "AccessDeniedException" counts as a refusal too.
    if (containsAny(text, {"UnauthorizedOperation", "AccessDenied"}))
        return WriteProbeOutcome::refused;
    // Anything else, such as a network failure, proves neither case. The screen then says that
    // write access could not be checked.
    return WriteProbeOutcome::inconclusive;
}

// Failures end up in the scan error, not in the returned future. The order matters: the
// credentials are saved before the project that refers to them, and the scan starts once both are
// stored.
QFuture<void> WizardViewModel::startScan(ProjectStore &store)
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> future = done->future();

    // Clearing both outcomes takes the scan step back to its running view on a retry.
    setScanError(nullptr);
    setScanComplete(false);

    // The same reference goes into the project and names the keyring item, which is how the two
    // are tied together.
    const std::string reference = newCredentialReference();
    auto project
        = Project::create(UnicodeText::trimmed(m_projectName), m_selectedRegion, reference);
    try {
        m_services.saveCredentials(credentials(), reference);
    } catch (...) {
        // Nothing has been inserted yet, so there is nothing to undo.
        setScanError(std::current_exception());
        done->finish();
        return future;
    }
    try {
        store.insert(project);
    } catch (...) {
        // No project will ever name the item: leaving it would strand the secret in the
        // keyring.
        try {
            m_services.removeCredentials(reference);
        } catch (...) { }
        // The inner handler has ended, so the current exception is again the one from the insert;
        // a failed removal does not replace it.
        setScanError(std::current_exception());
        done->finish();
        return future;
    }
    // Published before the scan, so the project stays available even if the scan fails.
    setCreatedProject(project);

    // The scanner posts its last field changes before it delivers the result; the continuation
    // runs after them.
    whenFinished(m_scanner->scan(credentials()), this,
        [self = shared_from_this(), project, done](QFuture<InfrastructureGraph> scan) {
            self->finishScan(project, scan);
            done->finish();
        });
    // Finishes once finishScan() has run. A scan cancelled without an error skips the
    // continuation; the promise is then destroyed unfinished, which ends this future as cancelled.
    return future;
}

// Ends in one of two ways: a scan error, or a graph with the complete flag. Each early return
// leaves the flag false, as startScan() set it.
void WizardViewModel::finishScan(
    const std::shared_ptr<Project> &project, QFuture<InfrastructureGraph> scan)
{
    InfrastructureGraph graph;
    try {
        // Rethrows what ended the scan, so a scan failure reaches the handler below.
        graph = scan.result();
    } catch (...) {
        setScanError(std::current_exception());
        return;
    }
    // Deleted in another window meanwhile: "Done" must not hand over a project that no longer
    // exists (the project itself drops the write).
    if (project->isDeleted()) {
        setScanError(std::make_exception_ptr(ProjectDeletedDuringScanError()));
        return;
    }
    // A graph the store cannot write is no completed scan: the user sees why and can retry.
    try {
        project->saveGraph(graph);
    } catch (...) {
        setScanError(std::current_exception());
        return;
    }
    // The graph goes first, so a slot reacting to scanCompleteChanged already finds it.
    setInfrastructureGraph(graph);
    setScanComplete(true);
}

// Setters: an equal value notifies nothing, except for the fields that cannot be compared
// (the test result, the scan error and the graph).

void WizardViewModel::setCurrentStep(int step)
{
    if (m_currentStep == step)
        return;
    // The field changes before the signal, so slots read the new value. The answer to canAdvance()
    // is refreshed last, because each step asks for different input.
    m_currentStep = step;
    Q_EMIT currentStepChanged();
    updateCanAdvance();
}

void WizardViewModel::setProjectName(const std::string &name)
{
    if (m_projectName == name)
        return;
    m_projectName = name;
    Q_EMIT projectNameChanged();
    updateCanAdvance();
}

void WizardViewModel::setSelectedRegion(const std::string &code)
{
    if (m_selectedRegion == code)
        return;
    // The region has no part in canAdvance(), so no refresh follows; the same holds for the
    // profile list, where the selected name is what counts.
    m_selectedRegion = code;
    Q_EMIT selectedRegionChanged();
}

void WizardViewModel::setProfiles(std::vector<AWSProfile> profiles)
{
    if (m_profiles == profiles)
        return;
    m_profiles = std::move(profiles);
    Q_EMIT profilesChanged();
}

void WizardViewModel::setCredentialMode(CredentialMode mode)
{
    if (m_credentialMode == mode)
        return;
    m_credentialMode = mode;
    Q_EMIT credentialModeChanged();
    updateCanAdvance();
}

void WizardViewModel::setSelectedProfileName(const std::string &name)
{
    if (m_selectedProfileName == name)
        return;
    m_selectedProfileName = name;
    Q_EMIT selectedProfileNameChanged();
    updateCanAdvance();
}

void WizardViewModel::setAccessKeyID(const std::string &keyID)
{
    if (m_accessKeyID == keyID)
        return;
    m_accessKeyID = keyID;
    Q_EMIT accessKeyIDChanged();
    updateCanAdvance();
}

void WizardViewModel::setSecretAccessKey(const std::string &secret)
{
    if (m_secretAccessKey == secret)
        return;
    m_secretAccessKey = secret;
    Q_EMIT secretAccessKeyChanged();
    updateCanAdvance();
}

void WizardViewModel::setConnectionTestResult(const std::optional<ConnectionTestResult> &result)
{
    m_connectionTestResult = result;
    Q_EMIT connectionTestResultChanged();
}

void WizardViewModel::setIsTestingConnection(bool testing)
{
    if (m_isTestingConnection == testing)
        return;
    m_isTestingConnection = testing;
    Q_EMIT isTestingConnectionChanged();
}

void WizardViewModel::setShowWritePermissionAlert(bool show)
{
    if (m_showWritePermissionAlert == show)
        return;
    m_showWritePermissionAlert = show;
    Q_EMIT showWritePermissionAlertChanged();
}

void WizardViewModel::setWriteAccessUnchecked(bool unchecked)
{
    if (m_writeAccessUnchecked == unchecked)
        return;
    m_writeAccessUnchecked = unchecked;
    Q_EMIT writeAccessUncheckedChanged();
}

void WizardViewModel::setScanComplete(bool complete)
{
    if (m_scanComplete == complete)
        return;
    m_scanComplete = complete;
    Q_EMIT scanCompleteChanged();
}

void WizardViewModel::setScanError(std::exception_ptr error)
{
    m_scanError = std::move(error);
    Q_EMIT scanErrorChanged();
}

void WizardViewModel::setInfrastructureGraph(std::optional<InfrastructureGraph> graph)
{
    m_infrastructureGraph = std::move(graph);
    Q_EMIT infrastructureGraphChanged();
}

void WizardViewModel::setCreatedProject(std::shared_ptr<Project> project)
{
    // Compares the pointers, not the contents: another object with equal fields still notifies.
    if (m_createdProject == project)
        return;
    m_createdProject = std::move(project);
    Q_EMIT createdProjectChanged();
}

void WizardViewModel::updateCanAdvance()
{
    // m_canAdvance is the last announced answer, compared so that typing a second letter of a name
    // sends no signal. A setter for any field that canAdvance() reads has to call this, or the
    // screens keep the old answer.
    const bool value = canAdvance();
    if (m_canAdvance == value)
        return;
    m_canAdvance = value;
    Q_EMIT canAdvanceChanged();
}

// These texts are also what fromRawValue() matches, so changing one changes which text is accepted
// back.
std::string_view rawValue(WizardViewModel::CredentialMode mode)
{
    switch (mode) {
    case WizardViewModel::CredentialMode::profile:
        return "AWS profile";
    case WizardViewModel::CredentialMode::keys:
        return "Access keys";
    }
    return {};
}

template<>
std::optional<WizardViewModel::CredentialMode> fromRawValue<WizardViewModel::CredentialMode>(
    std::string_view text)
{
    for (const auto mode : credentialModes) {
        // The match is exact, including case: "access keys" gives no mode.
        if (rawValue(mode) == text)
            return mode;
    }
    return std::nullopt;
}

template<>
std::span<const WizardViewModel::CredentialMode> allCases<WizardViewModel::CredentialMode>()
{
    // The span points at a constant with static lifetime, so callers may keep it.
    return credentialModes;
}
