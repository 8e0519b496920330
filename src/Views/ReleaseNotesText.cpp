#include "Views/ReleaseNotesText.h"

#include "DesignSystem/ToQString.h"

#include <QUrl>

#include <memory>

namespace ReleaseNotesText {
namespace {

// Horizontal white space: tabs and the space separators. A carriage return is not.
bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontally(const QString &line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isHorizontalSpace(line.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(line.at(end - 1)))
        --end;
    return line.mid(begin, end - begin);
}

// --- Inline syntax ---

struct Node
{
    enum class Type { text, code, link, emphasis, strong, delimiter };
    Type type = Type::text;
    QString text;
    QString url;
    std::vector<Node> children;
    // A run of "*" or "_" not yet matched.
    QChar delimiter;
    int count = 0;
    int originalCount = 0;
    bool canOpen = false;
    bool canClose = false;
};

bool isWhitespace(QChar c)
{
    return c.isSpace();
}

bool isPunctuation(QChar c)
{
    return c.isPunct() || c.isSymbol();
}

bool isAsciiPunctuation(QChar c)
{
    return c.unicode() < 128 && c.isPrint() && !c.isLetterOrNumber() && c != QLatin1Char(' ');
}

class Parser
{
public:
    explicit Parser(const QString &text)
        : m_text(text)
    { }

    std::vector<Node> parse(qsizetype begin, qsizetype end)
    {
        std::vector<Node> nodes;
        QString pending;
        const auto flush = [&] {
            if (!pending.isEmpty()) {
                nodes.push_back(Node {Node::Type::text, pending});
                pending.clear();
            }
        };
        qsizetype i = begin;
        while (i < end) {
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('\\') && i + 1 < end && isAsciiPunctuation(m_text.at(i + 1))) {
                pending += m_text.at(i + 1);
                i += 2;
            } else if (c == QLatin1Char('`')) {
                const qsizetype run = runLength(i, end, c);
                const qsizetype close = findBacktickRun(i + run, end, run);
                if (close < 0) {
                    pending += m_text.mid(i, run);
                    i += run;
                    continue;
                }
                flush();
                QString content = m_text.mid(i + run, close - i - run);
                if (content.size() >= 2 && content.startsWith(QLatin1Char(' '))
                    && content.endsWith(QLatin1Char(' ')) && !content.trimmed().isEmpty())
                    content = content.mid(1, content.size() - 2);
                nodes.push_back(Node {Node::Type::code, content});
                i = close + run;
            } else if (c == QLatin1Char('[')) {
                Node link;
                const qsizetype after = parseLink(i, end, link);
                if (after < 0) {
                    pending += c;
                    ++i;
                    continue;
                }
                flush();
                nodes.push_back(std::move(link));
                i = after;
            } else if (c == QLatin1Char('<')) {
                const qsizetype close = m_text.indexOf(QLatin1Char('>'), i + 1);
                const QString address
                    = close < 0 || close >= end ? QString() : m_text.mid(i + 1, close - i - 1);
                if (!isAutolink(address)) {
                    pending += c;
                    ++i;
                    continue;
                }
                flush();
                Node link {Node::Type::link};
                link.url = address;
                link.children.push_back(Node {Node::Type::text, address});
                nodes.push_back(std::move(link));
                i = close + 1;
            } else if (c == QLatin1Char('*') || c == QLatin1Char('_')) {
                flush();
                const qsizetype run = runLength(i, end, c);
                const QChar before = i == 0 ? QLatin1Char(' ') : m_text.at(i - 1);
                const QChar after
                    = i + run >= m_text.size() ? QLatin1Char(' ') : m_text.at(i + run);
                const bool leftFlanking = !isWhitespace(after)
                    && (!isPunctuation(after) || isWhitespace(before) || isPunctuation(before));
                const bool rightFlanking = !isWhitespace(before)
                    && (!isPunctuation(before) || isWhitespace(after) || isPunctuation(after));
                Node delimiter {Node::Type::delimiter};
                delimiter.delimiter = c;
                delimiter.count = delimiter.originalCount = int(run);
                if (c == QLatin1Char('*')) {
                    delimiter.canOpen = leftFlanking;
                    delimiter.canClose = rightFlanking;
                } else {
                    delimiter.canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
                    delimiter.canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
                }
                nodes.push_back(std::move(delimiter));
                i += run;
            } else {
                pending += c;
                ++i;
            }
        }
        flush();
        resolveEmphasis(nodes);
        return nodes;
    }

private:
    qsizetype runLength(qsizetype at, qsizetype end, QChar c) const
    {
        qsizetype run = 0;
        while (at + run < end && m_text.at(at + run) == c)
            ++run;
        return run;
    }

