#include "Platform/Diagnostics.h"

#include <cstdio>
#include <string>

namespace Diagnostics {

std::string oneLine(std::string_view line)
{
    // Control characters (line breaks above all) in an error's detail would split the line,
    // or make a line of their own that reads like another diagnostic; each becomes a space.
    // C1 controls and the Unicode line and paragraph separators are two or three UTF-8 bytes.
    std::string text;
    text.reserve(line.size() + 1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x20 || byte == 0x7f) {
            text += ' ';
        } else if (byte == 0xc2 && i + 1 < line.size()
            && static_cast<unsigned char>(line[i + 1]) >= 0x80
            && static_cast<unsigned char>(line[i + 1]) <= 0x9f) {
            text += ' ';
            ++i;
        } else if (line.substr(i, 3) == "\u2028" || line.substr(i, 3) == "\u2029") {
            text += ' ';
            i += 2;
        } else {
            text += line[i];
        }
    }
    return text;
}

void printLine(std::string_view line)
{
    std::string text = oneLine(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace Diagnostics
