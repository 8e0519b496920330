#pragma once

#include <string_view>

namespace Diagnostics {

// Every diagnostic line of the application goes through here, never to std::cout directly, so
// that what the application prints is decided in one place. A line is a bracketed tag and its
// detail ("[Scan] ..."); callers put no secret into it.
//
// Writes the line to standard output in a single write, so lines from different threads never
// interleave.
void printLine(std::string_view line);

} // namespace Diagnostics
