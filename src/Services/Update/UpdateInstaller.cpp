/*
 * Replaces the application's bundle with a new one by means of a shell script that outlives the
 * application. launchInstaller() collects the facts in an InstallPlan, installScript() turns them
 * into text, and the script runs as the user or, where the folder isn't writable, as the
 * superuser. It waits for the application to quit, swaps the bundles, records the outcome and
 * opens the application again. takeInstallFailure() later reads that record and deletes it.
 */
#include "Services/Update/UpdateService.h"

#include "Platform/ApplicationBundle.h"
#include "Platform/PrivateFile.h"
#include "Platform/ProcessRunner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

extern char **environ;

namespace {

namespace fs = std::filesystem;

// The script writes this file and takeInstallFailure() reads it, both in the updates folder.
constexpr const char *resultFileName = "install-result";

// What the relaunched application needs of the user's session when a superuser script starts
// it: where its display, bus, folders and language are. Nothing else crosses over.
constexpr std::array relaunchVariables {"HOME", "USER", "LOGNAME", "SHELL", "PATH", "LANG",
    "LANGUAGE", "TZ", "TERM", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR",
    "XDG_SESSION_TYPE", "XDG_SESSION_DESKTOP", "XDG_CURRENT_DESKTOP", "XDG_CONFIG_HOME",
    "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS",
    "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
    "AWS_CONFIG_FILE", "AWS_SHARED_CREDENTIALS_FILE"};

// Copies the whole NAME=value entries whose name passes. The filter is a plain function pointer,
// so a lambda given here can't capture anything.
std::vector<std::string> environmentWhere(bool (*keep)(std::string_view name))
{
    std::vector<std::string> kept;
    for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view assignment(*entry);
        const std::string_view name = assignment.substr(0, assignment.find('='));
        if (keep(name))
            kept.emplace_back(assignment);
    }
    return kept;
}

bool isRelaunchVariable(std::string_view name)
{
    // The locale variables are matched by prefix, the others by their exact name.
    return name.starts_with("LC_")
        || std::find(relaunchVariables.begin(), relaunchVariables.end(), name)
        != relaunchVariables.end();
}

// Keeps settings such as NIMBREL_UPDATE_FEED out of the script run as the user, whose environment
// the reopened application inherits.
bool isNotOwnSetting(std::string_view name)
{
    return !name.starts_with("NIMBREL_");
}

// Goes by the usual mount points first, then by the read-only flag. If statvfs fails, the volume
// counts as usable.
bool isOnRemovableOrReadOnlyVolume(const std::string &path)
{
    if (path.starts_with("/media/") || path.starts_with("/run/media/"))
        return true;
    struct statvfs volume
    { };
    return ::statvfs(path.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0;
}

// The letters are the ones find prints for %y, since the script's listing is compared with this
// one.
std::string typeLetter(CodeSignature::Entry::Type type)
{
    switch (type) {
    case CodeSignature::Entry::Type::directory:
        return "d";
    case CodeSignature::Entry::Type::symlink:
        return "l";
    case CodeSignature::Entry::Type::file:
        return "f";
    }
    return "f";
}

// Sorts by byte value, the order that sort follows under LC_ALL=C in the script.
std::string joinSorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string &line : lines)
        text.append(line).append("\n");
    return text;
}

} // namespace

// Within single quotes the shell expands nothing, so only the quote itself needs care: the quotes
// are closed, an escaped one is added and they are opened again. it's becomes 'it'\''s'.
std::string UpdateService::shellQuoted(std::string_view text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string UpdateService::currentApp()
{
    return currentApp(ApplicationBundle::mainBundlePath());
}

// Returns the path unchanged once it has passed both checks; otherwise the exception's text tells
// the user what to do.
std::string UpdateService::currentApp(const std::string &bundle)
{
    if (fs::path(bundle).extension() != ".app")
        throw UpdateError("Nimbrel isn't running from an app bundle, so it can't update itself.");
    if (isOnRemovableOrReadOnlyVolume(bundle))
        throw UpdateError("Nimbrel is running from a disk image or removable volume. Copy it to a "
                          "folder on this computer, open it from there, and try again.");
    return bundle;
}

std::string UpdateService::stagedTreeListing(const std::vector<CodeSignature::Entry> &tree)
{
    std::vector<std::string> entries;
    std::vector<std::string> links;
    std::vector<std::string> digests;
    for (const CodeSignature::Entry &entry : tree) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%o", entry.mode);
        const std::string path = "./" + entry.path;
        entries.push_back(typeLetter(entry.type) + " " + mode + " " + path);
        if (entry.type == CodeSignature::Entry::Type::symlink)
            links.push_back(path + " -> " + entry.linkTarget);
        if (entry.type == CodeSignature::Entry::Type::file)
            digests.push_back(entry.digest + "  " + path);
    }
    std::string text = joinSorted(entries) + joinSorted(links) + joinSorted(digests);
    // The shell's command substitution drops the last line feed.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::string UpdateService::treeListingFunction()
{
    // The body runs in a subshell, so the change of folder and locale ends with it. An early exit
    // leaves the output empty, which can't match the listing of a bundle with entries.
    return R"sh(# Lists a tree as the updater listed the bundle it verified: each entry's type, permission
# bits and path, each link's target and each file's digest. A name or link target with a line
# break fails it, since such a name could make two different trees read alike.
listing() {
  (
    LC_ALL=C
    export LC_ALL
    cd -- "$1" || exit 1
    nl='
'
    [ -z "$(find . \( -name "*$nl*" -o -lname "*$nl*" \) -print)" ] || exit 1
    find . -mindepth 1 -printf '%y %m %p\n' | sort
    find . -type l -printf '%p -> %l\n' | sort
    find . -type f -exec sha256sum -- {} + | sort
  )
}
)sh";
}

