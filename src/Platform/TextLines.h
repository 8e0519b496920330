#pragma once

#include <string>
#include <vector>

// Lines joined by single line feeds, none after the last: the form of the texts the system
// composes line by line (the AI inventory, an assessment's text).
inline std::string joinLines(const std::vector<std::string> &lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return text;
}
