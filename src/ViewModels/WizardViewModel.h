#pragma once

#include "Models/EnumText.h"
#include "Models/InfrastructureGraph.h"
#include "Models/Project.h"
#include "Services/AWSCredentials.h"
#include "Services/AWSProfile.h"
#include "Services/InfrastructureScanner.h"
#include "Services/ScanPlan.h"
#include "ViewModels/ConnectionTestResult.h"

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ProjectStore;

// The state of one run of the new-project wizard, shared by its sheet and its three steps, and
// the wizard's actions: reading the profiles, the optional connection test with its write
// probe, and making the project with its keyring item before its first scan.
//
// Main thread only. The connection test and the scan run their AWS calls on worker threads and
// land every outcome here; an action under way keeps the model alive until it has ended, even
// after the sheet has closed, so a model is always owned through std::shared_ptr (create()).
class WizardViewModel : public QObject, public std::enable_shared_from_this<WizardViewModel>
{
    Q_OBJECT

public:
    // Whether the project uses a named profile or an access key pair; the string value is the
    // label the credentials step shows.
    enum class CredentialMode { profile, keys };

    // What the write probe found out.
    enum class WriteProbeOutcome {
        canWrite, // the launch, or its dry run, would have succeeded
        refused, // the service refused the permission
        inconclusive, // anything else: a network error, throttling, an unknown instance type
    };

    // What the wizard does outside itself. The standard services talk to AWS and the keyring;
    // tests hand in fakes. The three connection functions block and run on a worker thread.
    struct Services
    {
        // Makes the client factory for the credentials, resolves them once and makes the EC2
        // client.
        std::function<ScanClient(const AWSCredentials &)> connect;
        // DescribeRegions with every field unset: the number of regions in the answer.
        std::function<std::size_t(const ScanClient &)> describeRegions;
        // The dry-run RunInstances; returns when the call succeeded, else throws its error.
        std::function<void(const ScanClient &)> launchDryRun;
        std::function<void(const AWSCredentials &, const std::string &account)> saveCredentials;
        std::function<void(const std::string &account)> removeCredentials;
        // What the wizard's scanner runs.
        ScanPlan scanPlan;

        static Services standard();
    };

    static std::shared_ptr<WizardViewModel> create(Services services = Services::standard());
    ~WizardViewModel() override;

    // The image the write probe launches: the prefix and 17 zeros, an image that exists
    // nowhere, so that even a launch that is let through fails before it starts anything.
    static constexpr std::string_view probeImageID = "ami-00000000000000000";
    static constexpr std::string_view probeInstanceType = "t2.micro";

    // The form and its steps.
    int currentStep() const { return m_currentStep; }
    const std::string &projectName() const { return m_projectName; }
    const std::string &selectedRegion() const { return m_selectedRegion; }
    const std::vector<AWSProfile> &profiles() const { return m_profiles; }
    CredentialMode credentialMode() const { return m_credentialMode; }
    const std::string &selectedProfileName() const { return m_selectedProfileName; }
    const std::string &accessKeyID() const { return m_accessKeyID; }
    const std::string &secretAccessKey() const { return m_secretAccessKey; }

    void setCurrentStep(int step);
    void setProjectName(const std::string &name);
    void setSelectedRegion(const std::string &code);
    void setCredentialMode(CredentialMode mode);
    void setSelectedProfileName(const std::string &name);
    void setAccessKeyID(const std::string &keyID);
    void setSecretAccessKey(const std::string &secret);

    // The connection test.
    const std::optional<ConnectionTestResult> &connectionTestResult() const
    {
        return m_connectionTestResult;
    }
    bool isTestingConnection() const { return m_isTestingConnection; }
    bool showWritePermissionAlert() const { return m_showWritePermissionAlert; }
    // The last test connected, but its write probe could tell neither way.
    bool writeAccessUnchecked() const { return m_writeAccessUnchecked; }

    // Notifies on every assignment, equal or not.
    void setConnectionTestResult(const std::optional<ConnectionTestResult> &result);
    void setShowWritePermissionAlert(bool show);

