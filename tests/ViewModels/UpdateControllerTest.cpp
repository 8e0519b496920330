/*
 * Drives UpdateController from check to offer, download, verification and install, with a local
 * HTTP server answering from queued responses. The fixture builds, signs and zips a real bundle,
 * and swaps parts of the controller's environment for lambdas that read fixture fields when
 * called. A test therefore queues its responses or changes a field, calls the controller, and
 * waits for the state to change while the event loop runs. The last test stands apart: it checks
 * in a child process that quitting isn't held up by a busy worker pool.
 */
#include "ViewModels/UpdateController.h"
#include "Platform/Defaults.h"
#include "Platform/FileDigest.h"
#include "Services/Update/UpdateService.h"
#include "support/FakeHttpServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDefaults.h"
#include "support/UpdateBundleFixture.h"
#include "support/WidgetTestHelpers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using nimbrel::test::FakeHttpServer;
using State = UpdateController::State;

// A fixed clock makes the due times exact. Whole seconds of this size fit a double without
// rounding, so a saved time can be compared for equality.
constexpr double now = 1'800'000'000;
// Used both to sign the bundle and to verify it, so a verification that fails in these tests fails
// on the key, not on the team.
constexpr const char *team = "NMBRL7Q2XK";

// A controller whose feed and archive come from a local server and whose application is the
// test's: it verifies with a key made for the test, and records the installer's start and
// the quit instead of doing them.
class UpdateControllerTest : public testing::Test
{
protected:
    // The order matters: the bundle is signed before it is zipped, and the digest and size are
    // taken from the finished zip. The manifest therefore describes exactly the bytes the server
    // later hands out as the archive.
    UpdateControllerTest()
    {
        // Puts the cache under the temporary directory, where work() expects the download folder.
        environmentVariables.set("XDG_CACHE_HOME", root + "/cache");
        environmentVariables.set("NIMBREL_UPDATE_FEED", server.baseURL() + "/updates/latest.json");
        nimbrel::test::writeBundle(root + "/release/Nimbrel.app", {.version = "1.5.0"});
        CodeSignature::sign(root + "/release/Nimbrel.app", key.privatePem, team);
        nimbrel::test::writeZip(root + "/release.zip",
            nimbrel::test::entriesOf(root + "/release/Nimbrel.app", "Nimbrel.app"));
        archive = nimbrel::test::readFile(root + "/release.zip");
        release = UpdateManifest {"1.5.0", "Faster scans.", server.baseURL() + "/Nimbrel-1.5.0.zip",
            FileDigest::sha256HexOfBytes(archive), std::int64_t(archive.size()), std::nullopt};

        // Starts from the system's functions and replaces those the tests must control. The check
        // itself stays real here, so it asks the local server, except in the two tests that set
        // environment.check themselves.
        environment = UpdateController::Environment::system();
        environment.currentVersion = [this] { return version; };
        // Looks at refusal at the time of the call, so a test can let the check succeed and refuse
        // the install afterwards.
        environment.currentApp = [this] {
            if (refusal)
                throw UpdateError(*refusal);
            return std::string("/opt/Nimbrel.app");
        };
        // Reads trustedKey at the time of the call. It normally matches the signing key; replacing
        // it makes an intact, properly signed bundle fail.
        environment.verify = [this](const std::string &bundle, const std::string &expected) {
            return UpdateService::verify(bundle, expected, {trustedKey, team});
        };
        environment.launchInstaller = [this](const std::string &newApp, const std::string &current,
                                          const CodeSignature::VerifiedBundle &) {
            // Guards launched, which the tests read under the same mutex.
            std::lock_guard lock(mutex);
            launched = {newApp, current};
        };
        // The exchange hands the message over and leaves nullopt behind, so a second call gets
        // nothing.
        environment.takeInstallFailure
            = [this] { return std::exchange(installFailure, std::nullopt); };
        environment.now = [] { return now; };
        environment.quit = [this] { ++quits; };
    }

