/*
 * Unpacks zip archives built on the spot and checks what lands on disk. Good archives must
 * reproduce the source tree and the expected folder modes. The parameterised cases must each end
 * in RefusedArchive with a given reason and leave nothing outside the target folder. Every test
 * works in a temporary folder of its own, which is removed when its QTemporaryDir goes out of
 * scope.
 */
#include "Platform/ArchiveExtraction.h"
#include "Platform/CodeSignature.h"
#include "support/UpdateBundleFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using nimbrel::test::ZipEntry;

// Lists paths relative to root. The iterator does not descend into linked folders, and it throws
// if root does not exist, so a caller also requires the folder to be there.
std::vector<std::string> everythingBelow(const fs::path &root)
{
    std::vector<std::string> found;
    for (const auto &item : fs::recursive_directory_iterator(root))
        found.push_back(item.path().lexically_relative(root).string());
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

TEST(ArchiveExtraction, UnpacksABundleWithItsFoldersLinksAndModes)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    nimbrel::test::writeBundle(root + "/source/Nimbrel.app");
    // Differs from the 0755 that folders without entries get, and is set before entriesOf reads
    // the tree.
    fs::permissions(root + "/source/Nimbrel.app/Contents/Resources", fs::perms(0750));
    nimbrel::test::writeZip(root + "/update.zip",
        nimbrel::test::entriesOf(root + "/source/Nimbrel.app", "Nimbrel.app"));

    ArchiveExtraction::unpackZip(root + "/update.zip", root + "/unpacked");

    const auto expected = CodeSignature::scan(root + "/source/Nimbrel.app");
    const auto unpacked = CodeSignature::scan(root + "/unpacked/Nimbrel.app");
    // Source and result go through the same scan, so no expected listing has to be kept by hand.
    EXPECT_EQ(unpacked, expected);
    struct stat info
    { };
    ASSERT_EQ(::stat((root + "/unpacked").c_str(), &info), 0);
    // The mask drops the file type and keeps the mode bits: the target folder, which unpackZip
    // creates, is open to its owner alone.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST(ArchiveExtraction, FoldersWithoutEntriesGetTheUsualMode)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    // One file entry and none for its two parent folders, which unpacking has to create itself.
    nimbrel::test::writeZip(root + "/update.zip", {{.name = "Nimbrel.app/Contents/Info.plist"}});

    ArchiveExtraction::unpackZip(root + "/update.zip", root + "/unpacked");

    struct stat info
    { };
    ASSERT_EQ(::stat((root + "/unpacked/Nimbrel.app/Contents").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
}

struct HostileArchive
{
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char *name;
    // Written in this order; a link has to come before the entry whose path runs through it.
    std::vector<ZipEntry> entries;
    // A piece of the exception's message, so rewording that message means changing it here.
    const char *reason;
};

class ArchiveExtractionRefuses : public testing::TestWithParam<HostileArchive>
{ };

TEST_P(ArchiveExtractionRefuses, TheWholeArchiveAndWritesNothingOutsideTheFolder)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    // The extra level keeps stray files visible: "Nimbrel.app/../../escaped" would land in work,
    // and a link to "../../.." would lead to root, both inside the temporary folder.
    fs::create_directories(root + "/work");
    // A copy, because the parameter is const and the names below are rewritten.
    std::vector<ZipEntry> entries = GetParam().entries;
    for (ZipEntry &entry : entries) {
        // Absolute names point into this test's own folder.
        if (entry.name.starts_with("/"))
            entry.name = root + entry.name;
        // Meant for link targets: "/" becomes the test's root. Script data starts with "#" and
        // stays as it is.
        if (entry.data.starts_with("/"))
            entry.data = root + entry.data;
    }
    nimbrel::test::writeZip(root + "/work/update.zip", entries);

    try {
        ArchiveExtraction::unpackZip(root + "/work/update.zip", root + "/work/unpacked");
        // Reached if no exception was thrown; FAIL records the failure and leaves the test at
        // once.
        FAIL() << "the archive was unpacked";
    } catch (const ArchiveExtraction::RefusedArchive &refused) {
        EXPECT_NE(std::string(refused.what()).find(GetParam().reason), std::string::npos)
            << refused.what();
    }
    // Only the archive and the folder it was unpacked into exist; nothing escaped them.
    for (const std::string &path : everythingBelow(root))
        EXPECT_TRUE(
            path == "work" || path == "work/update.zip" || path.starts_with("work/unpacked"))
            << path;
    // Needed for the link that stays inside the folder: a file written through alias would appear
    // as Contents/escaped, which the check above lets pass.
    for (const std::string &path : everythingBelow(root + "/work/unpacked"))
        EXPECT_EQ(path.find("escaped"), std::string::npos) << path;
}

INSTANTIATE_TEST_SUITE_P(Hostile, ArchiveExtractionRefuses,
    testing::Values(HostileArchive {"ZipSlip", {{.name = "Nimbrel.app/../../escaped", .data = "x"}},
                        "the path leaves the folder"},
        HostileArchive {
            "AbsolutePath", {{.name = "/escaped", .data = "x"}}, "the path is absolute"},
        HostileArchive {"SymlinkOutOfTheTree",
            {{.name = "Nimbrel.app/up", .kind = ZipEntry::Kind::symlink, .data = "../../.."},
                {.name = "Nimbrel.app/up/escaped", .data = "x"}},
            "points outside the folder"},
        HostileArchive {"AbsoluteSymlink",
            {{.name = "Nimbrel.app/out", .kind = ZipEntry::Kind::symlink, .data = "/"},
                {.name = "Nimbrel.app/out/escaped", .data = "x"}},
            "points outside the folder"},
        HostileArchive {"PathThroughAnInnerSymlink",
            {{.name = "Nimbrel.app/Contents/", .kind = ZipEntry::Kind::directory},
                {.name = "Nimbrel.app/alias", .kind = ZipEntry::Kind::symlink, .data = "Contents"},
                {.name = "Nimbrel.app/alias/escaped", .data = "x"}},
            "passes through a symbolic link"},
        HostileArchive {"SetUserID",
            {{.name = "Nimbrel.app/Contents/Linux/nimbrel",
                .data = "#!/bin/sh\n",
                .permissions = 04755}},
            "set-user-ID"},
        HostileArchive {"SetGroupID",
            {{.name = "Nimbrel.app/tool", .data = "#!/bin/sh\n", .permissions = 02755}},
            "set-group-ID"},
        HostileArchive {"Device",
            {{.name = "Nimbrel.app/disk", .data = "", .rawMode = S_IFBLK | 0644}},
            "only files, folders and symbolic links"},
        HostileArchive {"SamePathTwice",
            {{.name = "Nimbrel.app/a", .data = "first"},
                {.name = "Nimbrel.app/a", .data = "second"}},
            "holds this path twice"}),
    [](const testing::TestParamInfo<HostileArchive> &archive) {
        return std::string(archive.param.name);
    });

TEST(ArchiveExtraction, APipeEntryBecomesAPlainFile)
{
    // The zip reader reads a pipe's mode as a plain file's, so nothing can block on it.
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    nimbrel::test::writeZip(root + "/update.zip",
        {{.name = "Nimbrel.app/pipe", .data = "", .rawMode = S_IFIFO | 0644}});
    ArchiveExtraction::unpackZip(root + "/update.zip", root + "/unpacked");
    struct stat info
    { };
    // lstat looks at the entry itself and would not follow a link.
    ASSERT_EQ(::lstat((root + "/unpacked/Nimbrel.app/pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST(ArchiveExtraction, RefusesWhatIsNoZipArchive)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    // Such a page could be saved in place of a download; it must raise RefusedArchive like any
    // other refusal, not a different exception.
    nimbrel::test::writeFile(root + "/update.zip", "<html>Not found</html>");
    EXPECT_THROW(ArchiveExtraction::unpackZip(root + "/update.zip", root + "/unpacked"),
        ArchiveExtraction::RefusedArchive);
}