    // The scan.
    InfrastructureScanner &scanner() const { return *m_scanner; }
    bool scanComplete() const { return m_scanComplete; }
    std::exception_ptr scanError() const { return m_scanError; }
    const std::optional<InfrastructureGraph> &infrastructureGraph() const
    {
        return m_infrastructureGraph;
    }
    const std::shared_ptr<Project> &createdProject() const { return m_createdProject; }

    // Whether the step shown is complete enough to go on: a name on step 0, both keys or a
    // profile on step 1; never on any other step.
    bool canAdvance() const;
    // The credentials the form describes, made afresh at each call.
    AWSCredentials credentials() const;

    // Rereads the profiles, keeps the selected one when it is still listed (else selects the
    // first), and on the first load that finds profiles, before anything was typed as an
    // access key, switches the form to profile mode.
    void loadProfiles();

    // Resolves the credentials, asks EC2 for its regions and probes with a dry-run launch
    // whether the credentials could write. Never fails: the outcome lands in
    // connectionTestResult(), showWritePermissionAlert() and writeAccessUnchecked(). The
    // future finishes when the test has ended.
    QFuture<void> testConnection();

    // Makes a new project with a keyring item of its own, inserts it into the store and runs
    // its first scan. Every call makes a new project; a failed scan leaves its project, without
    // a graph, in the store. Never fails: the outcome lands in scanError(), scanComplete(),
    // createdProject() and infrastructureGraph(). The future finishes when the attempt ends.
    QFuture<void> startScan(ProjectStore &store);

    // Decides what a write probe that ended this way means; no error means the launch
    // succeeded.
    static WriteProbeOutcome classifyWriteProbe(const std::exception_ptr &failure);

Q_SIGNALS:
    void currentStepChanged();
    void projectNameChanged();
    void selectedRegionChanged();
    void profilesChanged();
    void credentialModeChanged();
    void selectedProfileNameChanged();
    void accessKeyIDChanged();
    void secretAccessKeyChanged();
    void connectionTestResultChanged();
    void isTestingConnectionChanged();
    void showWritePermissionAlertChanged();
    void writeAccessUncheckedChanged();
    void scanCompleteChanged();
    void scanErrorChanged();
    void infrastructureGraphChanged();
    void createdProjectChanged();
    void canAdvanceChanged();

private:
    explicit WizardViewModel(Services services);

    void setProfiles(std::vector<AWSProfile> profiles);
    void setIsTestingConnection(bool testing);
    void setWriteAccessUnchecked(bool unchecked);
    void setScanComplete(bool complete);
    void setScanError(std::exception_ptr error);
    void setInfrastructureGraph(std::optional<InfrastructureGraph> graph);
    void setCreatedProject(std::shared_ptr<Project> project);
    // Emits canAdvanceChanged() when an input change moved the computed value.
    void updateCanAdvance();

    void probeWritePermissions(ScanClient ec2, std::shared_ptr<QPromise<void>> done);
    void finishScan(const std::shared_ptr<Project> &project, QFuture<InfrastructureGraph> scan);

    Services m_services;

    int m_currentStep = 0;
    std::string m_projectName;
    std::string m_selectedRegion;
    std::vector<AWSProfile> m_profiles;
    CredentialMode m_credentialMode = CredentialMode::keys;
    std::string m_selectedProfileName;
    std::string m_accessKeyID;
    std::string m_secretAccessKey;
    std::optional<ConnectionTestResult> m_connectionTestResult;
    bool m_isTestingConnection = false;
    bool m_showWritePermissionAlert = false;
    bool m_writeAccessUnchecked = false;
    InfrastructureScanner *m_scanner = nullptr;
    bool m_scanComplete = false;
    std::exception_ptr m_scanError;
    std::optional<InfrastructureGraph> m_infrastructureGraph;
    std::shared_ptr<Project> m_createdProject;
    bool m_canAdvance = false;
};

std::string_view rawValue(WizardViewModel::CredentialMode mode);

template<>
std::optional<WizardViewModel::CredentialMode> fromRawValue<WizardViewModel::CredentialMode>(
    std::string_view text);
template<>
std::span<const WizardViewModel::CredentialMode> allCases<WizardViewModel::CredentialMode>();
