#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The printout of an assessment's text: US-Letter pages of monospaced black text in a band
// 512 points wide, 50 points in from every edge; each line of the text on its own, bold by the
// text's bold rule, at least 14 points high and 2 points apart, on a new page when it would
// reach past the band. A line taller than the whole band is laid out wrapped line by wrapped
// line, its rest carried over to the next pages, so nothing of it is lost.
namespace AssessmentPrintout {

inline constexpr double pageWidth = 612;
inline constexpr double pageHeight = 792;
inline constexpr double left = 50;
inline constexpr double bandWidth = 512;
inline constexpr double top = 50;
inline constexpr double bottom = 742;
// A line that starts below this starts the next page.
inline constexpr double lastStart = 728;
inline constexpr double minimumHeight = 14;
inline constexpr double gap = 2;

// Where one piece of a text line goes: its wrapped lines [firstLine, firstLine + lineCount)
// on a page (from 0), top at y, `height` high. A line that fits a page is one piece.
struct Piece
{
    int page = 0;
    double y = 0;
    double height = 0;
    std::size_t textLine = 0;
    bool bold = false;
    int firstLine = 0;
    int lineCount = 0;

    bool operator==(const Piece &) const = default;
};

// The height of each wrapped line of a text line laid out 512 points wide in its font.
using Measure = std::function<std::vector<double>(const QString &line, bool bold)>;

// The text's lines, split at every line feed; an empty one stands as a single blank.
std::vector<QString> lines(const std::string &text);

std::vector<Piece> paginate(const std::vector<QString> &lines, const Measure &measure);

// The PDF document: Title "<projectName> - AI Assessment", Creator "Nimbrel".
QByteArray render(const std::string &text, const std::string &projectName);

// Writes the document to `path` atomically: a failed write leaves no file, or the earlier
// file, behind. The failure's reason, or none.
std::optional<QString> write(
    const QString &path, const std::string &text, const std::string &projectName);

} // namespace AssessmentPrintout
