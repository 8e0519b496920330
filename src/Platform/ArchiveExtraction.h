#pragma once

#include <stdexcept>
#include <string>

// Unpacks a zip archive into a new folder without letting any entry reach outside it. Every
// entry is checked before anything of it is written, and the whole archive is refused for:
//   - a path that is absolute, has a ".." part, or passes through a symbolic link;
//   - a device, a pipe, a socket, or a hard link;
//   - a symbolic link whose target is absolute or climbs out of the folder;
//   - a set-user-ID or set-group-ID entry;
//   - two entries of one path, or anything the archive reader cannot read.
// Every file and folder is created relative to the destination's own descriptor, with no
// link followed on the way, so the checks cannot be bypassed by a link the archive made earlier.
namespace ArchiveExtraction {

// what() names the entry and the reason.
class RefusedArchive : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// `destination` must not exist; it is created with mode 0700, and its parent must exist.
// On failure whatever was unpacked is left for the caller to remove with the destination.
void unpackZip(const std::string &archive, const std::string &destination);

} // namespace ArchiveExtraction