    std::string feedFor(const UpdateManifest &m) const
    {
        // The text is joined without any JSON escaping, so the manifest's strings must not hold
        // quotes or backslashes. The manifest's last field, nullopt in release, isn't written.
        return R"({"version": ")" + m.version + R"(", "notes": ")" + m.notes + R"(", "url": ")"
            + m.url + R"(", "sha256": ")" + m.sha256 + R"(", "size": )" + std::to_string(m.size)
            + "}";
    }

    // A controller that has found the release.
    std::unique_ptr<UpdateController> offering()
    {
        // Has to be queued before the check asks for it. It accounts for request 1, so in tests
        // that start from an offer the archive is request 2.
        server.enqueue({.status = 200, .body = feedFor(release)});
        auto controller = std::make_unique<UpdateController>(environment);
        controller->check(false);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so can't be used
        // in a function that returns one.
        EXPECT_TRUE(nimbrel::test::waitUntil(
            [&] { return controller->state().kind() == State::Kind::available; }));
        return controller;
    }

    std::string work() const
    {
        // The folder name ends in the process id, so with process 4242 it is
        // nimbrel-update-1.5.0-4242. The version is written out here and must stay equal to the
        // one in release.
        return root + "/cache/Nimbrel/Updates/nimbrel-update-1.5.0-" + std::to_string(::getpid());
    }

    // Members are initialised from top to bottom and destroyed in reverse: root needs dir,
    // trustedKey needs key, and the directory is removed after everything declared below it is
    // gone.
    QTemporaryDir dir;
    std::string root = dir.path().toStdString();
    nimbrel::test::TemporaryDefaults defaults;
    nimbrel::test::ScopedEnvironment environmentVariables;
    FakeHttpServer server;
    nimbrel::test::SigningKey key = nimbrel::test::SigningKey::generate();
    std::string trustedKey = key.publicHex;
    std::string archive;
    UpdateManifest release;
    // Older than the release's 1.5.0, so the feed counts as an update. Without a value the
    // controller takes itself for a development build.
    std::optional<std::string> version = "1.4.0";
    std::optional<std::string> refusal;
    std::optional<std::string> installFailure;
    std::mutex mutex;
    // The new bundle's path, then the path of the one to replace; empty until the installer has
    // been started.
    std::optional<std::pair<std::string, std::string>> launched;
    int quits = 0;
    UpdateController::Environment environment;
};

// Returns as soon as the state has the kind, even if it had it before the call. To wait for a new
// result of the same kind, make sure first that the state has moved on, as a check does by going
// to checking at once.
bool settles(UpdateController &controller, State::Kind kind)
{
    return nimbrel::test::waitUntil([&] { return controller.state().kind() == kind; }, 10000);
}

} // namespace

TEST_F(UpdateControllerTest, TheLaunchCheckRunsOnlyWhenDue)
{
    struct Case
    {
        const char *what;
        std::optional<bool> automatic;
        std::optional<double> checkedAt;
        std::optional<std::string> version;
        bool checks;
    };
    // A check is due once more than 86400 seconds have passed: an age of exactly 86400 isn't
    // enough, 86401 is. With automatic checks off even an age of 604807 seconds, just over a week,
    // starts nothing.
    const std::vector<Case> cases {
        {"never checked", std::nullopt, std::nullopt, "1.4.0", true},
        {"exactly a day ago", true, now - 86400, "1.4.0", false},
        {"a day and a second ago", true, now - 86401, "1.4.0", true},
        {"an hour ago", true, now - 3600, "1.4.0", false},
        {"automatic checks off", false, now - 86401 * 7, "1.4.0", false},
        {"a development build", true, std::nullopt, std::nullopt, false},
    };
    for (const Case &c : cases) {
        // Removes what the previous case saved, so a case without a value really runs with that
        // setting absent.
        defaults.raw().clear();
        if (c.automatic)
            Defaults::setCheckForUpdates(*c.automatic);
        if (c.checkedAt)
            Defaults::setUpdateCheckedAt(*c.checkedAt);
        version = c.version;
        // Atomic, so the count holds whichever thread the check is called on.
        std::atomic<int> checks = 0;
        environment.check = [&](const std::string &) -> std::optional<UpdateManifest> {
            ++checks;
            return std::nullopt;
        };
        UpdateController controller(environment);
        controller.checkOnLaunchIfDue();
        if (c.checks) {
            EXPECT_TRUE(settles(controller, State::Kind::upToDate)) << c.what;
        } else {
            // No wait is needed: a check that had started would already show as checking when the
            // call returns.
            EXPECT_EQ(controller.state(), State::idle()) << c.what;
        }
        EXPECT_EQ(checks.load(), c.checks ? 1 : 0) << c.what;
    }
}

TEST_F(UpdateControllerTest, ALaunchAfterAFailedReplacementShowsItOnce)
{
    const std::string message = "Nimbrel 1.5.0 couldn't be copied into place, so the version "
                                "you had was put back and opened again.";
    // No check time is saved in this test, which would otherwise make a check due. The request
    // count of zero thus shows that the failure takes the place of the check.
    installFailure = message;
    UpdateController controller(environment);
    QSignalSpy window(&controller, &UpdateController::windowRequested);
    controller.checkOnLaunchIfDue();
    EXPECT_EQ(controller.state(), State::failed(message));
    EXPECT_EQ(window.count(), 1);
    EXPECT_EQ(server.requestCount(), 0u) << "no check on that launch";
}

