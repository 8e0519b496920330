/*
 * Unpacks a zip with libarchive, one entry at a time: the path is split into checked parts, the
 * parent folders are opened one by one from the destination's descriptor, and the entry is created
 * by name inside the last of them. Folder modes are gathered on the way and set after the last
 * entry. A problem ends the run through refuse, which throws RefusedArchive, and the Descriptor
 * objects close what was open. The archive is read as a stream, so a file's data has to be taken
 * before the next header is asked for.
 */
#include "Platform/ArchiveExtraction.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ArchiveExtraction {
namespace {

struct ArchiveDeleter
{
    void operator()(archive *reader) const { archive_read_free(reader); }
};

// Owns one file descriptor and closes it on destruction, also when refuse throws. Copying is
// deleted because two owners would close the same number twice; -1 means nothing is held.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    { }
    Descriptor(Descriptor &&other) noexcept
        : m_fd(other.m_fd)
    {
        other.m_fd = -1;
    }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        // The old descriptor moves into `other` and is closed when that object dies. In openFolder
        // this closes a parent folder at the end of the loop step that opened its child.
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// An empty path leaves the reason standing alone, for problems that belong to no single entry. It
// never returns, so code after a failed check needs no branch of its own.
[[noreturn]] void refuse(const std::string &path, const std::string &reason)
{
    throw RefusedArchive(path.empty() ? reason : path + ": " + reason);
}

// The parts of an entry's path; refuses absolute paths and "..", drops "." and empty parts
// (a folder entry ends in "/").
std::vector<std::string> splitPath(const std::string &path)
{
    if (path.empty())
        refuse(path, "the entry has no name");
    if (path.front() == '/')
        refuse(path, "the path is absolute");
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The bound is `<=` so that the part after a final "/" is visited too, as an empty part.
    // "./a//b/" gives {a, b}, so different spellings of one path end up as equal keys in
    // unpackZip.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        std::string part = path.substr(start, end - start);
        if (part == "..")
            refuse(path, "the path leaves the folder");
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = end + 1;
    }
    // Reached by a path such as "." or "./", which has characters but no part left.
    if (parts.empty())
        refuse(path, "the entry has no name");
    return parts;
}

