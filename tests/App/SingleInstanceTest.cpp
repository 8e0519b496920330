#include "App/SingleInstance.h"

#include "support/WidgetTestHelpers.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <sys/stat.h>

namespace {

using nimbrel::test::waitUntil;

// Starts a second instance on a thread of its own, since the first answers through this
// thread's event loop; the loop runs until the second has its outcome.
SingleInstance::Outcome startOnAnotherThread(const QString &folder, const QString &name)
{
    auto outcome = std::async(std::launch::async, [&] {
        SingleInstance second(folder, name);
        return second.start(3000);
    });
    waitUntil(
        [&] { return outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        10000);
    return outcome.get();
}

QFile::Permissions ownerOnly()
{
    return QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
}

QFile::Permissions groupAndOthers()
{
    return QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
}

TEST(SingleInstance, ALaterLaunchHandsOverToTheRunningInstance)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path(), QStringLiteral("instance-a"));
    int requests = 0;
    QObject::connect(&first, &SingleInstance::newWindowRequested, [&] { ++requests; });
    ASSERT_EQ(first.start(), SingleInstance::Outcome::primary);

    EXPECT_EQ(startOnAnotherThread(dir.path(), QStringLiteral("instance-a")),
        SingleInstance::Outcome::handedOver);
    EXPECT_EQ(startOnAnotherThread(dir.path(), QStringLiteral("instance-a")),
        SingleInstance::Outcome::handedOver);
    EXPECT_TRUE(waitUntil([&] { return requests == 2; }));

    // Another store's instance is a separate one.
    SingleInstance other(dir.path(), QStringLiteral("instance-b"));
    EXPECT_EQ(other.start(), SingleInstance::Outcome::primary);
    EXPECT_EQ(requests, 2);
}

TEST(SingleInstance, ASocketLeftByAnEndedInstanceIsTakenOver)
{
    QTemporaryDir dir;
    {
        SingleInstance ended(dir.path(), QStringLiteral("instance"));
        ASSERT_EQ(ended.start(), SingleInstance::Outcome::primary);
    }
    // As a crash leaves it: the socket file with nothing listening (the lock went with the
    // process).
    QFile(dir.path() + QStringLiteral("/instance.socket")).open(QIODevice::WriteOnly);

    SingleInstance next(dir.path(), QStringLiteral("instance"));
    EXPECT_EQ(next.start(1000), SingleInstance::Outcome::primary);
}

TEST(SingleInstance, AnInstanceThatHoldsTheLockButDoesNotAnswerIsReported)
{
    QTemporaryDir dir;
    // As a tool that works on the store holds it.
    std::optional<SingleInstance> tool;
    tool.emplace(dir.path(), QStringLiteral("instance"));
    ASSERT_TRUE(tool->lockWithoutListening());
    SingleInstance launch(dir.path(), QStringLiteral("instance"));
    EXPECT_EQ(launch.start(300), SingleInstance::Outcome::noAnswer);
    EXPECT_FALSE(launch.lockWithoutListening());

    // The lock goes with its holder.
    tool.reset();
    EXPECT_EQ(launch.start(300), SingleInstance::Outcome::primary);
}

TEST(SingleInstance, OnlyTheRequestOpensAWindow)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path(), QStringLiteral("instance"));
    int requests = 0;
    QObject::connect(&first, &SingleInstance::newWindowRequested, [&] { ++requests; });
    ASSERT_EQ(first.start(), SingleInstance::Outcome::primary);

    for (const QByteArray &sent :
        {QByteArray("open everything\n"), QByteArray(4096, 'x'), QByteArray("new-window")}) {
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(sent);
        socket.waitForBytesWritten(1000);
        // The unfinished line stays unanswered; the others are closed without an answer.
        waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 300);
        EXPECT_EQ(socket.readAll(), QByteArray());
    }
    EXPECT_EQ(requests, 0);

    EXPECT_EQ(QFileInfo(first.socketPath()).permissions() & groupAndOthers(), QFile::Permissions());
}

TEST(SingleInstance, ThePrivateFolderIsTheUsersAlone)
{
    QTemporaryDir runtime;
    QTemporaryDir temporary;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), ownerOnly()));

    const auto folder = SingleInstance::privateRuntimeFolder(runtime.path(), temporary.path());
    ASSERT_EQ(folder, runtime.path() + QStringLiteral("/nimbrel"));
    EXPECT_EQ(QFileInfo(*folder).permissions() & groupAndOthers(), QFile::Permissions());
    // Found again as it is.
    EXPECT_EQ(SingleInstance::privateRuntimeFolder(runtime.path(), temporary.path()), folder);

    // A runtime folder open to others is not used; the temporary folder takes its place.
    QTemporaryDir open;
    ASSERT_TRUE(
        QFile::setPermissions(open.path(), ownerOnly() | QFile::ReadOther | QFile::ExeOther));
    const QString fallback
        = temporary.path() + QStringLiteral("/nimbrel-") + QString::number(::getuid());
    EXPECT_EQ(SingleInstance::privateRuntimeFolder(open.path(), temporary.path()), fallback);
    EXPECT_EQ(SingleInstance::privateRuntimeFolder(std::nullopt, temporary.path()), fallback);
    EXPECT_EQ(SingleInstance::privateRuntimeFolder(QStringLiteral("relative"), temporary.path()),
        fallback);

    // A folder someone else could have made ready is refused: open to others, or a link.
    QTemporaryDir planted;
    ASSERT_TRUE(
        QDir(planted.path()).mkdir(QStringLiteral("nimbrel-") + QString::number(::getuid())));
    EXPECT_EQ(SingleInstance::privateRuntimeFolder(std::nullopt, planted.path()), std::nullopt);
    QTemporaryDir linked;
    QTemporaryDir target;
    ASSERT_TRUE(QFile::setPermissions(target.path(), ownerOnly()));
    ASSERT_TRUE(QFile::link(
        target.path(), linked.path() + QStringLiteral("/nimbrel-") + QString::number(::getuid())));
    EXPECT_EQ(SingleInstance::privateRuntimeFolder(std::nullopt, linked.path()), std::nullopt);
}

TEST(SingleInstance, NamesDifferByStore)
{
    const QString a
        = SingleInstance::nameFor(QStringLiteral("/home/a/store"), QStringLiteral("/c"));
    EXPECT_EQ(a, SingleInstance::nameFor(QStringLiteral("/home/a/store"), QStringLiteral("/c")));
    EXPECT_NE(a, SingleInstance::nameFor(QStringLiteral("/home/b/store"), QStringLiteral("/c")));
    EXPECT_NE(a, SingleInstance::nameFor(QStringLiteral("/home/a/store"), QStringLiteral("/d")));
}

} // namespace
