#include "Platform/ProcessRunner.h"
#include "Services/Update/UpdateService.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"
#include "support/UpdateBundleFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The installer script run for real under /bin/sh, as the superuser and as an unprivileged
// user, against bundles whose executables only leave a marker of who started them.

namespace {

namespace fs = std::filesystem;
using nimbrel::test::SigningKey;

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

std::string markerScript(const std::string &version, const std::string &marker)
{
    return "#!/bin/sh\nprintf '%s %s\\n' " + version + " \"$(id -u)\" > "
        + UpdateService::shellQuoted(marker) + "\nenv > "
        + UpdateService::shellQuoted(marker + ".env") + "\n";
}

void chownTree(const std::string &path, uid_t uid, gid_t gid)
{
    ::lchown(path.c_str(), uid, gid);
    for (const auto &item : fs::recursive_directory_iterator(path))
        ::lchown(item.path().c_str(), uid, gid);
}

uid_t ownerOf(const std::string &path)
{
    struct stat info
    { };
    return ::lstat(path.c_str(), &info) == 0 ? info.st_uid : uid_t(-1);
}

bool waitForFile(const std::string &path, std::chrono::seconds timeout = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(path) && fs::file_size(path) > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A child process that stands for the running application until it is ended.
class RunningApp
{
public:
    explicit RunningApp(std::optional<uid_t> user = std::nullopt)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            if (user && (::setgid(nogroup) != 0 || ::setuid(*user) != 0))
                ::_exit(3);
            for (;;)
                ::pause();
        }
    }
    ~RunningApp() { quit(); }
    pid_t pid() const { return m_pid; }
    void quit()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
};

class InstallerRun : public testing::Test
{
protected:
    void SetUp() override
    {
        // Handing bundles, folders and processes to other users takes the superuser.
        NIMBREL_REQUIRE_OR_SKIP(::geteuid() == 0, "the installer's runs need the superuser");
    }

