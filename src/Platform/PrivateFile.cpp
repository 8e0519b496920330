/*
 * Replaces a file's contents by filling a temporary file, flushing it and renaming it over the
 * target; a failure on the way removes the temporary file and throws.
 */
#include "Platform/PrivateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFile {
namespace {

[[noreturn]] void fail(const std::string &path, int error)
{
    throw WriteError("Could not write " + path + ": " + std::strerror(error) + ".");
}

} // namespace

void replace(const std::string &path, std::string_view contents)
{
    const std::filesystem::path target(path);
    // It must sit in the target's folder, because rename() cannot cross file systems: "/a/token"
    // is written through "/a/.token.XXXXXX".
    std::string temporary
        = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp creates the file with mode 0600 whatever the umask says.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        fail(path, errno);

    // Taking the error by value keeps it from being changed by close() and unlink().
    auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        fail(path, error);
    };
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t count = ::write(fd, contents.data() + written, contents.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            abandon(errno);
        }
        written += std::size_t(count);
    }
    // Flushed before the rename, so that after a crash the name does not lead to contents that
    // never reached the disk.
    if (::fsync(fd) != 0)
        abandon(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail(path, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail(path, error);
    }
}

} // namespace PrivateFile
