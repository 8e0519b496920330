/*
 * Checks the shell script that swaps the installed app for an unpacked one, first as text and then
 * with a real /bin/sh. labsToolsPlan supplies the values for the text checks, with an apostrophe
 * in the install path so that a quoting mistake shows. The install script itself is only parsed,
 * never executed. The tree listing function does run, on a signed bundle on disk, and must print
 * what the C++ side derives from the verified tree. A last table covers the places from which
 * currentApp lets the app update itself.
 */
#include "Platform/ProcessRunner.h"
#include "Services/Update/UpdateService.h"
#include "support/UpdateBundleFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

UpdateService::InstallPlan labsToolsPlan()
{
    UpdateService::InstallPlan plan;
    plan.current = "/opt/Lab's Tools/Nimbrel.app";
    plan.newApp = "/home/ann/.cache/Nimbrel/Updates/nimbrel-update-1.1.0-4242/unpacked/Nimbrel.app";
    // This number comes back in the script's wait loop and in the names .Nimbrel-old-4242.app and
    // .Nimbrel-new-4242.
    plan.pid = 4242;
    plan.uid = 1000;
    plan.gid = 1000;
    plan.version = "1.1.0";
    plan.resultFile = "/home/ann/.cache/Nimbrel/Updates/install-result";
    plan.expectedListing = "d 755 ./Contents";
    plan.relaunchEnvironment = {"DISPLAY=:0", "HOME=/home/ann"};
    return plan;
}

// "(accepted)" stands for a call that didn't throw, so one table can hold both outcomes. An
// exception of an unrelated type isn't caught and fails the test.
std::string messageOf(const std::string &bundle)
{
    try {
        UpdateService::currentApp(bundle);
    } catch (const UpdateError &error) {
        return error.what();
    }
    return "(accepted)";
}

} // namespace

TEST(InstallerScript, QuotesEveryPathForTheShell)
{
    // A single-quoted shell string can't hold a single quote, so each one closes the string, adds
    // \' and opens a new string. Dollar signs, backticks, backslashes and line breaks stay literal
    // inside the quotes. Empty text must still give '', or the argument would vanish from the
    // command.
    const std::vector<std::pair<std::string, std::string>> cases {
        {"/opt/Lab's Tools/Nimbrel.app", R"('/opt/Lab'\''s Tools/Nimbrel.app')"},
        {"/Applications/Nimbrel.app", "'/Applications/Nimbrel.app'"},
        {"''", R"(''\'''\''')"},
        {"$HOME `id` \"x\" \\n ; rm -rf /", "'$HOME `id` \"x\" \\n ; rm -rf /'"},
        {"line\nbreak", "'line\nbreak'"},
        {"", "''"},
    };
    for (const auto &[text, quoted] : cases)
        EXPECT_EQ(UpdateService::shellQuoted(text), quoted) << text;
}

