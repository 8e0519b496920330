#include "Services/ScanTimeoutError.h"

#include "Models/PropertyText.h"

#include <string>

ScanTimeoutError::ScanTimeoutError(double seconds)
    : UserFacingError("Operation timed out after " + PropertyText::floatingPoint(seconds) + "s")
    , m_seconds(seconds)
{ }
