#include "Platform/UnicodeText.h"

#include <QByteArrayView>
#include <QCollator>
#include <QString>
#include <QTextBoundaryFinder>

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

} // namespace

bool isValidUTF8(std::string_view text)
{
    return QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8();
}

std::string composed(std::string_view text)
{
    if (isAscii(text))
        return std::string(text);
    return toStd(toQString(text).normalized(QString::NormalizationForm_C));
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
