/*
 * Checks that replace swaps in new contents with mode 0600 and that a failure throws WriteError,
 * leaving what was there untouched. Each test has a temporary folder of its own, so counting its
 * entries reveals a leftover temporary file.
 */
#include "Platform/PrivateFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// Gives an empty string for a file that cannot be opened as well as for an empty one.
std::string contentsOf(const std::filesystem::path &path)
{
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

} // namespace

TEST(PrivateFile, ReplacesTheFileWholeWithOwnerOnlyAccess)
{
    QTemporaryDir dir;
    const std::filesystem::path path = dir.filePath(QStringLiteral("token.json")).toStdString();
    {
        std::ofstream(path) << "old contents that are longer than the new ones";
    }
    // Others can read the old file, so the 0600 expected below has to come from the replacement
    // and cannot be carried over.
    std::filesystem::permissions(path, std::filesystem::perms(0644));

    PrivateFile::replace(path.string(), "{\"new\":true}");

    EXPECT_EQ(contentsOf(path), "{\"new\":true}");
    struct stat info
    { };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Nothing is left behind beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()),
                  std::filesystem::directory_iterator()),
        1);
}

TEST(PrivateFile, FailsWithoutLeavingATemporaryFile)
{
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    // A folder in the way: the rename fails after the new contents were written.
    const std::filesystem::path inTheWay = root / "token.json";
    std::filesystem::create_directory(inTheWay);
    {
        // The file inside makes the folder non-empty and shows afterwards that the folder was not
        // swapped out.
        std::ofstream(inTheWay / "keep") << "kept";
    }

    EXPECT_THROW(PrivateFile::replace(inTheWay.string(), "new"), PrivateFile::WriteError);
    EXPECT_EQ(contentsOf(inTheWay / "keep"), "kept");
    EXPECT_EQ(std::distance(
                  std::filesystem::directory_iterator(root), std::filesystem::directory_iterator()),
        1);
    // A missing parent folder is reported with the same error.
    EXPECT_THROW(PrivateFile::replace((root / "missing/token.json").string(), "new"),
        PrivateFile::WriteError);
}
