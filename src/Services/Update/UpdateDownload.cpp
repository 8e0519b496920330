/*
 * Fetches an update and leaves it unpacked in a private folder under the user's cache. download()
 * makes a fresh work folder, streams the archive into it, compares its SHA-256 with the manifest,
 * unpacks it and returns the path of the bundle inside. When one of these steps throws a standard
 * exception, the work folder is removed and the caller sees an UpdateError or UpdateCancelled.
 */
#include "Services/Update/UpdateService.h"

#include "Platform/ApplicationBundle.h"
#include "Platform/ArchiveExtraction.h"
#include "Platform/FileDigest.h"
#include "Platform/PropertyList.h"
#include "Platform/UnicodeText.h"
#include "Services/Update/UpdateTransport.h"

#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds downloadInactivity {60};

// The number is an argument so that this serves both errno and the value of a std::error_code.
[[noreturn]] void folderError(const std::string &path, int error)
{
    throw UpdateError("Couldn't create the folder " + path + ": " + std::strerror(error) + ".");
}

// Makes `path` a folder if it is missing (mode 0700); an existing folder is kept as it is.
void ensureFolder(const std::string &path)
{
    // EEXIST also covers a file or link of that name. For the Updates folder, updatesFolder()
    // turns those away when it opens it.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        folderError(path, errno);
}

// Ignores file system errors, so that cleaning up in a handler can't replace the error being
// reported. A path that doesn't exist is fine.
void removeQuietly(const std::string &path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// The version goes into one folder name and can never act as a path.
std::string folderNamePart(std::string_view version)
{
    std::string name;
    // Keeps at most 128 bytes and replaces slashes and control bytes: 2.0/../x becomes 2.0_.._x.
    for (const char c : version.substr(0, 128)) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control bytes
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        name.push_back(c == '/' || byte < 0x20 || byte == 0x7F ? '_' : c);
    }
    return name;
}

// lstat looks at the entry itself, so a link to a folder doesn't count as one.
bool isFolder(const std::string &path)
{
    struct stat info
    { };
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegularFile(const std::string &path)
{
    struct stat info
    { };
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string UpdateService::updatesFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        throw UpdateError("Couldn't find the cache folder for the update.");
    const std::string base = cache.toStdString();
    std::error_code error;
    // Mode 0700 is set only on a cache folder created here; an existing one keeps its mode.
    if (!fs::exists(base, error)) {
        fs::create_directories(base, error);
        if (error)
            folderError(base, error.value());
        ::chmod(base.c_str(), 0700);
    }
    const std::string nimbrel = base + "/Nimbrel";
    const std::string updates = nimbrel + "/Updates";
    ensureFolder(nimbrel);
    ensureFolder(updates);

    // Ours alone: a real folder, owned by this user, closed to everyone else. Anything else
    // there (a link, another user's folder) is refused rather than used.
    const int fd = ::open(updates.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        folderError(updates, errno);
    struct stat info
    { };
    const bool owned = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid();
    // The mask includes the set-id and sticky bits, so a folder with mode 02700 is reset to 0700
    // as well.
    const bool closed = owned && ((info.st_mode & 07777) == 0700 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    if (!owned || !closed)
        throw UpdateError("The folder " + updates
            + " doesn't belong to you, so the update can't "
              "use it.");
    return updates;
}

// The process id keeps two running copies apart: version 2.1 in process 4242 gets
// nimbrel-update-2.1-4242.
std::string UpdateService::workFolder(const std::string &version)
{
    return updatesFolder() + "/nimbrel-update-" + folderNamePart(version) + "-"
        + std::to_string(::getpid());
}

std::string UpdateService::sha256(const std::string &path)
{
    return FileDigest::sha256Hex(path);
}

std::optional<std::string> UpdateService::plistValue(
    const std::string &key, const std::string &bundle)
{
    return PropertyList::stringValue(ApplicationBundle::infoPlistPath(bundle), key);
}

std::string UpdateService::download(
    const UpdateManifest &manifest, const Progress &progress, std::stop_token stop)
{
    if (!isAllowedAddress(manifest.url))
        throw UpdateError("The update's download address is not valid.");

    const std::string work = workFolder(manifest.version);
    removeQuietly(work);
    // Unlike ensureFolder(), this fails if the folder exists, so only one made by this call is
    // used.
    if (::mkdir(work.c_str(), 0700) != 0)
        folderError(work, errno);
    const std::string archive = work + "/Nimbrel.zip";
    const std::string unpacked = work + "/unpacked";
    const std::string bundle = unpacked + "/Nimbrel.app";

    try {
        if (stop.stop_requested())
            throw UpdateCancelled();
        const int fd
            = ::open(archive.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            throw std::system_error(errno, std::generic_category(), "Couldn't create the archive");
        std::optional<int> status;
        try {
            status = UpdateTransport::download(
                manifest.url, fd, downloadInactivity,
                [&](std::int64_t received, std::int64_t expected) {
                    // Without a positive length from the transport, the manifest's size serves as
                    // the total for the progress display.
                    if (progress)
                        progress(received, expected > 0 ? expected : manifest.size);
                },
                stop);
        } catch (...) {
            ::close(fd);
            // The descriptor belongs to this method, so it is closed before the error travels on.
            throw;
        }
        // A delayed write error can surface at close, and the file must be complete before it is
        // hashed.
        if (::close(fd) != 0)
            throw std::system_error(errno, std::generic_category(), "Couldn't write the archive");
        // An answer without a status passes; one that has a status must be exactly 200.
        if (status && *status != 200)
            throw UpdateError(
                "The update server answered with status " + std::to_string(*status) + ".");

        if (::strcasecmp(sha256(archive).c_str(), UnicodeText::trimmed(manifest.sha256).c_str())
            != 0)
            throw UpdateError(
                "The download is damaged (its checksum doesn't match). Nothing was changed.");
        try {
            ArchiveExtraction::unpackZip(archive, unpacked);
        } catch (const ArchiveExtraction::RefusedArchive &) {
            throw UpdateError("Couldn't unpack the update.");
        }
        if (!isFolder(bundle) || !isRegularFile(ApplicationBundle::infoPlistPath(bundle)))
            throw UpdateError("The update doesn't contain Nimbrel.app.");
        ::unlink(archive.c_str());
        return bundle;
    } catch (const UpdateTransport::Stopped &) {
        removeQuietly(work);
        throw UpdateCancelled();
    } catch (const UpdateCancelled &) {
        removeQuietly(work);
        throw;
    } catch (const UpdateError &) {
        removeQuietly(work);
        throw;
    } catch (const std::exception &failure) {
        // Must stay the last handler: it would also catch UpdateCancelled and report a
        // cancellation as a failed download.
        removeQuietly(work);
        throw UpdateError(std::string("The download failed: ") + failure.what());
    }
}
