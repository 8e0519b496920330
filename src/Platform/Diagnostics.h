#pragma once

#include <string_view>

namespace Diagnostics {

// Writes one line (a bracketed tag and its detail) to standard output in a single write, so
// lines from different threads never interleave.
void printLine(std::string_view line);

} // namespace Diagnostics
