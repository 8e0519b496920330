#pragma once

#include "Models/UserFacingError.h"

// A time-limited call that ran out of time. Its text is shown in the Glue step's diagnostic
// line, so it reads as a sentence of its own: "Operation timed out after 45.0s".
class ScanTimeoutError : public UserFacingError
{
public:
    explicit ScanTimeoutError(double seconds);

    double seconds() const { return m_seconds; }

private:
    double m_seconds;
};
