#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The fixed text forms of resource properties. Other parts of the system (the map, the
// inventory text, the exports) read these values back, so every scanner writes them alike.
namespace PropertyText {

std::string boolean(bool value);
std::string integer(std::int64_t value);
// The shortest decimal that reads back as the same double; whole values end in ".0".
std::string floatingPoint(double value);
// UTC, "2024-07-01 08:05:03 +0000"; fractional seconds are dropped.
std::string date(std::chrono::system_clock::time_point instant);
// The list's entries joined by the separator (", " unless a scanner says otherwise).
std::string joined(const std::vector<std::string> &items, std::string_view separator = ", ");

} // namespace PropertyText
