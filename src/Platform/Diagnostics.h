#pragma once

#include <string>
#include <string_view>

namespace Diagnostics {

// Every diagnostic line of the application goes through here, never to std::cout directly, so
// that what the application prints is decided in one place. A line is a bracketed tag and its
// detail ("[Scan] ..."); callers put no secret into it.
//
// Writes the line to standard output in a single write, so lines from different threads never
// interleave. Control characters in it (line breaks, C1 controls, U+2028 and U+2029) are
// printed as spaces, so that a detail from outside can neither split the line nor forge
// another one.
void printLine(std::string_view line);

// The line as printLine prints it, without its line break.
std::string oneLine(std::string_view line);

} // namespace Diagnostics
