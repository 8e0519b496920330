#pragma once

#include <stdexcept>

// A scanner runs one scan at a time; a second request while one runs is refused with this.
class ScanInProgressError : public std::runtime_error
{
public:
    ScanInProgressError()
        : std::runtime_error("A scan is already running.")
    { }
};
