#pragma once

#include <string>
#include <string_view>

// SHA-256 digests as 64 lower-case hexadecimal digits.
namespace FileDigest {

// Of a file's contents, read in chunks of 1 MiB so that a large file is never held in memory.
// A symbolic link is not followed. Throws std::system_error when the file cannot be opened or
// read.
std::string sha256Hex(const std::string &path);

std::string sha256HexOfBytes(std::string_view bytes);

} // namespace FileDigest
