#pragma once

#include <QString>

#include <cstdint>

// Byte counts for people, in decimal units (1000 bytes to the kilobyte) as file sizes are
// given on this platform: "0 bytes", "1 byte", "999 bytes", "12 KB", "1.5 MB", "2.25 GB". Kilobytes
// are whole, megabytes carry one decimal and larger units two, without trailing zeros.
namespace ByteCountFormatter {

QString fileSize(std::int64_t bytes);

} // namespace ByteCountFormatter
