/*
 * Checks UpdateService::verify on bundles that are written to temporary folders and signed with
 * keys made during the run. The good bundle must verify, and the tampering table changes a signed
 * bundle in one way per case and compares the whole error text, which tells the checks apart.
 * Trust carries the public key and the team that are accepted. The identifier and the version in
 * Info.plist are judged before the signature, since the cases that change that file without
 * signing again still get its messages.
 */
#include "Services/Update/UpdateService.h"
#include "support/UpdateBundleFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
using nimbrel::test::SigningKey;

constexpr const char *team = "NMBRL7Q2XK";

// The key is made on the first call and then kept, so signing and trusting use the same pair. A
// new key per call would make even the good bundle fail.
const SigningKey &makerKey()
{
    static const SigningKey key = SigningKey::generate();
    return key;
}

std::string messageOf(
    const std::string &bundle, const std::string &version, const UpdateService::Trust &trust)
{
    try {
        UpdateService::verify(bundle, version, trust);
    } catch (const UpdateError &error) {
        return error.what();
    }
    return "(verified)";
}

// One row of the table: change receives the path of a freshly signed bundle, and message is the
// complete text that verify must then throw.
struct Tampering
{
    const char *what;
    std::function<void(const std::string &bundle)> change;
    std::string message;
};

const std::string broken = "The update's signature is broken: ";
const std::string notTheMakers
    = "The update isn't signed by Nimbrel's developer. Nothing was changed.";

} // namespace

TEST(UpdateVerification, ABundleTheMakerSignedVerifies)
{
    QTemporaryDir dir;
    const std::string bundle = dir.path().toStdString() + "/Nimbrel.app";
    nimbrel::test::writeBundle(bundle, {.version = "1.5.0"});
    CodeSignature::sign(bundle, makerKey().privatePem, team);

    const auto verified = UpdateService::verify(bundle, "1.5.0", {makerKey().publicHex, team});
    EXPECT_EQ(verified.resources.team, team);
}

