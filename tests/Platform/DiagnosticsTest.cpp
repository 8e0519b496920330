/*
 * Runs a table of texts through oneLine and printLine and checks that control characters and line
 * separators become spaces while other text passes unchanged. Each case is checked as a returned
 * string and as captured standard output, where exactly one line feed follows it.
 */
#include "Platform/Diagnostics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A detail from outside (an error text) can neither split a diagnostic line nor start one.
TEST(Diagnostics, ALineStaysOneLine)
{
    // One character gives one space: "\r\n" becomes two, and of "\x1b[2J" the escape byte is
    // replaced while the printable "[2J" stays.
    const struct
    {
        const char *name;
        std::string line;
        std::string printed;
    } cases[] = {
        {"plain", "[Scan] Scanning SQS queues... failed: denied",
            "[Scan] Scanning SQS queues... failed: denied"},
        {"line feed and carriage return", "[Glue] scanJobs failed: a\r\n[Scan] forged",
            "[Glue] scanJobs failed: a  [Scan] forged"},
        {"other C0 controls, tab and DEL", "x\ty\x1b[2Jz\x7f", "x y [2Jz "},
        {"next line (C1)", "a\u0085[Scan] forged", "a [Scan] forged"},
        {"Unicode line and paragraph separators", "a\u2028b\u2029c", "a b c"},
        {"other text untouched", "caf\u00e9 \u2026 \U0001F600 \u00a0",
            "caf\u00e9 \u2026 \U0001F600 \u00a0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Diagnostics::oneLine(c.line), c.printed) << c.name;
        testing::internal::CaptureStdout();
        Diagnostics::printLine(c.line);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed + "\n") << c.name;
    }
}

} // namespace