// Only builds the text and runs nothing. Plan values enter it through shellQuoted() or as plain
// numbers, and a new value must do the same, since the script may run as the superuser.
std::string UpdateService::installScript(const InstallPlan &plan)
{
    const fs::path current(plan.current);
    const std::string folder = current.parent_path().string();
    const std::string pid = std::to_string(plan.pid);
    // download() returns work/unpacked/Nimbrel.app, so the work folder is two levels up. The
    // script deletes this folder, so a change to that layout must be matched here.
    const std::string work = fs::path(plan.newApp).parent_path().parent_path().string();
    // Both names lie beside the current bundle, which lets mv rename within one folder instead of
    // copying. The process id sets them apart from those of another run.
    const std::string backup = folder + "/.Nimbrel-old-" + pid + ".app";
    const std::string stage = folder + "/.Nimbrel-new-" + pid;

    std::string environment;
    for (const std::string &assignment : plan.relaunchEnvironment)
        environment += " " + shellQuoted(assignment);

    std::string script;
    script += "#!/bin/sh\n";
    script += "# Nimbrel updater: wait for Nimbrel (" + pid + ") to quit, then replace it.\n";
    script += "current=" + shellQuoted(plan.current) + "\n";
    script += "backup=" + shellQuoted(backup) + "\n";
    script += "new=" + shellQuoted(plan.newApp) + "\n";
    script += "work=" + shellQuoted(work) + "\n";
    script += "result=" + shellQuoted(plan.resultFile) + "\n";
    script += "version=" + shellQuoted(plan.version) + "\n";
    // Signal 0 only tests whether the process still exists. The bundle mustn't be moved while the
    // application runs from it.
    script += "while kill -0 " + pid + " 2>/dev/null; do sleep 0.2; done\n";
    // Read while the old bundle is still in place, so that the superuser's copy can be given the
    // same owner and group.
    script += "owner=$(stat -c %u:%g -- \"$current\")\n";
    script += "outcome=installed\n\n";
    script += treeListingFunction();
    // The command comes in as arguments so that both branches share the way back: the superuser
    // moves in a checked copy, the user copies directly. Only failures change outcome, which
    // starts as installed.
    script += R"sh(
# Moves the running bundle aside and puts the new one in its place with the command given,
# putting the old one back when that fails.
replace() {
  rm -rf -- "$backup"
  if mv -- "$current" "$backup"; then
    if "$@"; then
      rm -rf -- "$backup"
    else
      rm -rf -- "$current"; mv -- "$backup" "$current"
      outcome=copy-failed
    fi
  else
    outcome=move-failed
  fi
}

if [ "$(id -u)" = 0 ]; then
  # As the superuser, nothing of the user's is used but the new bundle, which is copied into
  # a folder only the superuser can enter and checked again there before it replaces the
  # old one. Everything else of the user's is done as the user.
  PATH=/usr/sbin:/usr/bin:/sbin:/bin
  export PATH
)sh";
    script += "  stage=" + shellQuoted(stage) + "\n";
    script += "  expected=" + shellQuoted(plan.expectedListing) + "\n";
    // Drops to the user's ids and groups with a reset environment. The other branch defines
    // as_user as a plain call, so the shared lines at the end work for both.
    script += "  as_user() { /usr/bin/setpriv --reuid=" + std::to_string(plan.uid)
        + " --regid=" + std::to_string(plan.gid) + " --init-groups --reset-env -- \"$@\"; }\n";
    // The copy is checked rather than the original, so later changes in the user's folder no
    // longer matter. Owners aren't part of the listing, and chown follows the check. With -T, cp
    // makes the target the bundle itself instead of placing it inside an existing folder.
    script += R"sh(  rm -rf -- "$stage"
  if mkdir -m 700 -- "$stage" && cp -a -T -- "$new" "$stage/Nimbrel.app" &&
    [ "$(listing "$stage/Nimbrel.app")" = "$expected" ]; then
    if chown -R -- "$owner" "$stage/Nimbrel.app"; then
      replace mv -- "$stage/Nimbrel.app" "$current"
    else
      outcome=copy-failed
    fi
  else
    outcome=verify-failed
  fi
  rm -rf -- "$stage"
else
  as_user() { "$@"; }
  replace cp -a -T -- "$new" "$current"
