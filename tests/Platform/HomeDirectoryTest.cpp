/*
 * Checks that a tilde before a user name or inside a path stays literal.
 */
#include "Platform/HomeDirectory.h"

#include <gtest/gtest.h>

namespace {

TEST(HomeDirectory, OnlyABareLeadingTildeNamesTheHomeFolder)
{
    EXPECT_EQ(HomeDirectory::expandTilde("~user/x", "/h"), "~user/x");
    EXPECT_EQ(HomeDirectory::expandTilde("/a/~/b", "/h"), "/a/~/b");
}

} // namespace