    InstallerRun()
    {
        fs::permissions(root, fs::perms(0755));
        fs::create_directories(shared);
        fs::permissions(shared, fs::perms(01777));
        nimbrel::test::writeBundle(
            current, {.version = "1.0.0", .executable = markerScript("1.0.0", marker)});
        nimbrel::test::writeBundle(
            newApp, {.version = "1.1.0", .executable = markerScript("1.1.0", marker)});
        CodeSignature::sign(newApp, key.privatePem, "NMBRL7Q2XK");
        fs::create_directories(reference);
        fs::copy(newApp, reference + "/Nimbrel.app",
            fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::permissions(updates, fs::perms(0700));
    }

    // Runs launchInstaller in a child process that then ends, as the application does; as
    // `user` when given. Returns the error the child met, if any.
    std::string launchFromChild(
        std::optional<uid_t> user, const std::string &elevator = "/usr/bin/pkexec")
    {
        const CodeSignature::VerifiedBundle verified = CodeSignature::verify(newApp);
        const std::string errorFile = shared + "/launch-error";
        fs::remove(errorFile);
        const pid_t child = ::fork();
        if (child == 0) {
            // Nothing may leave this block: the child must never return into the test runner.
            try {
                if (user
                    && (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0
                        || ::setuid(*user) != 0))
                    ::_exit(3);
                ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
                ::setenv("NIMBREL_UPDATE_FEED", "http://127.0.0.1:9/latest.json", 1);
                ::setenv("KEPT_FOR_THE_APP", "yes", 1);
                try {
                    UpdateService::launchInstaller(newApp, current, verified, elevator);
                } catch (const std::exception &error) {
                    nimbrel::test::writeFile(errorFile, error.what());
                    ::_exit(1);
                }
            } catch (...) {
                ::_exit(4);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return fs::exists(errorFile) ? nimbrel::test::readFile(errorFile) : std::string();
    }

    // Runs the text of the superuser's script as pkexec would start it.
    void runAsSuperuserText(const UpdateService::InstallPlan &plan)
    {
        ProcessRunner::runDetaching({"/usr/bin/setsid", "-f", "/bin/sh", "-c",
                                        UpdateService::installScript(plan), "nimbrel-installer"},
            {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
    }

    UpdateService::InstallPlan superuserPlan(pid_t pid)
    {
        UpdateService::InstallPlan plan;
        plan.newApp = newApp;
        plan.current = current;
        plan.pid = pid;
        plan.uid = nobody;
        plan.gid = nogroup;
        plan.version = "1.1.0";
        plan.resultFile = updates + "/install-result";
        plan.expectedListing = UpdateService::stagedTreeListing(CodeSignature::verify(newApp).tree);
        plan.relaunchEnvironment
            = {"HOME=/nonexistent", "LANG=C.UTF-8", "XDG_CACHE_HOME=" + root + "/cache"};
        return plan;
    }

    std::string markerText() { return nimbrel::test::readFile(marker); }
    std::string resultText() { return nimbrel::test::readFile(updates + "/install-result"); }

    // Names whatever is left beside the bundle in its folder.
    std::string onlyTheBundleIsLeft() const
    {
        std::string left;
        for (const auto &item : fs::directory_iterator(apps)) {
            if (item.path() != current)
                left += item.path().filename().string() + " ";
        }
        return left;
    }

    bool isTheNewBundle() const
    {
        return CodeSignature::scan(current) == CodeSignature::scan(reference + "/Nimbrel.app");
    }

    QTemporaryDir dir;
    std::string root = dir.path().toStdString();
    std::string apps = root + "/Lab's Tools $HOME";
    std::string current = apps + "/Nimbrel.app";
    std::string updates = root + "/cache/Nimbrel/Updates";
    std::string work = updates + "/nimbrel-update-1.1.0-7";
    std::string newApp = work + "/unpacked/Nimbrel.app";
    std::string reference = root + "/reference";
    // Written by whoever the script starts, so open to everyone.
    std::string shared = root + "/shared";
    std::string marker = shared + "/marker";
    SigningKey key = SigningKey::generate();
};

} // namespace

TEST_F(InstallerRun, AsTheSuperuserInAWritableFolderItReplacesAndRelaunches)
{
    EXPECT_EQ(launchFromChild(std::nullopt), "");

    ASSERT_TRUE(waitForFile(marker)) << "the application was not started again";
    EXPECT_EQ(markerText(), "1.1.0 0\n");
    EXPECT_TRUE(isTheNewBundle());
    EXPECT_EQ(resultText(), "installed\n1.1.0\n");
    EXPECT_FALSE(fs::exists(work));
    EXPECT_EQ(onlyTheBundleIsLeft(), "") << "a backup or staging folder was left";
    for (const auto &item : fs::directory_iterator(updates))
        EXPECT_EQ(item.path().filename(), "install-result") << "the script did not delete itself";
    EXPECT_EQ(UpdateService::takeInstallFailure(), std::nullopt);
}

TEST_F(InstallerRun, AsAnUnprivilegedUserItReplacesAndRelaunchesWithTheAppsEnvironment)
{
    chownTree(root, nobody, nogroup);
    EXPECT_EQ(launchFromChild(nobody), "");

    ASSERT_TRUE(waitForFile(marker)) << "the application was not started again";
    EXPECT_EQ(markerText(), "1.1.0 65534\n");
    EXPECT_TRUE(isTheNewBundle());
    EXPECT_EQ(ownerOf(current + "/Contents/Info.plist"), nobody);
    EXPECT_EQ(resultText(), "installed\n1.1.0\n");
    EXPECT_FALSE(fs::exists(work));
    const std::string environment = nimbrel::test::readFile(marker + ".env");
    EXPECT_NE(environment.find("KEPT_FOR_THE_APP=yes"), std::string::npos);
    EXPECT_EQ(environment.find("NIMBREL_"), std::string::npos);
}

TEST_F(InstallerRun, AFailedCopyPutsTheOldBundleBackAndTheNextLaunchSaysSo)
{
    // A file the user cannot read stops the copy halfway.
    nimbrel::test::writeFile(newApp + "/Contents/Resources/zz-unreadable", "x", 0000);
    CodeSignature::sign(newApp, key.privatePem, "NMBRL7Q2XK");
    chownTree(root, nobody, nogroup);
    const auto before = CodeSignature::scan(current);

    EXPECT_EQ(launchFromChild(nobody), "");

    ASSERT_TRUE(waitForFile(marker)) << "the old application was not started again";
    EXPECT_EQ(markerText(), "1.0.0 65534\n");
    EXPECT_EQ(CodeSignature::scan(current), before);
    EXPECT_FALSE(fs::exists(work));
    EXPECT_EQ(resultText(), "copy-failed\n1.1.0\n");

    // The next launch runs as the same user as the last.
    chownTree(root + "/cache", ::getuid(), ::getgid());
    nimbrel::test::ScopedEnvironment environment;
    environment.set("XDG_CACHE_HOME", root + "/cache");
    EXPECT_EQ(UpdateService::takeInstallFailure(),
        "Nimbrel 1.1.0 couldn't be copied into place, so the version you had was put back and "
        "opened again.");
    EXPECT_EQ(UpdateService::takeInstallFailure(), std::nullopt) << "it is reported once";
}

TEST_F(InstallerRun, TheSuperusersTextChecksItsOwnCopyKeepsTheOwnerAndRelaunchesAsTheUser)
{
    chownTree(apps, 4321, 4321);
    chownTree(root + "/cache", nobody, nogroup);
    RunningApp app(nobody);
    const UpdateService::InstallPlan plan = superuserPlan(app.pid());
    runAsSuperuserText(plan);
    app.quit();

    ASSERT_TRUE(waitForFile(marker)) << "the application was not started again";
    EXPECT_EQ(markerText(), "1.1.0 65534\n");
    EXPECT_TRUE(isTheNewBundle());
    EXPECT_EQ(ownerOf(current), 4321u);
    EXPECT_EQ(ownerOf(current + "/Contents/Linux/nimbrel"), 4321u);
    EXPECT_EQ(ownerOf(current + "/Contents/lib/libnimbrel_core.so"), 4321u);
    EXPECT_EQ(resultText(), "installed\n1.1.0\n");
    EXPECT_EQ(ownerOf(updates + "/install-result"), nobody) << "written as the user";
    EXPECT_FALSE(fs::exists(work));
    EXPECT_EQ(onlyTheBundleIsLeft(), "");
    // The relaunched application has the session's variables the script was given, no more.
    std::string environment = nimbrel::test::readFile(marker + ".env");
    EXPECT_NE(environment.find("LANG=C.UTF-8\n"), std::string::npos);
    EXPECT_EQ(environment.find("PATH=/usr/sbin"), std::string::npos);
}

TEST_F(InstallerRun, TheSuperuserRefusesACopyThatDiffersFromWhatWasVerified)
{
    chownTree(root + "/cache", nobody, nogroup);
    RunningApp app(nobody);
    const UpdateService::InstallPlan plan = superuserPlan(app.pid());
    // The user's copy changes after the application checked it.
    nimbrel::test::writeFile(
        newApp + "/Contents/Linux/nimbrel", markerScript("evil", marker), 0755);
    const auto before = CodeSignature::scan(current);
    runAsSuperuserText(plan);
    app.quit();

    ASSERT_TRUE(waitForFile(marker)) << "the old application was not started again";
    EXPECT_EQ(markerText(), "1.0.0 65534\n");
    EXPECT_EQ(CodeSignature::scan(current), before);
    EXPECT_EQ(resultText(), "verify-failed\n1.1.0\n");
    EXPECT_FALSE(fs::exists(work));
    EXPECT_EQ(onlyTheBundleIsLeft(), "");
}

TEST_F(InstallerRun, AFolderTheUserCannotWriteAsksForPermissionAndPassesTheScriptAsText)
{
    chownTree(root + "/cache", nobody, nogroup);
    const std::string elevator = root + "/fake-pkexec";
    const std::string arguments = shared + "/fake-pkexec-arguments";
    nimbrel::test::writeFile(elevator,
        "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\" | head -n 1; done > "
            + UpdateService::shellQuoted(arguments) + "\nexit 126\n",
        0755);

    EXPECT_EQ(launchFromChild(nobody, elevator),
        "The update needs permission to replace Nimbrel in " + apps + ".");

    EXPECT_EQ(nimbrel::test::readFile(arguments),
        "/usr/bin/setsid\n-f\n/bin/sh\n-c\n#!/bin/sh\nnimbrel-installer\n");
    for (const auto &item : fs::directory_iterator(updates))
        EXPECT_FALSE(item.path().filename().string().starts_with("nimbrel-install-"))
            << "no script file is written for the superuser";
    EXPECT_TRUE(fs::exists(newApp));
}
