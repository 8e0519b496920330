/*
 * Pins the exact text PropertyText gives numbers, Booleans, dates and lists, so a change in
 * formatting shows up as a failed comparison.
 */
#include "Models/PropertyText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace {

using namespace std::chrono;

TEST(PropertyText, NumbersTakeTheirFixedForms)
{
    struct Case
    {
        double value;
        const char *text;
    };
    // Whole values keep a ".0", and 1.0 / 3.0 shows 16 digits, enough to read the same double
    // back.
    for (const auto &c : {Case {80, "80.0"}, Case {0.5, "0.5"}, Case {-3, "-3.0"}, Case {0, "0.0"},
             Case {0.1, "0.1"}, Case {1.0 / 3.0, "0.3333333333333333"},
             Case {123456789.25, "123456789.25"}})
        EXPECT_EQ(PropertyText::floatingPoint(c.value), c.text) << c.value;
    EXPECT_EQ(PropertyText::integer(-42), "-42");
    // The largest 64-bit value has no exact double, so integers must not pass through floating
    // point.
    EXPECT_EQ(
        PropertyText::integer(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
    EXPECT_EQ(PropertyText::boolean(true), "true");
    EXPECT_EQ(PropertyText::boolean(false), "false");
}

TEST(PropertyText, DatesAreUTCToTheSecond)
{
    // The 900 ms are cut, not rounded: the text ends in 03, not 04.
    const auto instant = sys_days {2024y / July / 1} + 8h + 5min + 3s + 900ms;
    EXPECT_EQ(PropertyText::date(instant), "2024-07-01 08:05:03 +0000");
    EXPECT_EQ(PropertyText::date(sys_days {1970y / January / 1}), "1970-01-01 00:00:00 +0000");
    // Before 1970 the fraction is still dropped toward the earlier second.
    EXPECT_EQ(PropertyText::date(sys_days {1969y / December / 31} + 23h + 59min + 59s + 500ms),
        "1969-12-31 23:59:59 +0000");
}

TEST(PropertyText, ListsJoinWithTheirSeparator)
{
    // Separators stand between items, so neither an empty list nor a single item shows one.
    EXPECT_EQ(PropertyText::joined({}), "");
    EXPECT_EQ(PropertyText::joined({"a"}), "a");
    EXPECT_EQ(PropertyText::joined({"a", "b", "c"}), "a, b, c");
    EXPECT_EQ(PropertyText::joined({"a", "b"}, "; "), "a; b");
}

} // namespace
