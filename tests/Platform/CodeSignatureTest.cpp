/*
 * Builds a throwaway bundle, signs it with a fresh key pair and checks the list that signing
 * writes, the strict reading of that list, the refusals of the signer and the public key taken
 * from a private one. SignedBundle carries the setup for the tests that start from a finished
 * signature; the refusal test writes its own bundle, because there signing has to fail. The parser
 * is tested on text alone, while verification works on the whole folder.
 */
#include "Platform/CodeSignature.h"
#include "Platform/FileDigest.h"
#include "support/UpdateBundleFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nimbrel::test::SigningKey;

// Members are initialised in declaration order: the folder exists before its path is read, and the
// key before the constructor body signs with it. Moving bundle above dir would read an object that
// is not yet constructed. The folder is deleted with the fixture, so its paths must not outlive
// it.
struct SignedBundle
{
    QTemporaryDir dir;
    std::string bundle = dir.path().toStdString() + "/Nimbrel.app";
    SigningKey key = SigningKey::generate();

    SignedBundle()
    {
        // The files must be in place first, since signing lists what it finds on disk.
        nimbrel::test::writeBundle(bundle);
        CodeSignature::sign(bundle, key.privatePem, "NMBRL7Q2XK");
    }
};

} // namespace

TEST(CodeSignature, ListsEveryEntrySortedWithTypeModeAndDigest)
{
    SignedBundle signedBundle;
    const std::string text
        = nimbrel::test::readFile(CodeSignature::resourcesPath(signedBundle.bundle));
    const CodeSignature::Resources resources = CodeSignature::parse(text);

    EXPECT_EQ(resources.identifier, "com.nimbrel.app");
    EXPECT_EQ(resources.team, "NMBRL7Q2XK");
    EXPECT_EQ(resources.signerKey, signedBundle.key.publicHex);
    std::vector<std::string> paths;
    for (const auto &entry : resources.entries)
        paths.push_back(entry.path);
    // The order is by byte value, not alphabetical: 'R' (0x52) comes before '_' (0x5F), which
    // comes before 'l' (0x6C), so Contents/Resources precedes Contents/_CodeSignature and
    // Contents/lib comes last. The _CodeSignature folder is listed, but nothing inside it.
    EXPECT_EQ(paths,
        (std::vector<std::string> {"Contents", "Contents/Info.plist", "Contents/Linux",
            "Contents/Linux/nimbrel", "Contents/Resources", "Contents/Resources/Fonts",
            "Contents/Resources/Fonts/Face.otf", "Contents/_CodeSignature", "Contents/lib",
            "Contents/lib/libnimbrel_core.so", "Contents/lib/libnimbrel_core.so.1"}));
    // A link is listed as a link, with the digest of its target text; a file with the digest
    // of its contents.
    EXPECT_NE(text.find("symlink 0777 " + FileDigest::sha256HexOfBytes("libnimbrel_core.so.1")
                  + " Contents/lib/libnimbrel_core.so\n"),
        std::string::npos);
    EXPECT_NE(text.find("file 0755 "
                  + FileDigest::sha256Hex(signedBundle.bundle + "/Contents/Linux/nimbrel")
                  + " Contents/Linux/nimbrel\n"),
        std::string::npos);
    // A folder has no contents to digest, so a dash fills that column.
    EXPECT_NE(text.find("directory 0755 - Contents\n"), std::string::npos);
    // Parsing and rendering must round-trip byte for byte, so no field may be dropped or
    // normalised on the way.
    EXPECT_EQ(CodeSignature::render(resources), text);
}

TEST(CodeSignature, ASignedBundleVerifiesAndReportsItsWholeTree)
{
    SignedBundle signedBundle;
    const CodeSignature::VerifiedBundle verified = CodeSignature::verify(signedBundle.bundle);

    // The tree holds two entries more than the list, 13 against 11 for this bundle. One of them is
    // the signature file looked for below, which is made from the list and so cannot be in it.
    ASSERT_EQ(verified.tree.size(), verified.resources.entries.size() + 2);
    const auto link = std::find_if(verified.tree.begin(), verified.tree.end(),
        [](const auto &entry) { return entry.path == "Contents/lib/libnimbrel_core.so"; });
    // Stops the test here, before the end iterator would be dereferenced.
    ASSERT_NE(link, verified.tree.end());
    EXPECT_EQ(link->linkTarget, "libnimbrel_core.so.1");
    EXPECT_TRUE(std::any_of(verified.tree.begin(), verified.tree.end(), [](const auto &entry) {
        return entry.path == "Contents/_CodeSignature/CodeResources.sig";
    }));
}