// Whether a link in the folder `parentDepth` levels below the destination, pointing at
// `target`, stays inside the destination when read lexically.
bool targetStaysInside(const std::string &target, std::size_t parentDepth)
{
    if (target.empty() || target.front() == '/')
        return false;
    std::size_t depth = parentDepth;
    std::size_t start = 0;
    while (start <= target.size()) {
        const std::size_t end = std::min(target.find('/', start), target.size());
        const std::string part = target.substr(start, end - start);
        if (part == "..") {
            // Depth is tested at each step, not at the end: with parentDepth 1, "../lib/x" goes 0,
            // 1, 2 and passes, while "../../a/b" is refused at its second "..", although its later
            // parts would bring the count up again.
            if (depth == 0)
                return false;
            --depth;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

// Opens the folder made of the first `count` parts below `root`, creating missing folders
// (mode 0700 for now), never following a link: a part that is a link fails with ELOOP or
// ENOTDIR and the archive is refused.
Descriptor openFolder(
    int root, const std::vector<std::string> &parts, std::size_t count, const std::string &path)
{
    // The duplicate gives the result its own lifetime, so the caller can close it without closing
    // `root`. With a count of 0 it is the destination itself.
    Descriptor current(::dup(root));
    for (std::size_t i = 0; i < count; ++i) {
        // EEXIST says that the name is taken, not by what. The openat below settles that, as
        // O_DIRECTORY and O_NOFOLLOW let nothing but a real folder through.
        if (::mkdirat(current.get(), parts[i].c_str(), 0700) != 0 && errno != EEXIST)
            refuse(path, std::string("can't create a folder: ") + std::strerror(errno));
        Descriptor next(::openat(
            current.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0)
            refuse(path, "the path passes through a symbolic link or a file");
        current = std::move(next);
    }
    return current;
}

void writeFile(
    archive *reader, int folder, const std::string &name, mode_t mode, const std::string &path)
{
    // O_EXCL makes the call fail on any existing name, a link included, so nothing already
    // unpacked is overwritten. The file stays at 0600 until its data is complete.
    Descriptor file(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0)
        refuse(path,
            errno == EEXIST ? "the archive holds this path twice"
                            : std::string("can't create the file: ") + std::strerror(errno));
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    la_int64_t written = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            refuse(path, std::string("can't read the entry: ") + archive_error_string(reader));
        // Blocks carry their own offset and may leave gaps. After 100 bytes at offset 0, a block
        // of 50 at offset 300 moves the position to 300 and sets `written` to 350; the gap reads
        // as zeros.
        if (offset != written && ::lseek(file.get(), offset, SEEK_SET) < 0)
            refuse(path, std::strerror(errno));
        const char *bytes = static_cast<const char *>(block);
        std::size_t done = 0;
        // write may take fewer bytes than asked for, so the rest is offered again from `done`.
        while (done < size) {
            const ssize_t count = ::write(file.get(), bytes + done, size - done);
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                refuse(path, std::string("can't write the file: ") + std::strerror(errno));
            }
            done += std::size_t(count);
        }
        written = offset + la_int64_t(size);
    }
    // ftruncate fixes the length at the end of the last block, even when that block was empty and
    // nothing was written there. fchmod sets the exact mode, which the umask would have cut down
    // if it had been given to openat.
    if (::ftruncate(file.get(), written) != 0 || ::fchmod(file.get(), mode) != 0)
        refuse(path, std::strerror(errno));
}

} // namespace

void unpackZip(const std::string &archivePath, const std::string &destination)
{
    std::unique_ptr<archive, ArchiveDeleter> reader(archive_read_new());
    if (!reader)
        refuse({}, "the archive reader can't be started");
    archive_read_support_format_zip(reader.get());
    // Opened before the destination is created, so an archive that fails here leaves no folder
    // behind.
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 1 << 16) != ARCHIVE_OK)
        refuse(
            {}, std::string("the archive can't be opened: ") + archive_error_string(reader.get()));

    // mkdir fails on an existing name, so unpacking starts from an empty folder and a later EEXIST
    // can be put down to the archive itself.
    if (::mkdir(destination.c_str(), 0700) != 0)
        refuse({}, std::string("can't create the folder: ") + std::strerror(errno));
    const Descriptor root(
        ::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.get() < 0)
        refuse({}, std::string("can't open the folder: ") + std::strerror(errno));

    // Folders are made writable while unpacking and get their own modes at the end, deepest
    // first, so that a read-only folder does not stop its own contents. A folder the archive
    // has no entry for gets the usual 0755.
    std::map<std::vector<std::string>, mode_t> folderModes;
    // Holds the paths of files and links, not of folders. It is keyed by the split parts, so "a/b"
    // and "a/./b" count as the same path.
    std::set<std::vector<std::string>> written;

    for (;;) {
        archive_entry *entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // libarchive's codes sink as they get worse: a warning is -20, a failed entry -25 and a
        // fatal error -30. A header with a mere warning is still used.
        if (status < ARCHIVE_WARN)
            refuse({},
                std::string("the archive can't be read: ") + archive_error_string(reader.get()));

        const char *rawPath = archive_entry_pathname(entry);
        const std::string path = rawPath != nullptr ? rawPath : "";
        const std::vector<std::string> parts = splitPath(path);
        const mode_t mode = archive_entry_perm(entry);
        if (archive_entry_hardlink(entry) != nullptr)
            refuse(path, "hard links are not unpacked");
        if (mode & (S_ISUID | S_ISGID))
            refuse(path, "the entry is set-user-ID or set-group-ID");
        const mode_t type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            refuse(path, "only files, folders and symbolic links are unpacked");
        if (type != AE_IFDIR && !written.insert(parts).second)
            refuse(path, "the archive holds this path twice");

        // "a/b/c" records {a} and {a, b} with 0755. try_emplace leaves a mode that is already
        // there alone, so an earlier entry for the folder keeps its say, and a later one replaces
        // the 0755 below.
        for (std::size_t depth = 1; depth < parts.size(); ++depth)
            folderModes.try_emplace(
                std::vector<std::string>(parts.begin(), parts.begin() + long(depth)), 0755);
        const Descriptor parent = openFolder(root.get(), parts, parts.size() - 1, path);
        const std::string &name = parts.back();
        if (type == AE_IFDIR) {
            if (::mkdirat(parent.get(), name.c_str(), 0700) != 0) {
                struct stat info
                { };
                // The folder may exist already as the parent of an earlier entry, which is fine. A
                // file or a link of that name is not, and AT_SYMLINK_NOFOLLOW keeps a link to a
                // folder from passing as one.
                if (errno != EEXIST
                    || ::fstatat(parent.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
                    || !S_ISDIR(info.st_mode))
                    refuse(path, "can't create the folder");
            }
            folderModes[parts] = mode & 0777;
        } else if (type == AE_IFLNK) {
            const char *rawTarget = archive_entry_symlink(entry);
            const std::string target = rawTarget != nullptr ? rawTarget : "";
            // The target is resolved from the folder that holds the link, hence one level less
            // than the link's own path.
            if (!targetStaysInside(target, parts.size() - 1))
                refuse(path, "the symbolic link points outside the folder");
            if (::symlinkat(target.c_str(), parent.get(), name.c_str()) != 0)
                refuse(path,
                    errno == EEXIST
                        ? "the archive holds this path twice"
                        : std::string("can't create the link: ") + std::strerror(errno));
        } else {
            writeFile(reader.get(), parent.get(), name, mode & 0777, path);
        }
    }

    // Deepest first: a map orders a folder before its contents, so walk it backwards.
    for (auto it = folderModes.rbegin(); it != folderModes.rend(); ++it) {
        // Going backwards, the parents still have their working mode 0700, so the walk down
        // succeeds even if their final modes allow no access. A folder is not opened again after
        // its own mode is set.
        const Descriptor folder = openFolder(root.get(), it->first, it->first.size(), {});
        if (::fchmod(folder.get(), it->second) != 0)
            refuse({}, std::string("can't set a folder's mode: ") + std::strerror(errno));
    }
}

} // namespace ArchiveExtraction
