#include "Platform/UnicodeText.h"

#include <QByteArrayView>
#include <QCollator>
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace UnicodeText {
namespace {

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toStd(const QString &text)
{
    return text.toStdString();
}

bool isAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Qt's composition takes time that grows with the square of the text's length (a megabyte
// of decomposed letters takes seconds), so long texts are composed in pieces of about this
// many UTF-16 units.
constexpr qsizetype pieceLength = 256;

QString composedPiece(QStringView text)
{
    return text.toString().normalized(QString::NormalizationForm_C);
}

qsizetype codePointLength(const QString &text, qsizetype i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
        ? 2
        : 1;
}

// Whether composition starts afresh at `i`: the text there begins with a starter (a
// character of combining class 0 whose decomposition begins with one too) that does not
// compose with what comes before it. Nothing after such a place is reordered or composed
// with anything before it, so the two sides compose on their own. What a starter could
// compose with lies at most a few characters back (a Hangul syllable's leading consonant
// and vowel before its final consonant), which the look back covers.
bool startsAfresh(const QString &text, qsizetype i)
{
    const QChar here = text.at(i);
    if (here.isLowSurrogate())
        return false;
    // No composition has an ASCII character as its second part.
    if (here.unicode() < 0x80)
        return true;
    const qsizetype length = codePointLength(text, i);
    const char32_t c = length == 2 ? QChar::surrogateToUcs4(here, text.at(i + 1)) : here.unicode();
    if (QChar::combiningClass(c) != 0)
        return false;
    if (QChar::decompositionTag(c) == QChar::Canonical) {
        const QString decomposition = QChar::decomposition(c);
        if (decomposition.isEmpty() || decomposition.at(0).combiningClass() != 0)
            return false;
    }
    constexpr qsizetype lookBack = 8;
    const qsizetype before = std::max<qsizetype>(0, i - lookBack);
    const QStringView previous = QStringView(text).mid(before, i - before);
    const QStringView current = QStringView(text).mid(i, length);
    return composedPiece(QStringView(text).mid(before, i + length - before))
        == composedPiece(previous) + composedPiece(current);
}

} // namespace

bool isValidUTF8(std::string_view text)
{
    return QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8();
}

std::string withValidUTF8(std::string text)
{
    if (isValidUTF8(text))
        return text;
    // Qt's decoder puts U+FFFD in place of each sequence it cannot read.
    return toStd(toQString(text));
}

std::string composed(std::string_view text)
{
    if (isAscii(text))
        return std::string(text);
    const QString q = toQString(text);
    if (q.size() <= 2 * pieceLength)
        return toStd(composedPiece(q));
    QString result;
    result.reserve(q.size());
    qsizetype start = 0;
    while (start < q.size()) {
        // A piece ends where composition starts afresh. A run of combining marks longer than
        // a piece, which no real name has, is cut where a second piece length runs out.
        qsizetype end = std::min(q.size(), start + pieceLength);
        const qsizetype limit = std::min(q.size(), start + 2 * pieceLength);
        while (end < limit && !startsAfresh(q, end))
            ++end;
        if (end < q.size() && q.at(end).isLowSurrogate())
            ++end;
        result += composedPiece(QStringView(q).mid(start, end - start));
        start = end;
    }
    return toStd(result);
}

bool scalarLess(std::string_view lhs, std::string_view rhs)
{
    // UTF-8 byte order is Unicode scalar order, so only the composition needs Qt.
    if (isAscii(lhs) && isAscii(rhs))
        return lhs < rhs;
    return composed(lhs) < composed(rhs);
}

int localizedCaseInsensitiveCompare(std::string_view lhs, std::string_view rhs)
{
    thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(toQString(lhs), toQString(rhs));
}

std::string trimmed(std::string_view text)
{
    const QString q = toQString(text);
    qsizetype begin = 0;
    qsizetype end = q.size();
    // QChar::isSpace covers the Unicode separators and the line breaks (U+2028, U+2029, NEL).
    while (begin < end && q.at(begin).isSpace())
        ++begin;
    while (end > begin && q.at(end - 1).isSpace())
        --end;
    return toStd(q.mid(begin, end - begin));
}

std::string lowercased(std::string_view text)
{
    return toStd(toQString(text).toLower());
}

std::string uppercased(std::string_view text)
{
    return toStd(toQString(text).toUpper());
}

std::size_t graphemeCount(std::string_view text)
{
    const QString q = toQString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, q);
    std::size_t count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

std::string graphemePrefix(std::string_view text, std::size_t count)
{
    const QString q = toQString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, q);
    qsizetype end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            return std::string(text);
        end = next;
    }
    return toStd(q.left(end));
}

std::string graphemeSuffix(std::string_view text, std::size_t count)
{
    const QString q = toQString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, q);
    finder.toEnd();
    qsizetype start = q.size();
    for (std::size_t i = 0; i < count; ++i) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous == -1)
            break;
        start = previous;
    }
    return toStd(q.mid(start));
}

} // namespace UnicodeText