TEST(CodeSignature, TheListIsReadOnlyInTheExactFormItIsWritten)
{
    SignedBundle signedBundle;
    const std::string good
        = nimbrel::test::readFile(CodeSignature::resourcesPath(signedBundle.bundle));
    // Changes the first match only. If the text is not found, the failed expectation names it, and
    // replace then throws std::out_of_range for npos, which ends the test instead of letting an
    // undamaged list through.
    const auto replaced = [&](const std::string &from, const std::string &to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // The line feed in the search text makes it match the top folder and not Contents/Linux. The
    // edits aim at one rule at a time: "../Contents" still sorts before "Contents/Info.plist"
    // because '.' is below 'C', so just the climbing is wrong, while "Zzz" is a fine name that
    // sorts after the entry that follows it.
    const std::vector<std::pair<const char *, std::string>> damaged {
        {"no final line feed", good.substr(0, good.size() - 1)},
        {"another header", replaced("Nimbrel code resources 1", "Nimbrel code resources 2")},
        {"short key", replaced("signer " + signedBundle.key.publicHex, "signer abcd")},
        {"unknown type", replaced("directory 0755 - Contents\n", "device 0755 - Contents\n")},
        {"folder with a digest",
            replaced("directory 0755 - Contents\n",
                "directory 0755 " + std::string(64, 'a') + " Contents\n")},
        {"three-digit mode", replaced("directory 0755 - Contents\n", "directory 755 - Contents\n")},
        {"climbing path",
            replaced("directory 0755 - Contents\n", "directory 0755 - ../Contents\n")},
        {"out of order", replaced("directory 0755 - Contents\n", "directory 0755 - Zzz\n")},
        {"blank line", good + "\n"},
    };
    for (const auto &[what, text] : damaged)
        EXPECT_THROW(CodeSignature::parse(text), CodeSignature::VerificationError) << what;
}

TEST(CodeSignature, RefusesToSignWhatCannotBeListedOrTrusted)
{
    QTemporaryDir dir;
    const std::string bundle = dir.path().toStdString() + "/Nimbrel.app";
    const SigningKey key = SigningKey::generate();
    nimbrel::test::writeBundle(bundle);

    // The bundle itself can be signed, so these two refusals come from the arguments.
    EXPECT_THROW(
        CodeSignature::sign(bundle, "not a key", "NMBRL7Q2XK"), CodeSignature::SigningError);
    EXPECT_THROW(
        CodeSignature::sign(bundle, key.privatePem, "two words"), CodeSignature::SigningError);

    // 04755 is 0755 plus the set-user-ID bit. The mode is put back afterwards so that the next
    // refusal has a single cause.
    fs::permissions(bundle + "/Contents/Linux/nimbrel", fs::perms(04755));
    EXPECT_THROW(
        CodeSignature::sign(bundle, key.privatePem, "NMBRL7Q2XK"), CodeSignature::SigningError);
    fs::permissions(bundle + "/Contents/Linux/nimbrel", fs::perms(0755));

    // A FIFO is neither a file, a folder nor a link, the three types seen in the list.
    ASSERT_EQ(::mkfifo((bundle + "/Contents/pipe").c_str(), 0644), 0);
    EXPECT_THROW(
        CodeSignature::sign(bundle, key.privatePem, "NMBRL7Q2XK"), CodeSignature::SigningError);
    fs::remove(bundle + "/Contents/pipe");

    // The list gives each entry one line, so a line feed in a name would split its entry in two.
    nimbrel::test::writeFile(bundle + "/Contents/line\nbreak", "x");
    EXPECT_THROW(
        CodeSignature::sign(bundle, key.privatePem, "NMBRL7Q2XK"), CodeSignature::SigningError);
}

TEST(CodeSignature, PublicKeyOfAPrivateKey)
{
    const SigningKey key = SigningKey::generate();
    // This is the same hex text that the list carries as its signer.
    EXPECT_EQ(CodeSignature::publicKeyOf(key.privatePem), key.publicHex);
}
