#pragma once

#include "Platform/SecretStore.h"

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUuid>

#include <cstdlib>
#include <string>

namespace nimbrel::test {

// The folder of the throwaway keyring that scripts/keyring-session started, or empty when the
// tests run outside it (then they must not write to whatever keyring the desktop has).
inline std::string privateKeyringDir()
{
    const char *dir = std::getenv("NIMBREL_TEST_KEYRING_DIR");
    return dir == nullptr ? std::string() : std::string(dir);
}

// An account name no other test process uses.
inline std::string uniqueAccount()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// For tests that talk to the real desktop keyring: skips them, with the reason, when there is
// no private keyring session; under CI its absence fails them.
class PrivateKeyringTest : public testing::Test
{
protected:
    void SetUp() override
    {
        NIMBREL_REQUIRE_OR_SKIP(!privateKeyringDir().empty(),
            "no private keyring session; run the tests through scripts/test "
            "(scripts/keyring-session)");
        const auto probe = SecretStore::remove("com.nimbrel.test-probe", uniqueAccount());
        NIMBREL_REQUIRE_OR_SKIP(probe == SecretStore::itemNotFound,
            "the private keyring does not answer (status " + std::to_string(probe) + ")");
    }
};

// Whether this process is the child that runInOwnKeyringSession started with `marker`.
inline bool insideOwnKeyringSession(const char *marker)
{
    return std::getenv(marker) != nullptr;
}

// Runs the tests of this executable that `filter` selects again, in a keyring session of their
// own (scripts/keyring-session) with `marker` set, and expects them to pass there. For tests
// that lock the keyring, or that use accounts with fixed names, which must not disturb the
// tests running beside them in the shared session. The child has no display, so a locked
// keyring cannot ask anyone to unlock it.
inline void runInOwnKeyringSession(const char *marker, const std::string &filter)
{
    NIMBREL_REQUIRE_OR_SKIP(
        !QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty()
            && !QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty(),
        "dbus-run-session and gnome-keyring-daemon are needed");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromUtf8(marker), QStringLiteral("1"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(NIMBREL_SOURCE_DIR "/scripts/keyring-session"),
        {QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_filter=") + QString::fromStdString(filter)});
    ASSERT_TRUE(child.waitForFinished(120000));
    const std::string output = QString::fromUtf8(child.readAll()).toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
}

// The full name of the running test, as --gtest_filter takes it.
inline std::string currentTestName()
{
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// Looks at every byte under `folder`, file by file, hidden ones included; counts the files read.
inline bool anyFileContains(const QString &folder, const QByteArray &needle, int &filesSeen)
{
    QDirIterator it(
        folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        ++filesSeen;
        if (file.readAll().contains(needle))
            return true;
    }
    return false;
}

// Locks the session's login keyring, as the desktop does after a while or on suspend.
inline void lockTheKeyring()
{
    QProcess lock;
    lock.start(QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
            QStringLiteral("--dest=org.freedesktop.secrets"),
            QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service.Lock"),
            QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")});
    ASSERT_TRUE(lock.waitForFinished(10000));
    ASSERT_EQ(lock.exitCode(), 0) << lock.readAllStandardError().toStdString();
}

} // namespace nimbrel::test

// First statement of a test that must run in a keyring session of its own: outside it, runs
// this very test again inside one and ends here with that run's outcome.
#define NIMBREL_IN_OWN_KEYRING_SESSION(marker)                                                     \
    do {                                                                                           \
        if (!::nimbrel::test::insideOwnKeyringSession(marker)) {                                   \
            ::nimbrel::test::runInOwnKeyringSession(marker, ::nimbrel::test::currentTestName());   \
            return;                                                                                \
        }                                                                                          \
    } while (false)
