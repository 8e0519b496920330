#include "Views/Export/PDFExporter.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/ResourceLocator.h"
#include "DesignSystem/ToQString.h"
#include "Models/ResourceProperties.h"
#include "Platform/UnicodeText.h"
#include "Views/Map/MapPalette.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <deque>
#include <span>
#include <vector>

namespace {

using Page = MapPalette::Page;

QColor withOpacity(const QColor &color, double opacity)
{
    return Color::withOpacity(color, opacity);
}

constexpr double marginX = 40;
constexpr double marginY = 60;

// The system font at a size in points of the page, which the writer draws at 72 dots an inch.
QFont systemFont(double size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(size);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont withoutShaping(QFont font)
{
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Text of printable Latin-1 (ASCII, and precomposed letters and signs such as "é" and the middle
// dot of a group's label) needs no shaping: its ligatures are cosmetic. Every other text is
// shaped, since shaping is what joins Arabic letters and places a combining accent over its
// letter.
bool isPlain(char16_t code)
{
    return (code >= 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xff);
}

bool needsNoShaping(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return isPlain(c.unicode()); });
}

// A font in its two forms, with the distance from the top of its first line to the baseline,
// so text is placed by its top-left corner.
struct TextStyle
{
    QFont plain;
    QFont shaped;
    double ascent;

    TextStyle(double size, QFont::Weight weight, QPaintDevice *device)
        : plain(withoutShaping(systemFont(size, weight)))
        , shaped(systemFont(size, weight))
        , ascent(QFontMetricsF(plain, device).ascent())
    { }

    const QFont &fontFor(const QString &text) const
    {
        return needsNoShaping(text) ? plain : shaped;
    }
};

// Texts of one style, gathered by colour and drawn as one glyph run per colour. The writer sets
// the font, colour and transform of a text once per run, where texts drawn one by one repeat
// them for every label, which was a large part of a big map's document and of the time it
// took. Plain text takes its glyphs and advances straight from the font: the glyphs and places
// Qt gives it when it draws it unshaped. Other texts are drawn one by one, shaped.
class GlyphText
{
public:
    GlyphText(const TextStyle &style, QPaintDevice *device)
        : m_style(&style)
        , m_font(QRawFont::fromFont(QFont(style.plain, device)))
    { }

    const TextStyle *style() const { return m_style; }

    // A text whose first line's baseline starts at `origin`.
    void add(const QColor &colour, QPointF origin, const QString &text)
    {
        Run &run = runOf(colour);
        if (!fromTable(text)) {
            run.others.emplace_back(origin, text);
            return;
        }
        // The writer places each glyph by its offset from the one before, with nine significant
        // digits, and a viewer adds the offsets up: offsets of 1,000 points or more would lose
        // digits, and their errors would add up along the run, so such a jump starts a new run.
        if (!run.positions.isEmpty()) {
            const QPointF jump = origin - run.positions.back();
            if (std::abs(jump.x()) >= 1000 || std::abs(jump.y()) >= 1000)
                run.starts.push_back(run.glyphs.size());
        }
        double x = origin.x();
        for (const QChar c : text) {
            const Glyph &glyph = m_glyphs[c.unicode()];
            run.glyphs.push_back(glyph.index);
            run.positions.emplace_back(x, origin.y());
            x += glyph.advance;
        }
    }

    void draw(QPainter &painter)
    {
        for (Run &run : m_runs) {
            painter.setPen(run.colour);
            run.starts.push_back(run.glyphs.size());
            qsizetype begin = 0;
            for (const qsizetype end : run.starts) {
                if (end == begin)
                    continue;
                QGlyphRun glyphs;
                glyphs.setRawFont(m_font);
                glyphs.setGlyphIndexes(run.glyphs.mid(begin, end - begin));
                glyphs.setPositions(run.positions.mid(begin, end - begin));
                painter.drawGlyphRun(QPointF(), glyphs);
                begin = end;
            }
            for (const auto &[origin, text] : run.others) {
                painter.setFont(m_style->fontFor(text));
                painter.drawText(origin, text);
            }
        }
        m_runs.clear();
    }

private:
    struct Glyph
    {
        quint32 index = 0; // none: the font has no glyph for it
        double advance = 0;
    };

    struct Run
    {
        QColor colour;
        QList<quint32> glyphs;
        QList<QPointF> positions;
        // Where each glyph run after the first begins.
        std::vector<qsizetype> starts;
        std::vector<std::pair<QPointF, QString>> others;
    };

    Run &runOf(const QColor &colour)
    {
        for (Run &run : m_runs) {
            if (run.colour == colour)
                return run;
        }
        return m_runs.emplace_back(Run {colour, {}, {}, {}, {}});
    }

    // Whether every character of the text is plain and has its glyph in the font.
    bool fromTable(const QString &text)
    {
        if (!m_font.isValid() || !needsNoShaping(text))
            return false;
        if (m_glyphs.empty()) {
            QString plain;
            for (char16_t c = 0; c < 0x100; ++c)
                plain += isPlain(c) ? QChar(c) : QChar(u' ');
            const QList<quint32> indexes = m_font.glyphIndexesForString(plain);
            const QList<QPointF> advances = m_font.advancesForGlyphIndexes(indexes);
            m_glyphs.resize(0x100);
            for (qsizetype c = 0; c < 0x100 && c < indexes.size(); ++c) {
                if (isPlain(char16_t(c)))
                    m_glyphs[std::size_t(c)] = {indexes[c], advances[c].x()};
            }
        }
        return std::all_of(
            text.begin(), text.end(), [&](QChar c) { return m_glyphs[c.unicode()].index != 0; });
    }

    const TextStyle *m_style;
    QRawFont m_font;
    std::vector<Run> m_runs;
    std::vector<Glyph> m_glyphs;
};

QPainterPath roundedRect(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// `top` over `below` over the white page, as one opaque colour.
QColor onPage(const QColor &top, const QColor &below)
{
    const auto blend = [](double a, double b, double alpha) { return a * alpha + b * (1 - alpha); };
    const double belowAlpha = below.alphaF();
    const double r = blend(below.redF(), 1, belowAlpha);
    const double g = blend(below.greenF(), 1, belowAlpha);
    const double b = blend(below.blueF(), 1, belowAlpha);
    const double alpha = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(blend(top.redF(), r, alpha)),
        static_cast<float>(blend(top.greenF(), g, alpha)),
        static_cast<float>(blend(top.blueF(), b, alpha)));
}

// The first `count` user-perceived characters of a text, and how many there are. Most names are
// plain ASCII, where a character is a byte (but for a CR LF pair), and need no boundary search.
std::pair<QString, int> leading(std::string_view text, std::size_t count)
{
    const bool simple = std::all_of(text.begin(), text.end(),
        [](char c) { return c != '\r' && static_cast<unsigned char>(c) < 0x80; });
    if (simple) {
        const std::size_t length = std::min(count, text.size());
        return {QString::fromLatin1(text.data(), static_cast<qsizetype>(length)),
            static_cast<int>(length)};
    }
    const std::string prefix = UnicodeText::graphemePrefix(text, count);
    return {toQString(prefix), static_cast<int>(UnicodeText::graphemeCount(prefix))};
}

} // namespace

class PDFExporter::Drawing
{
public:
    explicit Drawing(QPaintDevice *device)
        : m_device(device)
        , m_title(18, QFont::Bold, device)
        , m_vpcName(13, QFont::DemiBold, device)
        , m_regular10(10, QFont::Normal, device)
        , m_semibold10(10, QFont::DemiBold, device)
        , m_semibold9(9, QFont::DemiBold, device)
        , m_regular9(9, QFont::Normal, device)
        , m_regular8(8, QFont::Normal, device)
        , m_bold10(10, QFont::Bold, device)
    { }

