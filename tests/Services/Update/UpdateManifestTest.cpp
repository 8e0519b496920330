/*
 * Fixes how UpdateManifest::fromJSON turns feed text into a manifest, and that unusable text gives
 * nullopt. Many cases come from feed, which adds further fields to a small valid object, so a
 * refusal can be put down to the added field.
 */
#include "Services/Update/UpdateManifest.h"

#include <gtest/gtest.h>

namespace {

constexpr const char *required = R"("version": "1.4.0", "url": "https://h/N.zip", "sha256": "ab")";

// Empty text gives the required fields alone, without a trailing comma that would make the JSON
// invalid.
std::string feed(const std::string &more)
{
    return "{" + std::string(required) + (more.empty() ? "" : ", " + more) + "}";
}

} // namespace

TEST(UpdateManifest, ReadsEveryFieldAsTheFeedSpellsIt)
{
    const auto manifest = UpdateManifest::fromJSON(
        R"({"version": " 1.4.0", "notes": "## New\n- faster", "url": "https://h/N.zip",
            "sha256": "AB\n", "size": 48213004, "minimum_macos": "6.1", "extra": [1, 2]})");
    ASSERT_TRUE(manifest);
    // Values are kept as they were sent: the space before the version and the line break after the
    // digest survive. The unknown field "extra" is ignored.
    EXPECT_EQ(*manifest,
        (UpdateManifest {
            " 1.4.0", "## New\n- faster", "https://h/N.zip", "AB\n", 48213004, "6.1"}));
}

TEST(UpdateManifest, DecodesOnlyOneObjectWithTheRightTypes)
{
    struct Case
    {
        std::string json;
        bool valid;
        std::int64_t size = 0;
    };
    // A size counts as whole by its value, so 1.0 and 1e3 pass and 1.5 doesn't. The largest 64-bit
    // number passes and the next one fails, although a double would round both to the same value.
    // Null equals a missing field where the field is optional, but not for the version.
    const std::vector<Case> cases {
        {feed(""), true},
        {feed(R"("notes": null, "size": null, "minimum_macos": null)"), true},
        {feed(R"("size": 1.0)"), true, 1},
        {feed(R"("size": 1e3)"), true, 1000},
        {feed(R"("size": -5)"), true, -5},
        {feed(R"("size": 9223372036854775807)"), true, 9223372036854775807},
        {feed(R"("size": 1.5)"), false},
        {feed(R"("size": 9223372036854775808)"), false},
        {feed(R"("size": 1e19)"), false},
        {feed(R"("size": "12")"), false},
        {feed(R"("size": true)"), false},
        {feed(R"("notes": 7)"), false},
        {feed(R"("minimum_macos": 14)"), false},
        {R"({"version": 1.4, "url": "https://h/N.zip", "sha256": "ab"})", false},
        {R"({"version": null, "url": "https://h/N.zip", "sha256": "ab"})", false},
        {R"({"version": "1.4.0", "url": "https://h/N.zip"})", false},
        {R"({"version": "1.4.0", "sha256": "ab"})", false},
        {"[" + feed("") + "]", false},
        {feed("") + " {}", false},
        {"", false},
        {"not json", false},
        {"\"1.4.0\"", false},
    };
    for (const Case &c : cases) {
        const auto manifest = UpdateManifest::fromJSON(c.json);
        EXPECT_EQ(manifest.has_value(), c.valid) << c.json;
        // A wrong has_value is already reported above. This guard keeps an empty result from being
        // dereferenced.
        if (manifest && c.valid) {
            EXPECT_EQ(manifest->size, c.size) << c.json;
        }
    }
}

TEST(UpdateManifest, MissingNotesAndSizeAreEmpty)
{
    const auto manifest = UpdateManifest::fromJSON(feed(""));
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->notes, "");
    EXPECT_EQ(manifest->size, 0);
    EXPECT_FALSE(manifest->minimumMacOS);
}
