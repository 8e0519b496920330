#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// Files that hold tokens or keys: written so that a reader sees either the old file or the new
// one whole, never a part, and readable and writable by their owner only.
namespace PrivateFile {

class WriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Writes `contents` to a new file (mode 0600) beside `path` and renames it over `path`.
// Throws WriteError naming the path and the reason; the old file is then left as it was.
void replace(const std::string &path, std::string_view contents);

} // namespace PrivateFile
