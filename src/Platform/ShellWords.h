#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Splitting one command line into an argument vector the way a POSIX shell splits words, for
// commands that are configured as one text but must run without a shell: blanks separate
// words; single quotes keep everything up to the next single quote; double quotes keep
// everything but let a backslash escape $, `, ", \ and a line break; a backslash outside quotes
// keeps the next character. Nothing is expanded: no variables, globs, pipes or redirections.
namespace ShellWords {

class SyntaxError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Throws SyntaxError for an unterminated quote or a trailing backslash.
std::vector<std::string> split(std::string_view commandLine);

} // namespace ShellWords
