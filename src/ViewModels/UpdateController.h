#pragma once

#include "Platform/CodeSignature.h"
#include "Services/Update/UpdateManifest.h"

#include <QFuture>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

// The one place where the screens meet the self-updater: the update state that the update
// window, the sidebar and the settings window show, the feed check at launch and on request,
// and an installation from the download through the verification and the start of the
// installer to the application's exit. Main thread only; every outcome is a new state.
class UpdateController : public QObject
{
    Q_OBJECT

public:
    class State
    {
    public:
        enum class Kind { idle, checking, upToDate, available, downloading, installing, failed };

        static State idle() { return State(Kind::idle); }
        static State checking() { return State(Kind::checking); }
        static State upToDate() { return State(Kind::upToDate); }
        static State available(UpdateManifest release)
        {
            return State(Kind::available, std::move(release));
        }
        static State downloading(UpdateManifest release)
        {
            return State(Kind::downloading, std::move(release));
        }
        static State installing(UpdateManifest release)
        {
            return State(Kind::installing, std::move(release));
        }
        static State failed(std::string message)
        {
            State state(Kind::failed);
            state.m_message = std::move(message);
            return state;
        }

        Kind kind() const { return m_kind; }
        // The release of available, downloading and installing; none in the other states.
        const std::optional<UpdateManifest> &release() const { return m_release; }
        // The failure's sentence in failed; empty otherwise.
        const std::string &message() const { return m_message; }

        bool operator==(const State &) const = default;

    private:
        explicit State(Kind kind, std::optional<UpdateManifest> release = std::nullopt)
            : m_kind(kind)
            , m_release(std::move(release))
        { }

        Kind m_kind;
        std::optional<UpdateManifest> m_release;
        std::string m_message;
    };

    // Everything the controller calls outside itself. The blocking ones (check, download,
    // verify, launchInstaller) run on worker threads.
    struct Environment
    {
        using Progress = std::function<void(std::int64_t received, std::int64_t expected)>;

        std::function<std::optional<std::string>()> currentVersion;
        std::function<std::optional<UpdateManifest>(const std::string &current)> check;
        std::function<std::string()> currentApp;
        std::function<std::string(const UpdateManifest &, const Progress &, std::stop_token)>
            download;
        std::function<CodeSignature::VerifiedBundle(
            const std::string &bundle, const std::string &version)>
            verify;
        std::function<void(const std::string &newApp, const std::string &current,
            const CodeSignature::VerifiedBundle &)>
            launchInstaller;
        // What the last installer run left to report (UpdateService::takeInstallFailure).
        std::function<std::optional<std::string>()> takeInstallFailure;
        // Seconds since 1970.
        std::function<double()> now;
        // Ends the application once the installer waits for it.
        std::function<void()> quit;

        // The real ones: UpdateService, the clock, and quitApplicationForInstall().
        static Environment system();
    };

    static constexpr const char *developmentBuildMessage
        = "This is a development build, so there is no version to compare. Updates work in the "
          "installed app.";

    explicit UpdateController(
        Environment environment = Environment::system(), QObject *parent = nullptr);
    // Stops a running download and waits for the worker threads, so nothing they do outlives
    // the controller.
    ~UpdateController() override;

    // The process's one controller, made on first use.
    static UpdateController &shared();

    const State &state() const { return m_state; }
    std::int64_t downloadedBytes() const { return m_downloadedBytes; }
    // 0 when the size is unknown.
    std::int64_t totalBytes() const { return m_totalBytes; }
    // The running application's version; none for a development build.
    std::optional<std::string> currentVersion() const { return m_environment.currentVersion(); }

    // At launch: first reports a replacement that failed at the last update (then nothing
    // else happens); otherwise, when automatic checks are on, the last successful check is
    // more than 86,400 seconds old and the application has a version, a quiet check.
    void checkOnLaunchIfDue();
    // A feed check; ignored while checking, downloading or installing. A quiet check's
    // failure ends in idle instead of failed.
    void check(bool quiet);
    // Downloads, verifies and installs the release of available; ignored in other states.
    void install();
    // Stops a running download; ignored in other states.
    void cancel();

    // The quit that installing ends with: the application's normal quit, with a guard that
    // ends the process a few seconds later should worker threads (a scan, an AI request)
    // still hold it up, since the installer waits for the process to end.
    static void quitApplicationForInstall();

Q_SIGNALS:
    void stateChanged();
    void downloadedBytesChanged();
    void totalBytesChanged();
    // The update window should come up: the last update's replacement failed.
    void windowRequested();

private:
    void setState(State state);
    void setDownloadedBytes(std::int64_t bytes);
    void setTotalBytes(std::int64_t bytes);
    void finishDownload(
        QFuture<std::string> download, const UpdateManifest &release, const std::string &current);

    const Environment m_environment;
    State m_state = State::idle();
    std::int64_t m_downloadedBytes = 0;
    std::int64_t m_totalBytes = 0;
    // The task the last check or installation started, and the worker threads under it.
    QFuture<void> m_work;
    QFuture<void> m_worker;
    std::stop_source m_stop;
};