fi
as_user rm -rf -- "$work"
printf '%s\n%s\n' "$outcome" "$version" | as_user tee -- "$result" >/dev/null
if [ "$(id -u)" = 0 ]; then
)sh";
    // env -i starts from nothing, so the application gets just the variables in the plan. setsid
    // -f puts it in a session of its own, where it outlives the script.
    script += "  as_user /usr/bin/env -i" + environment
        + " /usr/bin/setsid -f \"$current/Contents/Linux/nimbrel\" </dev/null >/dev/null 2>&1\n";
    script += R"sh(else
  setsid -f "$current/Contents/Linux/nimbrel" </dev/null >/dev/null 2>&1
fi
)sh";
    // Set only when the script was written to a file; it then deletes itself as its last act.
    if (plan.scriptFile)
        script += "rm -f -- " + shellQuoted(*plan.scriptFile) + "\n";
    return script;
}

// Returns as soon as the script is started. The application must then quit, because the script
// waits for this process to end. The verified tree must be that of newApp, as it becomes the
// listing the superuser's copy is held against.
void UpdateService::launchInstaller(const std::string &newApp, const std::string &current,
    const CodeSignature::VerifiedBundle &verified, const std::string &elevator)
{
    const std::string updates = updatesFolder();
    InstallPlan plan;
    plan.newApp = newApp;
    plan.current = current;
    plan.pid = ::getpid();
    plan.uid = ::getuid();
    plan.gid = ::getgid();
    plan.version = plistValue("CFBundleShortVersionString", newApp).value_or(std::string());
    // An older result is deleted below before the script starts, so it can't be taken for this
    // run's.
    plan.resultFile = updates + "/" + resultFileName;
    plan.expectedListing = stagedTreeListing(verified.tree);
    plan.relaunchEnvironment = environmentWhere(isRelaunchVariable);
    ::unlink(plan.resultFile.c_str());

    const std::string folder = fs::path(current).parent_path().string();
    // Moving a bundle changes entries in its parent folder, so it is the parent that must be
    // writable.
    if (::access(folder.c_str(), W_OK) == 0) {
        plan.scriptFile = updates + "/nimbrel-install-" + std::to_string(plan.pid) + ".sh";
        PrivateFile::replace(*plan.scriptFile, installScript(plan));
        ProcessRunner::runDetaching({"/usr/bin/setsid", "-f", "/bin/sh", *plan.scriptFile},
            environmentWhere(isNotOwnSetting));
        return;
    }

    // The superuser gets the script as text: it reads no file that a process of this user
    // could change between the check and the reading.
    int status = -1;
    try {
        // The argument after the script text becomes the shell's $0. No script file is set in this
        // branch, so the text contains no line that deletes one.
        status = ProcessRunner::runDetaching({elevator, "/usr/bin/setsid", "-f", "/bin/sh", "-c",
                                                 installScript(plan), "nimbrel-installer"},
            environmentWhere([](std::string_view) { return true; }));
    } catch (const ProcessRunner::StartError &) {
        // An elevator that can't be started ends in the same message as one that returns a
        // failure.
        status = -1;
    }
    if (status != 0)
        throw UpdateError("The update needs permission to replace Nimbrel in " + folder + ".");
}

// Gives the sentence for a failed installation once, as the file is deleted on reading. No file,
// an empty one and a success all give an empty result.
std::optional<std::string> UpdateService::takeInstallFailure()
{
    std::string path;
    try {
        path = updatesFolder() + "/" + resultFileName;
    } catch (const UpdateError &) {
        return std::nullopt;
    }
    // O_NONBLOCK keeps the open from hanging if a named pipe lies there, and O_NOFOLLOW refuses a
    // link. What isn't a regular file is then not read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info
    { };
    char buffer[4096];
    const ssize_t count
        = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? ::read(fd, buffer, sizeof buffer) : -1;
    ::close(fd);
    ::unlink(path.c_str());
    if (count <= 0)
        return std::nullopt;
    const std::string_view text(buffer, std::size_t(count));
    // The first line is the outcome and the rest the version: copy-failed, a line feed and 2.1
    // give the release name Nimbrel 2.1. Without a line feed the version is empty.
    const std::size_t lineEnd = text.find('\n');
    const std::string_view outcome = text.substr(0, lineEnd);
    std::string_view version
        = lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + 1);
    if (version.ends_with('\n'))
        version.remove_suffix(1);
    const std::string release = "Nimbrel " + std::string(version);

    if (outcome == "installed")
        return std::nullopt;
    if (outcome == "move-failed")
        return release
            + " couldn't be installed: the app in use couldn't be moved aside, so "
              "nothing was changed.";
    if (outcome == "copy-failed")
        return release
            + " couldn't be copied into place, so the version you had was put back "
              "and opened again.";
    if (outcome == "verify-failed")
        return release
            + " changed after it was checked, so it wasn't installed. The version "
              "you had was opened again.";
    // Reached for an outcome word that matches none of those above.
    return "The update to " + release + " didn't finish. The version you had was opened again.";
}
