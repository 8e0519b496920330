#include "Services/ScanTimeoutError.h"

#include "Services/Scanners/PropertyText.h"

#include <string>

ScanTimeoutError::ScanTimeoutError(double seconds)
    : std::runtime_error("Operation timed out after " + PropertyText::floatingPoint(seconds) + "s")
    , m_seconds(seconds)
{ }
