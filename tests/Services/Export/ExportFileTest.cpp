#include "Services/Export/ExportFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The text of the WriteError that `write` threw, or "" when it threw none.
std::string errorOf(const std::function<void()> &write)
{
    try {
        write();
    } catch (const ExportFile::WriteError &error) {
        return error.what();
    }
    return {};
}

// Runs `run` in a child process and gives the text it returned.
std::string inChild(const std::function<std::string()> &run)
{
    int channel[2];
    if (pipe(channel) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const std::string message = run();
        (void)!::write(channel[1], message.data(), message.size());
        _exit(0);
    }
    close(channel[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(n));
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return message;
}

// Runs `write` as a user without root's right to write anywhere (root ignores a folder's mode),
// and gives the text of the WriteError it threw, or "" when it threw none.
std::string failureOf(const std::function<void()> &write)
{
    if (geteuid() != 0)
        return errorOf(write);
    return inChild([&]() -> std::string {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return "could not leave root";
        return errorOf(write);
    });
}

TEST(ExportFile, TheProposedNameReplacesSlashesAndControlCharacters)
{
    struct Case
    {
        std::string project;
        const char *suffix;
        const char *name;
    };
    const Case cases[] = {
        {"prod", ".pdf", "prod.pdf"},
        {"prod", ".tf", "prod.tf"},
        {"prod", "-cloudformation.yaml", "prod-cloudformation.yaml"},
        {"a/b/../c", ".tf", "a-b-..-c.tf"},
        {std::string("nul\0here", 8), ".pdf", "nul-here.pdf"},
        {"tab\tline\nbell\x07"
         "del\x7f",
            ".pdf", "tab-line-bell-del-.pdf"},
        {"Ünïcode: kept", ".pdf", "Ünïcode: kept.pdf"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExportFile::proposedName(c.project, c.suffix), c.name);
}

TEST(ExportFile, AWriteReplacesTheFileWhole)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("prod.tf")).toStdString();
    std::ofstream(path) << "an older, longer file\n";
    ExportFile::write(path, "new\n");
    EXPECT_EQ(readFile(path), "new\n");
    EXPECT_EQ(entries(dir.path()), QStringList {QStringLiteral("prod.tf")});
}

TEST(ExportFile, AFailedWriteSaysWhyAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    // Reachable by the unprivileged user, so that only the folder's own mode refuses the write.
    ASSERT_EQ(chmod(dir.path().toUtf8().constData(), 0755), 0);
    const QString readOnly = dir.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkdir(readOnly));
    std::ofstream((readOnly + QStringLiteral("/old.pdf")).toStdString()) << "old";
    ASSERT_EQ(chmod(readOnly.toUtf8().constData(), 0555), 0);

    const std::string intoReadOnly = failureOf(
        [&] { ExportFile::write((readOnly + QStringLiteral("/prod.pdf")).toStdString(), "%PDF"); });
    EXPECT_EQ(intoReadOnly, "“prod.pdf” couldn’t be saved: Permission denied.");
    const std::string overReadOnly = failureOf(
        [&] { ExportFile::write((readOnly + QStringLiteral("/old.pdf")).toStdString(), "%PDF"); });
    EXPECT_EQ(overReadOnly,
        "“old.pdf” couldn’t be saved: Existing file " + readOnly.toStdString()
            + "/old.pdf is not writable.");
    EXPECT_EQ(entries(readOnly), QStringList {QStringLiteral("old.pdf")});
    EXPECT_EQ(readFile((readOnly + QStringLiteral("/old.pdf")).toStdString()), "old");
    chmod(readOnly.toUtf8().constData(), 0755);

    const std::string intoNowhere = failureOf([&] {
        ExportFile::write(dir.filePath(QStringLiteral("gone/prod.tf")).toStdString(), "x");
    });
    EXPECT_EQ(intoNowhere, "“prod.tf” couldn’t be saved: No such file or directory.");
    EXPECT_EQ(entries(dir.path()), QStringList {QStringLiteral("read-only")});
}

TEST(ExportFile, AFileTheDiskTakesOnlyPartOfSaysWhy)
{
    // The disk takes the first 8 KiB and refuses the rest, as a full one does: the reason is
    // the refusal's, not "Unknown error". Both a file written straight through and one that
    // waits in the write buffer until it is committed.
    QTemporaryDir dir;
    const std::string outcome = inChild([&] {
        const rlimit limit {8 * 1024, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
            return std::string("no file size limit");
        std::string texts;
        for (const std::size_t size : {std::size_t(100'000), std::size_t(12'000)}) {
            texts += errorOf([&] {
                ExportFile::write(
                    dir.filePath(QStringLiteral("prod.pdf")).toStdString(), std::string(size, 'x'));
            });
            texts += '\n';
        }
        return texts;
    });
    EXPECT_EQ(outcome,
        "“prod.pdf” couldn’t be saved: File too large.\n"
        "“prod.pdf” couldn’t be saved: File too large.\n");
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

} // namespace