TEST(UpdateVerification, EachKindOfTamperingFailsWithItsMessage)
{
    // Declared before the table, because the "another key" case refers to it and runs while the
    // loop below goes on.
    const SigningKey otherKey = SigningKey::generate();
    const std::vector<Tampering> cases {
        {"a changed file",
            [](const std::string &b) {
                nimbrel::test::writeFile(b + "/Contents/Resources/Fonts/Face.otf", "another font");
            },
            broken + "Contents/Resources/Fonts/Face.otf was changed after signing."},
        {"a changed mode",
            [](const std::string &b) {
                // The content stays the same, so this fails only because the signed list covers
                // modes as well.
                fs::permissions(b + "/Contents/Resources/Fonts/Face.otf", fs::perms(0666));
            },
            broken + "Contents/Resources/Fonts/Face.otf was changed after signing."},
        {"a link pointed elsewhere",
            [](const std::string &b) {
                // Removed first, because create_symlink fails when the name exists. The new link
                // differs only in its target, so the target must be part of what is signed.
                fs::remove(b + "/Contents/lib/libnimbrel_core.so");
                fs::create_symlink("../Linux/nimbrel", b + "/Contents/lib/libnimbrel_core.so");
            },
            broken + "Contents/lib/libnimbrel_core.so was changed after signing."},
        {"a file made a link",
            [](const std::string &b) {
                // The path is still there but has become a link, so the kind of entry has to be
                // compared too.
                fs::remove(b + "/Contents/Resources/Fonts/Face.otf");
                fs::create_symlink("/etc/hostname", b + "/Contents/Resources/Fonts/Face.otf");
            },
            broken + "Contents/Resources/Fonts/Face.otf was changed after signing."},
        {"an added file",
            [](const std::string &b) {
                // Nothing in the signed list mentions this file. It is found only by going through
                // the bundle itself and not just through the list.
                nimbrel::test::writeFile(b + "/Contents/Linux/helper", "x");
            },
            broken + "Contents/Linux/helper was added after signing."},
        {"a file beside the signature",
            [](const std::string &b) {
                // The signature's own folder is no exception: a file that doesn't belong there is
                // reported like any other addition.
                nimbrel::test::writeFile(b + "/Contents/_CodeSignature/extra", "x");
            },
            broken + "Contents/_CodeSignature/extra was added after signing."},
        {"a file beside Contents",
            [](const std::string &b) { nimbrel::test::writeFile(b + "/README", "x"); },
            broken + "README was added after signing."},
        {"a removed file",
            [](const std::string &b) { fs::remove(b + "/Contents/lib/libnimbrel_core.so.1"); },
            broken + "Contents/lib/libnimbrel_core.so.1 is missing."},
        {"a bad signature",
            [](const std::string &b) {
                std::string signature = nimbrel::test::readFile(CodeSignature::signaturePath(b));
                // Flipping the lowest bit surely changes the byte and keeps the signature's
                // length, so the failure comes from its value.
                signature[10] = char(signature[10] ^ 0x01);
                nimbrel::test::writeFile(CodeSignature::signaturePath(b), signature);
            },
            broken + "the signature doesn't match the list of signed files."},
        {"an edited list",
            [](const std::string &b) {
                std::string list = nimbrel::test::readFile(CodeSignature::resourcesPath(b));
                // Both texts are nine characters long, so the list keeps its layout. Without a
                // signature over the list itself, such an edit could make a changed mode look
                // correct.
                list.replace(list.find("file 0644"), 9, "file 0666");
                nimbrel::test::writeFile(CodeSignature::resourcesPath(b), list);
            },
            broken + "the signature doesn't match the list of signed files."},
        {"no signature",
            [](const std::string &b) { fs::remove_all(b + "/Contents/_CodeSignature"); },
            broken + "the bundle is not signed (CodeResources is missing)."},
        {"a wrong team",
            [](const std::string &b) {
                // The signature is valid and made with the trusted key, but for another team. The
                // key alone isn't enough.
                CodeSignature::sign(b, makerKey().privatePem, "OTHERTEAM1");
            },
            notTheMakers},
        {"another key",
            [&](const std::string &b) { CodeSignature::sign(b, otherKey.privatePem, team); },
            notTheMakers},
        {"a wrong version",
            [](const std::string &b) {
                // "1.5" doesn't count as "1.5.0" here, although the two could be read as the same
                // release. Signing again leaves the version as the only thing wrong.
                nimbrel::test::writeFile(
                    b + "/Contents/Info.plist", nimbrel::test::infoPlist("com.nimbrel.app", "1.5"));
                CodeSignature::sign(b, makerKey().privatePem, team);
            },
            "The update's version doesn't match what was announced."},
        {"no version",
            [](const std::string &b) {
                nimbrel::test::writeFile(b + "/Contents/Info.plist",
                    nimbrel::test::infoPlist("com.nimbrel.app", std::nullopt));
            },
            "The update's version doesn't match what was announced."},
        {"an identifier in other letter case",
            [](const std::string &b) {
                // The identifier differs in one capital letter, so it must be compared with its
                // letter case.
                nimbrel::test::writeFile(b + "/Contents/Info.plist",
                    nimbrel::test::infoPlist("com.Nimbrel.app", "1.5.0"));
                CodeSignature::sign(b, makerKey().privatePem, team);
            },
            "The update is not Nimbrel."},
        {"no Info.plist", [](const std::string &b) { fs::remove(b + "/Contents/Info.plist"); },
            "The update is not Nimbrel."},
    };
    // A new folder and bundle for each case keep the changes from adding up. Signing comes before
    // the change, or the signature would cover the tampering.
    for (const Tampering &c : cases) {
        QTemporaryDir dir;
        const std::string bundle = dir.path().toStdString() + "/Nimbrel.app";
        nimbrel::test::writeBundle(bundle, {.version = "1.5.0"});
        CodeSignature::sign(bundle, makerKey().privatePem, team);
        c.change(bundle);
        EXPECT_EQ(messageOf(bundle, "1.5.0", {makerKey().publicHex, team}), c.message) << c.what;
    }
}

TEST(UpdateVerification, ABuildWithoutAKeyTrustsNobody)
{
    QTemporaryDir dir;
    const std::string bundle = dir.path().toStdString() + "/Nimbrel.app";
    nimbrel::test::writeBundle(bundle, {.version = "1.5.0"});
    CodeSignature::sign(bundle, makerKey().privatePem, team);
    // The bundle is intact and correctly signed for the right team, so the refusal concerns the
    // signer and not damage.
    EXPECT_EQ(messageOf(bundle, "1.5.0", {"", team}), notTheMakers);
}