    // Each layer's texts are drawn with the layer, after its boxes: no box of a layer covers
    // another box's text, so the page is the one that drawing them box by box gives.
    void draw(QPainter &painter, const PDFExporter &exporter, const QRectF &page)
    {
        painter.fillRect(page, Page::background);
        text(m_title, Page::labelColor(), page.topLeft() + QPointF(20, 20),
            toQString(exporter.title));
        drawTexts(painter);
        for (const LayoutNode &node : exporter.nodes) {
            if (node.resource.serviceType == AWSServiceType::vpc)
                drawVPC(painter, node);
        }
        drawTexts(painter);
        for (const LayoutGroup &group : exporter.groups)
            drawGroup(painter, group);
        drawTexts(painter);
        for (const LayoutNode &node : exporter.nodes) {
            for (const LayoutNode &child : node.children) {
                if (child.resource.serviceType == AWSServiceType::subnet)
                    drawSubnet(painter, child);
            }
        }
        drawTexts(painter);
        drawEdges(painter, exporter.edges);
        drawResources(painter, exporter.nodes);
    }

private:
    // A text placed by its top-left corner, drawn with the next drawTexts().
    void text(const TextStyle &style, const QColor &color, QPointF topLeft, const QString &text)
    {
        textsOf(style).add(color, QPointF(topLeft.x(), topLeft.y() + style.ascent), text);
    }

