/*
 * Checks the text given for a byte count against a table of expected strings, mostly at the edges
 * where rounding or the unit changes.
 */
#include "Views/ByteCountFormatter.h"

#include <gtest/gtest.h>

TEST(ByteCountFormatter, FileSizesInDecimalUnits)
{
    // 999'499 still rounds down to 999 KB, while 999'500 rounds up to 1000 KB and so becomes 1 MB.
    const std::vector<std::pair<std::int64_t, const char *>> cases {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {1'500'000, "1.5 MB"},
        {2'000'000, "2 MB"},
        {12'345'678, "12.3 MB"},
        {48'213'004, "48.2 MB"},
        {1'234'567'890, "1.23 GB"},
        {5'000'000'000'000, "5 TB"},
        {-1500, "-2 KB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(ByteCountFormatter::fileSize(bytes).toStdString(), text) << bytes;
}
