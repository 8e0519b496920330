#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace nimbrel::test {

// CI sets CI=true; there, a missing service or data set is a failure rather than a skip.
inline bool runningUnderCI()
{
    const char *ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// The conformance data beside the repository (../shared/testdata from the project's root).
inline std::filesystem::path testdataDir()
{
    return std::filesystem::path(NIMBREL_TESTDATA_DIR);
}

} // namespace nimbrel::test

// Skips the current test with a message, except under CI, where the absence fails it.
#define NIMBREL_REQUIRE_OR_SKIP(condition, message)                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            if (::nimbrel::test::runningUnderCI()) {                                               \
                FAIL() << "required under CI: " << (message);                                      \
            }                                                                                      \
            GTEST_SKIP() << (message);                                                             \
        }                                                                                          \
    } while (false)
