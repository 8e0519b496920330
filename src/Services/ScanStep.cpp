#include "Services/ScanStep.h"

#include <stdexcept>

std::string errorText(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) { }
    return "Unknown error";
}
