#include "Views/ReleaseNotesText.h"

#include <gtest/gtest.h>

namespace {

using ReleaseNotesText::Span;

Span plain(const char *text)
{
    return Span {QString::fromUtf8(text)};
}

Span strong(const char *text)
{
    return Span {QString::fromUtf8(text), true};
}

Span emphasis(const char *text)
{
    return Span {QString::fromUtf8(text), false, true};
}

Span code(const char *text, bool isStrong = false)
{
    return Span {QString::fromUtf8(text), isStrong, false, true};
}

Span linked(const char *text, const char *address)
{
    return Span {QString::fromUtf8(text), false, false, false, QString::fromUtf8(address)};
}

} // namespace

void PrintTo(const Span &span, std::ostream *out)
{
    *out << "{\"" << span.text.toStdString() << "\"" << (span.strong ? " strong" : "")
         << (span.emphasis ? " emphasis" : "") << (span.code ? " code" : "")
         << (span.link.isEmpty() ? "" : " -> " + span.link.toStdString()) << "}";
}

TEST(ReleaseNotesText, HeadingsAndBulletsAreRewrittenLineByLine)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        {"Line one\nLine two", "Line one\nLine two"},
        {"## What's new", "**What's new**"},
        {"#Title", "**Title**"},
        {"### Fixes **now**", "**Fixes **now****"},
        {"#", "****"},
        {"#\tTabbed", "**\tTabbed**"},
        {"- Faster scans", "\u2022  Faster scans"},
        {"   - indented\t", "\u2022  indented"},
        {"-not a bullet", "-not a bullet"},
        {"  plain with spaces  ", "  plain with spaces  "},
        {"## Title\r\n- item\r\nplain\r", "**Title\r**\n\u2022  item\r\nplain\r"},
        {"", ""},
        {"last line\n", "last line\n"},
    };
    for (const auto &[notes, rewritten] : cases)
        EXPECT_EQ(ReleaseNotesText::rewrittenLines(notes), rewritten) << notes;
}

TEST(ReleaseNotesText, ReadsTheInlineSubsetAndNothingElse)
{
    const std::vector<std::pair<std::string, std::vector<Span>>> cases {
        {"plain text", {plain("plain text")}},
        {"a **b** c", {plain("a "), strong("b"), plain(" c")}},
        {"__b__ and *e* and _e_",
            {strong("b"), plain(" and "), emphasis("e"), plain(" and "), emphasis("e")}},
        {"***both***", {Span {QStringLiteral("both"), true, true}}},
        {"Run `nimbrel --help` **now `x`**",
            {plain("Run "), code("nimbrel --help"), plain(" "), strong("now "), code("x", true)}},
        {"``a ` b``", {code("a ` b")}},
        {"see [the notes](https://example.org/notes) here",
            {plain("see "), linked("the notes", "https://example.org/notes"), plain(" here")}},
        {"<http://example.org/x>", {linked("http://example.org/x", "http://example.org/x")}},
        // Only web addresses become links; the text of any other stays as text.
        {"[click](javascript:alert(1))", {plain("click")}},
        {"[file](file:///etc/passwd)", {plain("file")}},
        {"<b>not markup</b>", {plain("<b>not markup</b>")}},
        {"snake_case_name", {plain("snake_case_name")}},
        {"2 * 3 * 4", {plain("2 * 3 * 4")}},
        {"**unclosed", {plain("**unclosed")}},
        {"\\*not emphasis\\*", {plain("*not emphasis*")}},
        {"[not a link]", {plain("[not a link]")}},
        {"line one\n  line two", {plain("line one\n  line two")}},
    };
    for (const auto &[text, spans] : cases)
        EXPECT_EQ(ReleaseNotesText::parseInline(text), spans) << text;
}

TEST(ReleaseNotesText, FormattedNotesShowHeadingsBoldAndBulletsWithTheirMark)
{
    EXPECT_EQ(ReleaseNotesText::formatted("## New\n- Faster scans\nThanks."),
        (std::vector {strong("New"), plain("\n\u2022  Faster scans\nThanks.")}));
}

TEST(ReleaseNotesText, NotesTheParserRejectsAreShownUnchanged)
{
    const std::string notes = "## New \xff\n- item";
    EXPECT_EQ(ReleaseNotesText::parseInline(notes), std::nullopt);
    const auto shown = ReleaseNotesText::formatted(notes);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("## New ")));
    EXPECT_TRUE(shown[0].text.endsWith(QStringLiteral("\n- item")));
    EXPECT_FALSE(shown[0].strong);
}