TEST_F(UpdateControllerTest, AQuietCheckFailsSilentlyAndAManualOneSaysWhy)
{
    // Turns the feed away from the fixture's server to a loopback port where the connection is
    // expected to fail.
    environmentVariables.set("NIMBREL_UPDATE_FEED", "http://127.0.0.1:9/latest.json");
    // An arbitrary time that differs from now, so a failed check that saved its time would be
    // noticed below.
    Defaults::setUpdateCheckedAt(12);
    UpdateController controller(environment);

    controller.check(true);
    EXPECT_EQ(controller.state(), State::checking());
    ASSERT_TRUE(settles(controller, State::Kind::idle));
    EXPECT_EQ(Defaults::updateCheckedAt(), 12);

    controller.check(false);
    ASSERT_TRUE(settles(controller, State::Kind::failed));
    // Compares only the start, since the rest depends on how the connection failed.
    EXPECT_TRUE(controller.state().message().starts_with("Couldn't reach the update server: "))
        << controller.state().message();
    EXPECT_EQ(Defaults::updateCheckedAt(), 12);
}

TEST_F(UpdateControllerTest, ASuccessfulCheckRemembersItsTime)
{
    // Offers the version that is already installed, so the check ends in upToDate. It has no notes
    // and no size, so the check must do without them. The second response then offers 1.5.0.
    server.enqueue({.status = 200,
        .body = R"({"version": "1.4.0", "url": "https://h/N.zip", "sha256": "ab"})"});
    server.enqueue({.status = 200, .body = feedFor(release)});
    UpdateController controller(environment);

    controller.check(false);
    ASSERT_TRUE(settles(controller, State::Kind::upToDate));
    // The time is saved even though nothing newer was found.
    EXPECT_EQ(Defaults::updateCheckedAt(), now);

    controller.check(false);
    ASSERT_TRUE(settles(controller, State::Kind::available));
    EXPECT_EQ(controller.state(), State::available(release));
}

TEST_F(UpdateControllerTest, AReleaseForANewerSystemIsQuietOnlyWhenTheCheckIs)
{
    // Stands in for the whole check, so no request is made. The same error ends in idle for the
    // quiet check and in failed, with its text unchanged, for the manual one.
    environment.check = [](const std::string &) -> std::optional<UpdateManifest> {
        throw UpdateError("Nimbrel 2.0 needs Linux 99.0 or later (this computer has 6.1.0).");
    };
    UpdateController controller(environment);
    controller.check(true);
    ASSERT_TRUE(settles(controller, State::Kind::idle));
    controller.check(false);
    ASSERT_TRUE(settles(controller, State::Kind::failed));
    EXPECT_EQ(controller.state().message(),
        "Nimbrel 2.0 needs Linux 99.0 or later (this computer has 6.1.0).");
}

TEST_F(UpdateControllerTest, ADevelopmentBuildNeverChecks)
{
    version.reset();
    UpdateController controller(environment);
    controller.checkOnLaunchIfDue();
    EXPECT_EQ(controller.state(), State::idle());
    // Even a quiet check reports this failure, whereas an unreachable server leaves a quiet check
    // idle.
    controller.check(true);
    EXPECT_EQ(controller.state(), State::failed(UpdateController::developmentBuildMessage));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(UpdateControllerTest, ACheckIsIgnoredWhileWorkRunsButReplacesAnOffer)
{
    // The delay keeps the first check running while the next two calls arrive. Only one response
    // is queued, and the count of 1 shows that neither call sent a request.
    server.enqueue(
        {.status = 200, .body = feedFor(release), .delay = std::chrono::milliseconds(300)});
    UpdateController controller(environment);
    controller.check(false);
    controller.check(false);
    controller.check(true);
    ASSERT_TRUE(settles(controller, State::Kind::available));
    EXPECT_EQ(server.requestCount(), 1u);

    server.enqueue(
        {.status = 200, .body = feedFor(release), .delay = std::chrono::milliseconds(300)});
    controller.check(false);
    // Shows that the old offer is gone; otherwise the wait below could succeed on it without a
    // second check.
    EXPECT_EQ(controller.state(), State::checking());
    ASSERT_TRUE(settles(controller, State::Kind::available));
}

TEST_F(UpdateControllerTest, InstallingDownloadsVerifiesStartsTheInstallerAndQuits)
{
    auto controller = offering();
    server.enqueue({.status = 200, .body = archive});
    std::vector<State::Kind> seen;
    // Connected after the offer was found, so the list starts with the download.
    QObject::connect(controller.get(), &UpdateController::stateChanged,
        [&] { seen.push_back(controller->state().kind()); });

    controller->install();
    EXPECT_EQ(controller->state(), State::downloading(release));
    EXPECT_EQ(controller->downloadedBytes(), 0);
    // The total comes from the manifest, before the server has sent any of the archive.
    EXPECT_EQ(controller->totalBytes(), release.size);
    ASSERT_TRUE(nimbrel::test::waitUntil([&] { return quits == 1; }, 10000));

    EXPECT_EQ(controller->state(), State::installing(release));
    // The exact list also shows that download progress doesn't emit stateChanged.
    EXPECT_EQ(seen, (std::vector {State::Kind::downloading, State::Kind::installing}));
    std::lock_guard lock(mutex);
    ASSERT_TRUE(launched);
    EXPECT_EQ(launched->first, work() + "/unpacked/Nimbrel.app");
    EXPECT_EQ(launched->second, "/opt/Nimbrel.app");
    EXPECT_EQ(controller->downloadedBytes(), std::int64_t(archive.size()));
    EXPECT_EQ(controller->totalBytes(), std::int64_t(archive.size()));
    // Other calls change nothing while it installs.
    controller->check(false);
    controller->install();
    controller->cancel();
    EXPECT_EQ(controller->state(), State::installing(release));
}

TEST_F(UpdateControllerTest, ABundleThatCannotUpdateItselfDownloadsNothing)
{
    auto controller = offering();
    // Set after the offer was found, so it is the install that runs into it. The request count
    // stays at 1, the feed's, because the refusal comes before the download.
    refusal = "Nimbrel is running from a disk image or removable volume. Copy it to a folder on "
              "this computer, open it from there, and try again.";
    controller->install();
    EXPECT_EQ(controller->state(), State::failed(*refusal));
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(UpdateControllerTest, CancellingTheDownloadKeepsTheOffer)
{
    auto controller = offering();
    // The headers arrive but the body is held back for 20 seconds, so the download is still
    // unfinished when it is cancelled.
    server.enqueue({.status = 200, .body = archive, .stallAfterHeaders = std::chrono::seconds(20)});
    controller->install();
    // Waits until the archive has been asked for, after the feed; cancelling earlier might not
    // meet a running download.
    ASSERT_TRUE(server.waitForRequests(2, std::chrono::seconds(5)));
    controller->cancel();
    // The wait gives up after 10 seconds, before the 20 second stall ends, so the cancellation
    // can't simply be waiting for the server.
    ASSERT_TRUE(settles(*controller, State::Kind::available));
    EXPECT_EQ(controller->state(), State::available(release));
    EXPECT_FALSE(fs::exists(work()));

    server.enqueue({.status = 200, .body = archive});
    controller->install();
    EXPECT_TRUE(nimbrel::test::waitUntil([&] { return quits == 1; }, 10000));
}

TEST_F(UpdateControllerTest, AFailedVerificationSaysWhyAndRemovesTheDownload)
{
    // A second key pair, unrelated to the one that signed the bundle. The digest and size still
    // match, so the failure comes from the signature.
    trustedKey = nimbrel::test::SigningKey::generate().publicHex;
    auto controller = offering();
    server.enqueue({.status = 200, .body = archive});
    controller->install();
    ASSERT_TRUE(settles(*controller, State::Kind::failed));
    EXPECT_EQ(controller->state().message(),
        "The update isn't signed by Nimbrel's developer. Nothing was changed.");
    EXPECT_FALSE(fs::exists(work()));
    EXPECT_EQ(quits, 0);
    std::lock_guard lock(mutex);
    EXPECT_FALSE(launched);
}

TEST_F(UpdateControllerTest, ADownloadFailureEndsInFailed)
{
    auto controller = offering();
    server.enqueue({.status = 404});
    controller->install();
    ASSERT_TRUE(settles(*controller, State::Kind::failed));
    EXPECT_EQ(controller->state().message(), "The update server answered with status 404.");
}

TEST(UpdateControllerQuit, TheProcessEndsWithinSecondsWhileAWorkerStillRuns)
{
    // In this style the child starts the test program afresh and runs this test up to the block
    // below, instead of forking a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto started = std::chrono::steady_clock::now();
    // The block runs in the child, so its endless worker and its exit don't touch this process.
    // The parent waits for the child to end before it goes on to measure the time.
    EXPECT_EXIT(
        {
            // A scan or an AI request that never returns, on the shared worker pool.
            QThreadPool::globalInstance()->start([] {
                // Never ends, so anything that waits for the pool to empty would wait forever.
                for (;;)
                    std::this_thread::sleep_for(std::chrono::seconds(1));
            });
            UpdateController::quitApplicationForInstall();
            QCoreApplication::exec();
            // As main returns: the pool then waits for its worker.
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
}
