#pragma once

#include "Models/UserFacingError.h"

// A scanner runs one scan at a time; a second request while one runs is refused with this.
class ScanInProgressError : public UserFacingError
{
public:
    ScanInProgressError()
        : UserFacingError("A scan is already running.")
    { }
};
