/*
 * Turns plain text into a Letter-size PDF and stores it at a path. The text is split into lines,
 * each line is wrapped and measured, and the measured heights are divided into pieces with a page
 * and a position; drawing then wraps each line again and paints only the piece's share. Measuring
 * and drawing must use the same fonts, width and device, or the pieces would no longer match the
 * wrapped lines. Pagination itself only sees heights through a callback, so it needs no painter.
 */
#include "Views/AssessmentPrintout.h"

#include "DesignSystem/DSFont.h"
#include "Views/AssessmentText.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <numeric>

namespace AssessmentPrintout {

namespace {

QFont printFont(bool bold, const QPaintDevice *device)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(DSFont::qtPointSize(bold ? 10 : 9, device));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// The line laid out in the band's width, long words broken where no blank is found.
std::unique_ptr<QTextLayout> layOut(const QString &line, const QFont &font, QPaintDevice *device)
{
    auto layout = std::make_unique<QTextLayout>(line, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    double y = 0;
    for (QTextLine wrapped = layout->createLine(); wrapped.isValid();
         wrapped = layout->createLine()) {
        // Leading and width must be set before the height is read, since both the position of the
        // next wrapped line and the page breaks rest on it.
        wrapped.setLeadingIncluded(true);
        wrapped.setLineWidth(bandWidth);
        wrapped.setPosition(QPointF(0, y));
        y += wrapped.height();
    }
    layout->endLayout();
    return layout;
}

double pieceHeight(const std::vector<double> &heights, int first, int count)
{
    const double sum
        = std::accumulate(heights.begin() + first, heights.begin() + first + count, 0.0);
    // Rounded up as a sum, not line by line: two heights of 10.4 give 21, or minimumHeight if that
    // is larger.
    return std::max(minimumHeight, std::ceil(sum));
}

} // namespace

std::vector<QString> lines(const std::string &text)
{
    std::vector<QString> result;
    // Empty parts are kept, so blank lines take up space, and empty text still gives one line
    // holding a blank.
    for (const QString &line : QString::fromStdString(text).split(u'\n'))
        result.push_back(line.isEmpty() ? QStringLiteral(" ") : line);
    return result;
}

std::vector<Piece> paginate(const std::vector<QString> &textLines, const Measure &measure)
{
    std::vector<Piece> pieces;
    int page = 0;
    double y = top;
    const auto newPage = [&] {
        ++page;
        y = top;
    };
    for (std::size_t i = 0; i < textLines.size(); ++i) {
        if (y > lastStart)
            newPage();
        const QString &line = textLines[i];
        const bool bold = AssessmentText::isBoldLine(line.toStdString());
        std::vector<double> heights = measure(line, bold);
        // A line without measured heights still gets one piece, of minimumHeight.
        if (heights.empty())
            heights.push_back(0);
        const int count = int(heights.size());
        const double whole = pieceHeight(heights, 0, count);

        if (whole <= bottom - top) {
            // A line that fits on a page is never split; it moves to the next page whole.
            if (y + whole > bottom)
                newPage();
            pieces.push_back({page, y, whole, i, bold, 0, count});
            y += whole + gap;
            continue;
        }
        // Taller than a page: as many wrapped lines as fit here, the rest on the next pages.
        for (int first = 0; first < count;) {
            int taken = 0;
            while (first + taken < count && y + pieceHeight(heights, first, taken + 1) <= bottom)
                ++taken;
            // Retrying only helps below the top of a page; at the top the same test would fail
            // forever.
            if (taken == 0 && y > top) {
                newPage();
                continue;
            }
            // A single wrapped line taller than the page is placed anyway and runs past the
            // bottom, so that the loop always advances.
            taken = std::max(taken, 1);
            const double height = pieceHeight(heights, first, taken);
            pieces.push_back({page, y, height, i, bold, first, taken});
            first += taken;
            y += height + gap;
            if (first < count)
                newPage();
        }
    }
    return pieces;
}

QByteArray render(const std::string &text, const std::string &projectName)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The block ends the painter, then the writer, before the bytes are returned, so the PDF
        // is complete by then.
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one device unit is one point, the unit of the page layout.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
            QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        writer.setTitle(QString::fromStdString(projectName) + QStringLiteral(" - AI Assessment"));
        writer.setCreator(QStringLiteral("Nimbrel"));

        const QFont regular = printFont(false, &writer);
        const QFont bold = printFont(true, &writer);
        const std::vector<QString> textLines = lines(text);
        const auto measure = [&](const QString &line, bool isBold) {
            const auto layout = layOut(line, isBold ? bold : regular, &writer);
            std::vector<double> heights;
            for (int i = 0; i < layout->lineCount(); ++i)
                heights.push_back(layout->lineAt(i).height());
            return heights;
        };
        const std::vector<Piece> pieces = paginate(textLines, measure);

        QPainter painter(&writer);
        painter.setPen(Qt::black);
        int page = 0;
        for (const Piece &piece : pieces) {
            // The writer starts on page 0, so only later pages are opened.
            while (page < piece.page) {
                writer.newPage();
                ++page;
            }
            const auto layout
                = layOut(textLines[piece.textLine], piece.bold ? bold : regular, &writer);
            // Drawing adds a wrapped line's own offset in the layout. If a piece starts at a line
            // with offset 36, subtracting 36 puts that line exactly at piece.y.
            const double shift
                = layout->lineCount() > piece.firstLine ? layout->lineAt(piece.firstLine).y() : 0;
            for (int i = piece.firstLine;
                 i < piece.firstLine + piece.lineCount && i < layout->lineCount(); ++i)
                layout->lineAt(i).draw(&painter, QPointF(left, piece.y - shift));
        }
    }
    return bytes;
}

std::optional<QString> write(
    const QString &path, const std::string &text, const std::string &projectName)
{
    const QByteArray document = render(text, projectName);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The reason is taken before the cancellation, which could change the file's error state.
    if (file.write(document) != document.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // Only the commit replaces a file already at the path; an earlier failure leaves it as it was.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace AssessmentPrintout
