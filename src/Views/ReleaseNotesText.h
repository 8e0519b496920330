#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The release notes of the update window. The feed writes them in a small Markdown dialect:
// "#" headings and "- " bullets on lines of their own, and inline emphasis, strong emphasis,
// code and links. Headings and bullets are rewritten line by line into inline Markdown, then
// the inline syntax is read; nothing else is interpreted, white space and line breaks stay as
// written, and the text is never read as markup of any other kind. Only http and https
// addresses become links.
namespace ReleaseNotesText {

struct Span
{
    QString text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    // An http or https address; empty for none.
    QString link;

    bool operator==(const Span &) const = default;
};

// Each line on its own: a line whose trimmed text begins with "#" becomes its text after the
// leading "#" and spaces, between "**" and "**"; one that begins with "- " becomes "•" and two
// spaces before the rest; any other line passes unchanged. Lines split and join at "\n" only.
std::string rewrittenLines(std::string_view notes);

// The inline Markdown of `text` as spans; none when it is rejected (text that is not UTF-8).
std::optional<std::vector<Span>> parseInline(std::string_view text);

// The notes as the window shows them: the parse of the rewritten lines, or, when the parser
// rejects them, the notes unchanged in one plain span.
std::vector<Span> formatted(std::string_view notes);

} // namespace ReleaseNotesText
