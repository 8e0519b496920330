/*
 * Scans the command line once, byte by byte, in one of three modes: plain, single-quoted or
 * double-quoted. Bytes gather in an optional word, which moves to the result when a blank in plain
 * mode or the end of the text closes it. A quote changes the mode but does not end the word, so
 * a"b c"d gives the single word ab cd.
 */
#include "Platform/ShellWords.h"

#include <optional>

namespace ShellWords {

std::vector<std::string> split(std::string_view commandLine)
{
    std::vector<std::string> words;
    // Absent between words; present (possibly empty, as after "") inside one.
    std::optional<std::string> word;
    enum class Mode { plain, singleQuoted, doubleQuoted } mode = Mode::plain;
    auto current = [&word]() -> std::string & {
        if (!word)
            word.emplace();
        return *word;
    };

    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        switch (mode) {
        case Mode::plain:
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                // Only the first blank of a run finds a word to push, so repeated or leading
                // blanks add no empty arguments.
                if (word)
                    words.push_back(std::move(*word));
                word.reset();
            } else if (c == '\'') {
                // Opening the word at the quote makes '' an argument of its own, and lets the
                // quoted modes dereference word without a check.
                current();
                mode = Mode::singleQuoted;
            } else if (c == '"') {
                current();
                mode = Mode::doubleQuoted;
            } else if (c == '\\') {
                if (i + 1 == commandLine.size())
                    throw SyntaxError("The command ends with a lone backslash.");
                current() += commandLine[++i];
            } else {
                current() += c;
            }
            break;
        case Mode::singleQuoted:
            if (c == '\'')
                mode = Mode::plain;
            else
                *word += c;
            break;
        case Mode::doubleQuoted:
            if (c == '"') {
                mode = Mode::plain;
            } else if (c == '\\' && i + 1 < commandLine.size()
                && std::string_view("$`\"\\\n").find(commandLine[i + 1])
                    != std::string_view::npos) {
                *word += commandLine[++i];
            } else {
                *word += c;
            }
            break;
        }
    }
    if (mode != Mode::plain)
        throw SyntaxError("The command has a quote that is never closed.");
    if (word)
        words.push_back(std::move(*word));
    return words;
}

} // namespace ShellWords
