#include "Platform/UnicodeText.h"

#include <gtest/gtest.h>

namespace {

TEST(UnicodeText, GraphemeSuffix)
{
    const struct
    {
        const char *text;
        std::size_t count;
        const char *suffix;
    } cases[] = {
        {"us-east-1a", 2, "1a"},
        {"b", 2, "b"},
        {"", 2, ""},
        {"ab", 0, ""},
        // A decomposed é and a flag are one user-perceived character each.
        {"zone-e\u0301\U0001F1E9\U0001F1EA", 2, "e\u0301\U0001F1E9\U0001F1EA"},
        {"x\r\n", 1, "\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnicodeText::graphemeSuffix(c.text, c.count), c.suffix) << c.text;
}

} // namespace