    // The start of the next run of exactly `length` backticks, or -1.
    qsizetype findBacktickRun(qsizetype from, qsizetype end, qsizetype length) const
    {
        for (qsizetype i = from; i < end;) {
            if (m_text.at(i) != QLatin1Char('`')) {
                ++i;
                continue;
            }
            const qsizetype run = runLength(i, end, QLatin1Char('`'));
            if (run == length)
                return i;
            i += run;
        }
        return -1;
    }

    // [text](destination "title"): the position after it, or -1 when it is no link.
    qsizetype parseLink(qsizetype open, qsizetype end, Node &link)
    {
        int depth = 0;
        qsizetype close = -1;
        for (qsizetype i = open; i < end; ++i) {
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('\\')) {
                ++i;
            } else if (c == QLatin1Char('`')) {
                const qsizetype run = runLength(i, end, c);
                const qsizetype codeEnd = findBacktickRun(i + run, end, run);
                i = codeEnd < 0 ? i + run - 1 : codeEnd + run - 1;
            } else if (c == QLatin1Char('[')) {
                ++depth;
            } else if (c == QLatin1Char(']') && --depth == 0) {
                close = i;
                break;
            }
        }
        if (close < 0 || close + 1 >= end || m_text.at(close + 1) != QLatin1Char('('))
            return -1;
        qsizetype i = close + 2;
        const auto skipSpaces = [&] {
            while (
                i < end && (m_text.at(i) == QLatin1Char(' ') || m_text.at(i) == QLatin1Char('\t')))
                ++i;
        };
        skipSpaces();
        QString destination;
        if (i < end && m_text.at(i) == QLatin1Char('<')) {
            const qsizetype closeAngle = m_text.indexOf(QLatin1Char('>'), i + 1);
            if (closeAngle < 0 || closeAngle >= end)
                return -1;
            destination = m_text.mid(i + 1, closeAngle - i - 1);
            if (destination.contains(QLatin1Char('\n')) || destination.contains(QLatin1Char('<')))
                return -1;
            i = closeAngle + 1;
        } else {
            int parentheses = 0;
            while (i < end) {
                const QChar c = m_text.at(i);
                if (c.isSpace() || c.category() == QChar::Other_Control)
                    break;
                if (c == QLatin1Char('\\') && i + 1 < end && isAsciiPunctuation(m_text.at(i + 1))) {
                    destination += m_text.at(i + 1);
                    i += 2;
                    continue;
                }
                if (c == QLatin1Char('('))
                    ++parentheses;
                if (c == QLatin1Char(')') && parentheses-- == 0)
                    break;
                destination += c;
                ++i;
            }
        }
        skipSpaces();
        // An optional title, which the window does not show.
        if (i < end && (m_text.at(i) == QLatin1Char('"') || m_text.at(i) == QLatin1Char('\''))) {
            const QChar quote = m_text.at(i);
            const qsizetype closeQuote = m_text.indexOf(quote, i + 1);
            if (closeQuote < 0 || closeQuote >= end)
                return -1;
            i = closeQuote + 1;
            skipSpaces();
        }
        if (i >= end || m_text.at(i) != QLatin1Char(')'))
            return -1;
        link.type = Node::Type::link;
        link.url = destination;
        link.children = parse(open + 1, close);
        return i + 1;
    }

    static bool isAutolink(const QString &address)
    {
        const qsizetype colon = address.indexOf(QLatin1Char(':'));
        if (colon < 2 || colon > 32 || !address.at(0).isLetter())
            return false;
        for (const QChar c : address) {
            if (c.isSpace() || c == QLatin1Char('<') || c.category() == QChar::Other_Control)
                return false;
        }
        for (qsizetype i = 0; i < colon; ++i) {
            const QChar c = address.at(i);
            if (!(c.unicode() < 128
                    && (c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('.')
                        || c == QLatin1Char('-'))))
                return false;
        }
        return true;
    }

