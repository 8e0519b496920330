#include "Services/Update/UpdateService.h"

#include <gtest/gtest.h>

namespace {

struct Comparison
{
    const char *a;
    const char *b;
    bool newer;
};

} // namespace

TEST(UpdateServiceIsNewer, ComparesNumbersThenPreReleaseLabels)
{
    const std::vector<Comparison> cases {
        {"v1.2.0", "1.2", false},
        {"1.2.1", "1.2", true},
        {"1.0.0.1", "1.0", true},
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"2.0", "2.0-beta", true},
        {"2.0-beta", "2.0", false},
        {"2.0-beta", "2.0-alpha", true},
        {"2.0-beta", "2.0-beta", false},
        // Labels compare as plain text, not as numbers.
        {"2.0-rc.10", "2.0-rc.2", false},
        {"2.0-rc.2", "2.0-rc.10", true},
        // Everything after the first hyphen is the label, further hyphens included.
        {"2.0-rc-2", "2.0-rc-1", true},
        // An empty label is no label; leading hyphens are skipped.
        {"2.0-", "2.0", false},
        {"-1.1", "1.0", true},
        {"1.x", "1.0", false},
        {"1.0", "1.x", false},
        // Only a lower-case v is dropped: V2 counts as 0.
        {"V2.0", "1.0", false},
        {" 1.3\n", "1.2", true},
        {"", "0.0.1", false},
        {"0.0.1", "", true},
        {"1..2", "1.2", false},
        {"1.2.", "1.2", false},
        {"+2", "1", true},
        {"-", "0", false},
        // A number beyond the 64-bit range counts as 0.
        {"99999999999999999999", "1", false},
        {"9223372036854775807", "9223372036854775806", true},
    };
    for (const Comparison &c : cases)
        EXPECT_EQ(UpdateService::isNewer(c.a, c.b), c.newer)
            << '"' << c.a << "\" vs \"" << c.b << '"';
}