    GlyphText &textsOf(const TextStyle &style)
    {
        for (GlyphText &texts : m_texts) {
            if (texts.style() == &style)
                return texts;
        }
        return m_texts.emplace_back(style, m_device);
    }

    void drawTexts(QPainter &painter)
    {
        for (GlyphText &texts : m_texts)
            texts.draw(painter);
    }

    // The outline of a rounded box, a solid line of `width` centred on its edge, added to `path`
    // as the ring between two rounded rectangles, which is the line's exact shape. Lines are
    // filled this way because the PDF writer keeps only opaque lines as lines: a translucent one
    // it would turn into an outline of many small segments.
    static void addOutline(QPainterPath &path, const QRectF &rect, double radius, double width)
    {
        const double half = width / 2;
        const double inner = std::max(radius - half, 0.0);
        path.setFillRule(Qt::OddEvenFill);
        path.addRoundedRect(rect.adjusted(-half, -half, half, half), radius + half, radius + half);
        path.addRoundedRect(rect.adjusted(half, half, -half, -half), inner, inner);
    }

    static void box(QPainter &painter, const QRectF &rect, double radius, const QColor &fill,
        const QColor &line, double width)
    {
        painter.fillPath(roundedRect(rect, radius), fill);
        QPainterPath outline;
        addOutline(outline, rect, radius, width);
        painter.fillPath(outline, line);
    }

    void drawVPC(QPainter &painter, const LayoutNode &node)
    {
        const QRectF &r = node.rect;
        box(painter, r, 16, withOpacity(Page::blue, 0.04), withOpacity(Page::blue, 0.25), 2);
        text(m_vpcName, Page::blue, r.topLeft() + QPointF(20, 16), toQString(node.resource.name));
        const auto cidr = node.resource.properties.find(ResourceProperties::cidrBlock);
        if (cidr != node.resource.properties.end())
            text(m_regular10, Page::secondaryLabelColor(), r.topLeft() + QPointF(20, 34),
                toQString(cidr->second));
    }

    void drawGroup(QPainter &painter, const LayoutGroup &group)
    {
        const QPainterPath outline = roundedRect(group.rect, 12);
        const QColor fill = withOpacity(Page::gray, 0.04);
        painter.fillPath(outline, fill);
        // The writer keeps only opaque lines as lines (a translucent dashed one it turns into
        // an outline of every dash), so the line takes the colour it has over the box's fill.
        QPen dashed(onPage(withOpacity(Page::gray, 0.5), fill), 1);
        dashed.setDashPattern({4, 4});
        dashed.setDashOffset(0);
        painter.strokePath(outline, dashed);
        text(m_semibold10, Page::secondaryLabelColor(), group.rect.topLeft() + QPointF(14, 10),
            toQString(rawValue(group.serviceType)).toUpper() + QStringLiteral(" · ")
                + QString::number(group.count));
    }