    // Matches runs of "*" and "_" the way CommonMark does: each closer with the nearest
    // opener of its kind, two characters (strong) when both have two, else one (emphasis).
    static void resolveEmphasis(std::vector<Node> &nodes)
    {
        for (std::size_t closer = 0; closer < nodes.size(); ++closer) {
            if (nodes[closer].type != Node::Type::delimiter || !nodes[closer].canClose)
                continue;
            while (nodes[closer].count > 0) {
                std::optional<std::size_t> opener;
                for (std::size_t i = closer; i-- > 0;) {
                    const Node &candidate = nodes[i];
                    if (candidate.type != Node::Type::delimiter || !candidate.canOpen
                        || candidate.count == 0 || candidate.delimiter != nodes[closer].delimiter)
                        continue;
                    const bool eitherBoth = candidate.canClose || nodes[closer].canOpen;
                    const int sum = candidate.originalCount + nodes[closer].originalCount;
                    if (eitherBoth && sum % 3 == 0
                        && !(candidate.originalCount % 3 == 0
                            && nodes[closer].originalCount % 3 == 0))
                        continue;
                    opener = i;
                    break;
                }
                if (!opener)
                    break;
                const int used = nodes[*opener].count >= 2 && nodes[closer].count >= 2 ? 2 : 1;
                Node wrapped {used == 2 ? Node::Type::strong : Node::Type::emphasis};
                wrapped.children.assign(std::make_move_iterator(nodes.begin() + long(*opener) + 1),
                    std::make_move_iterator(nodes.begin() + long(closer)));
                nodes.erase(nodes.begin() + long(*opener) + 1, nodes.begin() + long(closer));
                closer = *opener + 1;
                nodes.insert(nodes.begin() + long(closer), std::move(wrapped));
                ++closer;
                nodes[*opener].count -= used;
                nodes[closer].count -= used;
                if (nodes[*opener].count == 0) {
                    nodes.erase(nodes.begin() + long(*opener));
                    --closer;
                }
            }
        }
    }

    const QString &m_text;
};

bool isWebAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"))
        && !url.host().isEmpty();
}

void flatten(const std::vector<Node> &nodes, Span style, std::vector<Span> &spans)
{
    const auto append = [&spans](Span span) {
        if (span.text.isEmpty())
            return;
        if (!spans.empty()) {
            Span &last = spans.back();
            if (last.strong == span.strong && last.emphasis == span.emphasis
                && last.code == span.code && last.link == span.link) {
                last.text += span.text;
                return;
            }
        }
        spans.push_back(std::move(span));
    };
    for (const Node &node : nodes) {
        Span span = style;
        switch (node.type) {
        case Node::Type::text:
            span.text = node.text;
            append(span);
            break;
        case Node::Type::delimiter:
            // A run no other run matched is plain text.
            span.text = QString(node.count, node.delimiter);
            append(span);
            break;
        case Node::Type::code:
            span.text = node.text;
            span.code = true;
            append(span);
            break;
        case Node::Type::emphasis:
            span.emphasis = true;
            flatten(node.children, span, spans);
            break;
        case Node::Type::strong:
            span.strong = true;
            flatten(node.children, span, spans);
            break;
        case Node::Type::link:
            if (isWebAddress(node.url) && span.link.isEmpty())
                span.link = node.url;
            flatten(node.children, span, spans);
            break;
        }
    }
}

bool isUtf8(std::string_view text)
{
    return toQString(text).toUtf8() == QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace

std::string rewrittenLines(std::string_view notes)
{
    const QString text = toQString(notes);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const QString trimmed = trimmedHorizontally(line);
        if (trimmed.startsWith(QLatin1Char('#'))) {
            qsizetype skip = 0;
            while (skip < trimmed.size()
                && (trimmed.at(skip) == QLatin1Char('#') || trimmed.at(skip) == QLatin1Char(' ')))
                ++skip;
            line = QStringLiteral("**") + trimmed.mid(skip) + QStringLiteral("**");
        } else if (trimmed.startsWith(QStringLiteral("- "))) {
            line = QStringLiteral("\u2022  ") + trimmed.mid(2);
        }
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}

std::optional<std::vector<Span>> parseInline(std::string_view text)
{
    const QString decoded = toQString(text);
    if (!isUtf8(text))
        return std::nullopt;
    Parser parser(decoded);
    std::vector<Span> spans;
    flatten(parser.parse(0, decoded.size()), Span {}, spans);
    return spans;
}

std::vector<Span> formatted(std::string_view notes)
{
    std::optional<std::vector<Span>> spans;
    if (isUtf8(notes))
        spans = parseInline(rewrittenLines(notes));
    if (spans)
        return *spans;
    return {Span {toQString(notes)}};
}

} // namespace ReleaseNotesText
