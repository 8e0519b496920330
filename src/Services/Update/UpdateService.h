#pragma once

#include "Platform/CodeSignature.h"
#include "Services/Update/UpdateError.h"
#include "Services/Update/UpdateManifest.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The self-updater's operations, without state: the feed and the version comparison, the
// download and its verification, and the installer. The blocking ones (check, download,
// verify, launchInstaller) run on worker threads; the rest are safe anywhere.
class UpdateService
{
public:
    UpdateService() = delete;

    // Who may sign an update: the maker's Ed25519 public key (64 hexadecimal digits) and
    // code-signing team, both settings of the build.
    struct Trust
    {
        std::string publicKey;
        std::string team;
    };
    static Trust makerTrust();

    // The host of the built-in feed address, shown in the update window and the settings.
    static std::string updateHost();

    // --- The feed ---

    // The running bundle's CFBundleShortVersionString; none for a development build.
    static std::optional<std::string> currentVersion();
    // NIMBREL_UPDATE_FEED when set and not empty, else the built-in address; none when the
    // chosen text is not an address the updater may use (https, plain http to a loopback
    // address, or a file address).
    static std::optional<std::string> feedURL();
    // The announced release when it is newer than `current`, else none. Throws UpdateError.
    static std::optional<UpdateManifest> check(const std::string &current);
    static bool isNewer(std::string_view a, std::string_view b);
    // The running system's version as major.minor.patch (the kernel's release numbers).
    static std::string systemVersion();
    // Whether the updater may fetch from this address (the rule of feedURL()).
    static bool isAllowedAddress(std::string_view url);

    // --- Download and verification ---

    using Progress = std::function<void(std::int64_t received, std::int64_t expected)>;
    // Downloads, checks and unpacks the release's archive into a fresh work folder and returns
    // the new bundle (the work folder's unpacked/Nimbrel.app). Throws UpdateError, or
    // UpdateCancelled when `stop` was triggered during the transfer; every failure removes the
    // work folder. `progress` is called on the calling thread.
    static std::string download(
        const UpdateManifest &manifest, const Progress &progress, std::stop_token stop = {});
    // Checks, in this order, the bundle's identifier, its version against the announced one,
    // its signature and that the maker signed it. Throws UpdateError.
    static CodeSignature::VerifiedBundle verify(
        const std::string &bundle, const std::string &expectedVersion);
    static CodeSignature::VerifiedBundle verify(
        const std::string &bundle, const std::string &expectedVersion, const Trust &trust);
    static std::string sha256(const std::string &path);
    static std::optional<std::string> plistValue(const std::string &key, const std::string &bundle);

    // The private folder of the updater's files: $XDG_CACHE_HOME/Nimbrel/Updates, mode 0700,
    // created when missing. Throws UpdateError when it cannot be made private.
    static std::string updatesFolder();
    // The work folder of one download, inside updatesFolder().
    static std::string workFolder(const std::string &version);

    // --- Installation ---

    // The running bundle, or UpdateError when it cannot update itself from where it runs.
    static std::string currentApp();
    static std::string currentApp(const std::string &bundle);

    // Everything the installer script is written from.
    struct InstallPlan
    {
        std::string newApp;
        std::string current;
        pid_t pid = 0;
        uid_t uid = 0;
        gid_t gid = 0;
        std::string version;
        // Where the script writes what happened, for the next launch.
        std::string resultFile;
        // The staged copy's expected tree (stagedTreeListing of the verified bundle).
        std::string expectedListing;
        // NAME=value pairs the application gets when a superuser script starts it again.
        std::vector<std::string> relaunchEnvironment;
        // The script's own file, which it deletes at the end; none when it runs from text.
        std::optional<std::string> scriptFile;
    };
    static std::string installScript(const InstallPlan &plan);

    // What the superuser step compares the staged copy with: the output of the script's
    // listing function (treeListingFunction, `listing FOLDER`) for exactly this tree.
    static std::string stagedTreeListing(const std::vector<CodeSignature::Entry> &tree);
    static std::string treeListingFunction();

    // Writes and starts the installer for a verified new bundle. When the running bundle's
    // folder is writable the script runs from a private file as this user; otherwise its text
    // goes to `elevator` (pkexec) to run as the superuser. Throws UpdateError, or the error of
    // writing the script or of starting the program unchanged.
    static void launchInstaller(const std::string &newApp, const std::string &current,
        const CodeSignature::VerifiedBundle &verified,
        const std::string &elevator = "/usr/bin/pkexec");

    // What the last installer run left for this launch: the sentence to show when the
    // replacement failed, none when it went well or nothing was left. Reads and removes the
    // record, so it is reported once.
    static std::optional<std::string> takeInstallFailure();

    // Quoting for the installer script: the text between single quotes, each single quote
    // written as '\''.
    static std::string shellQuoted(std::string_view text);
};
