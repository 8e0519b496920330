#include "ViewModels/UpdateController.h"

#include "Platform/Defaults.h"
#include "Services/Update/UpdateService.h"
#include "ViewModels/WhenFinished.h"

#include <QApplication>
#include <QDateTime>
#include <QException>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

constexpr double launchCheckInterval = 86400;
// Long enough for the windows to close and the event loop to end; short enough that the
// installer does not seem to hang.
constexpr auto quitGrace = std::chrono::seconds(3);

// Waits for a worker's future and throws what ended it, as it was thrown: the worker pool
// hands exceptions over wrapped.
template<typename T> void rethrowFailure(QFuture<T> &future)
{
    try {
        future.waitForFinished();
    } catch (const QUnhandledException &wrapped) {
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}

} // namespace

UpdateController::Environment UpdateController::Environment::system()
{
    Environment environment;
    environment.currentVersion = [] { return UpdateService::currentVersion(); };
    environment.check = [](const std::string &current) { return UpdateService::check(current); };
    environment.currentApp = [] { return UpdateService::currentApp(); };
    environment.download
        = [](const UpdateManifest &release, const Progress &progress, std::stop_token stop) {
              return UpdateService::download(release, progress, std::move(stop));
          };
    environment.verify = [](const std::string &bundle, const std::string &version) {
        return UpdateService::verify(bundle, version);
    };
    environment.launchInstaller = [](const std::string &newApp, const std::string &current,
                                      const CodeSignature::VerifiedBundle &verified) {
        UpdateService::launchInstaller(newApp, current, verified);
    };
    environment.takeInstallFailure = [] { return UpdateService::takeInstallFailure(); };
    environment.now = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    environment.quit = &UpdateController::quitApplicationForInstall;
    return environment;
}

UpdateController::UpdateController(Environment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{ }

UpdateController::~UpdateController()
{
    m_stop.request_stop();
    try {
        m_worker.waitForFinished();
    } catch (...) {
        // Its failure was the task's to report, and the task is gone with this controller.
    }
}

UpdateController &UpdateController::shared()
{
    static UpdateController *controller = new UpdateController;
    return *controller;
}

void UpdateController::quitApplicationForInstall()
{
    // The installer waits for this process to end, and a scan or an AI request still running
    // on a worker thread would hold the end up until it finished: past the grace period the
    // process ends without waiting for them. What they would still have stored is lost, as it
    // would be when the computer shuts down.
    std::thread([] {
        std::this_thread::sleep_for(quitGrace);
        std::_Exit(0);
    }).detach();
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void UpdateController::setState(State state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void UpdateController::setDownloadedBytes(std::int64_t bytes)
{
    if (bytes == m_downloadedBytes)
        return;
    m_downloadedBytes = bytes;
    Q_EMIT downloadedBytesChanged();
}

void UpdateController::setTotalBytes(std::int64_t bytes)
{
    if (bytes == m_totalBytes)
        return;
    m_totalBytes = bytes;
    Q_EMIT totalBytesChanged();
}

void UpdateController::checkOnLaunchIfDue()
{
    if (const std::optional<std::string> failure = m_environment.takeInstallFailure()) {
        setState(State::failed(*failure));
        Q_EMIT windowRequested();
        return;
    }
    const double checkedAt = Defaults::updateCheckedAt().value_or(0);
    if (Defaults::checkForUpdates() && m_environment.now() - checkedAt > launchCheckInterval
        && m_environment.currentVersion())
        check(true);
}

void UpdateController::check(bool quiet)
{
    const State::Kind kind = m_state.kind();
    if (kind == State::Kind::checking || kind == State::Kind::downloading
        || kind == State::Kind::installing)
        return;
    const std::optional<std::string> version = m_environment.currentVersion();
    if (!version) {
        setState(State::failed(developmentBuildMessage));
        return;
    }
    setState(State::checking());

    QFuture<std::optional<UpdateManifest>> request = QtConcurrent::run(
        [check = m_environment.check, current = *version] { return check(current); });
    m_worker = QFuture<void>(request);
    m_work
        = whenFinished(request, this, [this, quiet](QFuture<std::optional<UpdateManifest>> done) {
              try {
                  rethrowFailure(done);
                  const std::optional<UpdateManifest> release = done.result();
                  Defaults::setUpdateCheckedAt(m_environment.now());
                  setState(release ? State::available(*release) : State::upToDate());
              } catch (const std::exception &failure) {
                  setState(quiet ? State::idle() : State::failed(failure.what()));
              }
          });
}

void UpdateController::install()
{
    if (m_state.kind() != State::Kind::available)
        return;
    const UpdateManifest release = *m_state.release();
    std::string current;
    try {
        current = m_environment.currentApp();
    } catch (const std::exception &refused) {
        setState(State::failed(refused.what()));
        return;
    }
    setDownloadedBytes(0);
    setTotalBytes(release.size);
    setState(State::downloading(release));

    m_stop = std::stop_source();
    // One small main-thread call per report, neither merged nor dropped. The destructor waits
    // for this worker, so `this` outlives every report.
    const auto progress = [this](std::int64_t received, std::int64_t expected) {
        QMetaObject::invokeMethod(
            this,
            [this, received, expected] {
                setDownloadedBytes(received);
                setTotalBytes(expected);
            },
            Qt::QueuedConnection);
    };
    QFuture<std::string> download = QtConcurrent::run(
        [download = m_environment.download, release, progress, stop = m_stop.get_token()] {
            return download(release, progress, stop);
        });
    m_worker = QFuture<void>(download);
    m_work = whenFinished(download, this, [this, release, current](QFuture<std::string> done) {
        finishDownload(std::move(done), release, current);
    });
}

void UpdateController::finishDownload(
    QFuture<std::string> download, const UpdateManifest &release, const std::string &current)
{
    std::string bundle;
    try {
        rethrowFailure(download);
        bundle = download.result();
    } catch (const UpdateCancelled &) {
        setState(State::available(release));
        return;
    } catch (const std::exception &failure) {
        setState(State::failed(failure.what()));
        return;
    }
    const std::string workFolder
        = std::filesystem::path(bundle).parent_path().parent_path().string();
    setState(State::installing(release));

    // Checking the signature and starting the installer (and, when the folder needs the
    // superuser, waiting for the authorisation) happen off the main thread; a cancel cannot
    // stop them.
    QFuture<void> installer = QtConcurrent::run(
        [verify = m_environment.verify, launch = m_environment.launchInstaller, bundle, current,
            version = release.version] { launch(bundle, current, verify(bundle, version)); });
    m_worker = installer;
    m_work = whenFinished(installer, this, [this, workFolder](QFuture<void> done) {
        try {
            rethrowFailure(done);
        } catch (const std::exception &failure) {
            std::error_code ignored;
            std::filesystem::remove_all(workFolder, ignored);
            setState(State::failed(failure.what()));
            return;
        }
        // The state stays installing: the installer waits for this process to end.
        m_environment.quit();
    });
}

void UpdateController::cancel()
{
    if (m_state.kind() == State::Kind::downloading)
        m_stop.request_stop();
}