    void drawSubnet(QPainter &painter, const LayoutNode &node)
    {
        const bool isPublic = ResourceProperties::isPublicSubnet(node.resource);
        const QColor &colour = isPublic ? Page::teal : Page::purple;
        const QRectF &r = node.rect;
        box(painter, r, 10, withOpacity(colour, 0.06), withOpacity(colour, 0.3), 1.5);
        text(m_semibold9, colour, r.topLeft() + QPointF(10, 8),
            isPublic ? QStringLiteral("Public") : QStringLiteral("Private"));
        text(m_regular9, Page::secondaryLabelColor(), r.topLeft() + QPointF(10, 22),
            leading(node.resource.name, 30).first);
    }

    struct EdgeStyle
    {
        QColor colour;
        double width = 0;
    };

    // Colour and width of an edge's line; none for containment, which is not drawn. The writer
    // keeps only opaque lines as lines (a translucent one it turns into an outline of many
    // segments, a large part of a big map's document and of the time it takes), so a line takes
    // the colour it has on the white page: its colour at 40 %.
    static std::optional<EdgeStyle> edgeStyle(EdgeRelationship relationship)
    {
        const auto style = [](const QColor &colour, double width) {
            return EdgeStyle {onPage(withOpacity(colour, 0.4), Qt::transparent), width};
        };
        switch (relationship) {
        case EdgeRelationship::contains:
            return std::nullopt;
        case EdgeRelationship::routes:
            return style(Page::green, 1.5);
        case EdgeRelationship::secures:
            return style(Page::red, 1);
        case EdgeRelationship::balances:
            return style(Page::orange, 2);
        case EdgeRelationship::associates:
            return style(Page::gray, 1);
        }
        return std::nullopt;
    }

    // Each edge a curve that leaves and enters vertically, no arrowhead; edges in a row that
    // share a style are stroked as one path, in their order.
    static void drawEdges(QPainter &painter, std::span<const LayoutEdge> edges)
    {
        QPainterPath run;
        std::optional<EdgeRelationship> runRelationship;
        const auto flush = [&] {
            if (runRelationship && !run.isEmpty()) {
                const auto style = edgeStyle(*runRelationship);
                painter.strokePath(run, QPen(style->colour, style->width));
            }
            run = QPainterPath();
        };
        for (const LayoutEdge &edge : edges) {
            if (!edgeStyle(edge.relationship))
                continue;
            if (edge.relationship != runRelationship) {
                flush();
                runRelationship = edge.relationship;
            }
            const QPointF from = edge.fromPoint;
            const QPointF to = edge.toPoint;
            const double middle = (from.y() + to.y()) / 2;
            run.moveTo(from);
            run.cubicTo(QPointF(from.x(), middle), QPointF(to.x(), middle), to);
        }
        flush();
    }

    static void collectResources(const LayoutNode &node, std::vector<const LayoutNode *> &out)
    {
        const AWSServiceType kind = node.resource.serviceType;
        if (kind != AWSServiceType::vpc && kind != AWSServiceType::subnet)
            out.push_back(&node);
        for (const LayoutNode &child : node.children)
            collectResources(child, out);
    }