TEST(InstallerScript, NamesEveryPathQuotedAndIsAPlainShellScript)
{
    const std::string script = UpdateService::installScript(labsToolsPlan());

    EXPECT_TRUE(script.starts_with("#!/bin/sh\n# Nimbrel updater: wait for Nimbrel (4242) to quit, "
                                   "then replace it.\n"));
    // The backup and the stage lie beside the installed app, while work is newApp without its last
    // two parts, /unpacked/Nimbrel.app.
    for (const char *line : {
             R"(current='/opt/Lab'\''s Tools/Nimbrel.app')",
             R"(backup='/opt/Lab'\''s Tools/.Nimbrel-old-4242.app')",
             R"(  stage='/opt/Lab'\''s Tools/.Nimbrel-new-4242')",
             "work='/home/ann/.cache/Nimbrel/Updates/nimbrel-update-1.1.0-4242'",
             "result='/home/ann/.cache/Nimbrel/Updates/install-result'",
             "while kill -0 4242 2>/dev/null; do sleep 0.2; done",
             "--reuid=1000 --regid=1000",
             "/usr/bin/env -i 'DISPLAY=:0' 'HOME=/home/ann' /usr/bin/setsid -f",
         })
        EXPECT_NE(script.find(line), std::string::npos) << line;
    EXPECT_TRUE(script.ends_with("\n"));
    // The shell doesn't take a carriage return as white space, so one at a line's end would become
    // part of the last word.
    EXPECT_EQ(script.find('\r'), std::string::npos);
    // Run from text, it has no file of its own to delete.
    EXPECT_EQ(script.find("rm -f --"), std::string::npos);

    UpdateService::InstallPlan fromFile = labsToolsPlan();
    fromFile.scriptFile = "/home/ann/.cache/Nimbrel/Updates/nimbrel-install-4242.sh";
    EXPECT_TRUE(UpdateService::installScript(fromFile).ends_with(
        "rm -f -- '/home/ann/.cache/Nimbrel/Updates/nimbrel-install-4242.sh'\n"));

    // dash reads it without a syntax error.
    const auto checked = ProcessRunner::run({"/bin/sh", "-n", "-c", script}, {});
    EXPECT_EQ(checked.status, 0) << checked.standardError;
}

TEST(InstallerScript, TheShellListsATreeExactlyAsTheVerifiedBundleDescribesIt)
{
    QTemporaryDir dir;
    const std::string bundle = dir.path().toStdString() + "/Nimbrel.app";
    nimbrel::test::writeBundle(bundle);
    // This file has to exist before the bundle is signed, or verify would reject it as added. Its
    // name and its mode 0600 test the quoting and the mode column of the listing.
    nimbrel::test::writeFile(bundle + "/Contents/Resources/with space & 'quote'.txt", "x", 0600);
    CodeSignature::sign(bundle, nimbrel::test::SigningKey::generate().privatePem, "NMBRL7Q2XK");
    const std::string expected
        = UpdateService::stagedTreeListing(CodeSignature::verify(bundle).tree);

    // After -c and its text, "sh" becomes $0 and the bundle $1, so the path reaches the function
    // without being quoted into the script.
    const auto listed = ProcessRunner::run(
        {"/bin/sh", "-c", UpdateService::treeListingFunction() + "\nlisting \"$1\"", "sh", bundle},
        {});
    ASSERT_EQ(listed.status, 0) << listed.standardError;
    std::string output = listed.standardOutput;
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    EXPECT_EQ(output, expected);

    // A name with a line break is refused rather than listed.
    nimbrel::test::writeFile(bundle + "/Contents/odd\nname", "x");
    const auto refused = ProcessRunner::run(
        {"/bin/sh", "-c", UpdateService::treeListingFunction() + "\nlisting \"$1\"", "sh", bundle},
        {});
    EXPECT_NE(refused.status, 0);
}

TEST(InstallerScript, OnlyABundleOnThisComputerCanUpdateItself)
{
    const std::string notABundle
        = "Nimbrel isn't running from an app bundle, so it can't update itself.";
    const std::string removable = "Nimbrel is running from a disk image or removable volume. Copy "
                                  "it to a folder on this computer, open it from there, and try "
                                  "again.";
    // The ending is compared with its letter case and must come last, so .App and .app.old both
    // fail.
    const std::vector<std::pair<std::string, std::string>> cases {
        {"/opt/Nimbrel.app", "(accepted)"},
        {"/home/ann/Applications/Lab's Tools/Nimbrel.app", "(accepted)"},
        {"/work/build/src", notABundle},
        {"/opt/Nimbrel.App", notABundle},
        {"/opt/Nimbrel.app.old", notABundle},
        {"/media/ann/USB/Nimbrel.app", removable},
        {"/run/media/ann/USB/Nimbrel.app", removable},
    };
    for (const auto &[bundle, message] : cases)
        EXPECT_EQ(messageOf(bundle), message) << bundle;
}
