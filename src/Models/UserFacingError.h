#pragma once

#include <stdexcept>
#include <string>

// The base of every error a user may see: what() is the finished sentence to show, so callers
// display it as it stands and never build a message of their own around it.
class UserFacingError : public std::runtime_error
{
public:
    explicit UserFacingError(const std::string &description)
        : std::runtime_error(description)
    { }
};