    // The tiles of every resource but VPCs and subnets, with their names and icons. A map has
    // one per resource, so what shares a colour is drawn as one shape: tiles never overlap one
    // another or another tile's name, so the page is the same as drawing them one by one, and
    // the document is a fraction of the size.
    void drawResources(QPainter &painter, std::span<const LayoutNode> nodes)
    {
        std::vector<const LayoutNode *> tiles;
        for (const LayoutNode &node : nodes)
            collectResources(node, tiles);

        constexpr std::size_t tints = static_cast<std::size_t>(SystemColor::indigo) + 1;
        std::array<QPainterPath, tints> shapes;
        for (const LayoutNode *node : tiles) {
            const auto tint = static_cast<std::size_t>(tintColor(node->resource.serviceType));
            shapes[tint].addRoundedRect(
                QRectF(node->rect.center().x() - 20, node->rect.top() + 2, 40, 40), 6, 6);
        }
        for (std::size_t i = 0; i < tints; ++i) {
            const QColor tint = Page::tint(static_cast<SystemColor>(i));
            shapes[i].setFillRule(Qt::WindingFill);
            // The writer keeps only opaque lines as lines, so the tile's outline takes the
            // colour it has on the white page: the tint at 20 % over the tile's own fill. It
            // differs from the translucent line only where a tile sits on a tinted box, by a
            // few percent.
            painter.setPen(QPen(onPage(withOpacity(tint, 0.2), withOpacity(tint, 0.1)), 1));
            painter.setBrush(withOpacity(tint, 0.1));
            painter.drawPath(shapes[i]);
        }
        painter.setBrush(Qt::NoBrush);

        const QColor nameColour = withOpacity(Page::labelColor(), 0.7);
        for (const LayoutNode *node : tiles) {
            const auto [name, written] = leading(node->resource.name, 14);
            text(m_regular8, nameColour,
                QPointF(node->rect.center().x() - 2.5 * written, node->rect.top() + 46), name);
        }
        drawTexts(painter);

        for (const LayoutNode *node : tiles) {
            const AWSServiceType kind = node->resource.serviceType;
            const double middle = node->rect.center().x();
            if (const QImage &image = icon(kind); !image.isNull()) {
                painter.drawImage(QRectF(middle - 14, node->rect.top() + 6, 28, 28), image);
                continue;
            }
            const auto [letters, count] = leading(rawValue(kind), 3);
            text(m_bold10, Page::tint(tintColor(kind)),
                QPointF(middle - 3 * count, node->rect.top() + 17), letters);
        }
        drawTexts(painter);
    }

    // Each kind's icon is read once per document, so the PDF holds each picture once.
    const QImage &icon(AWSServiceType kind)
    {
        const auto index = static_cast<std::size_t>(kind);
        if (!m_iconRead[index]) {
            m_iconRead[index] = true;
            if (const auto path
                = ResourceLocator::url(toQString(iconImageName(kind)), QStringLiteral("png")))
                m_icons[index] = QImage(*path);
        }
        return m_icons[index];
    }

    QPaintDevice *m_device;
    // One per style, in the order the styles were first used.
    std::deque<GlyphText> m_texts;
    TextStyle m_title, m_vpcName, m_regular10, m_semibold10, m_semibold9, m_regular9, m_regular8,
        m_bold10;
    std::array<bool, awsServiceTypeCount> m_iconRead {};
    std::array<QImage, awsServiceTypeCount> m_icons;
};

std::optional<QRectF> PDFExporter::pageRect() const
{
    std::optional<QRectF> bounds;
    const auto extend = [&](const auto &self, const LayoutNode &node) -> void {
        bounds = bounds ? bounds->united(node.rect) : node.rect;
        for (const LayoutNode &child : node.children)
            self(self, child);
    };
    for (const LayoutNode &node : nodes)
        extend(extend, node);
    if (!bounds)
        return std::nullopt;
    return bounds->adjusted(-marginX, -marginY, marginX, marginY);
}

QSizeF PDFExporter::pageSize(const QRectF &pageRect)
{
    const double longest = std::max(pageRect.width(), pageRect.height());
    const double scale = longest > maximumPageSide ? maximumPageSide / longest : 1;
    return pageRect.size() * scale;
}

std::optional<QByteArray> PDFExporter::exportDocument() const
{
    const auto page = pageRect();
    if (!page)
        return std::nullopt;
    const QSizeF size = pageSize(*page);

    QByteArray bytes;
    // About what a map takes a resource, so the buffer seldom grows.
    bytes.reserve(static_cast<qsizetype>(std::min<std::size_t>(nodes.size(), 100000) * 400));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setTitle(toQString(title));
        writer.setCreator(QStringLiteral("Nimbrel"));
        writer.setPageLayout(
            QPageLayout(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch),
                QPageLayout::Portrait, QMarginsF()));
        QPainter painter;
        if (!painter.begin(&writer))
            return std::nullopt;
        painter.scale(size.width() / page->width(), size.height() / page->height());
        painter.translate(-page->topLeft());
        Drawing(&writer).draw(painter, *this, *page);
        if (!painter.end())
            return std::nullopt;
    }
    return bytes;
}
