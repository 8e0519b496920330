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
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <array>
#include <cstddef>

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

// A font with the distance from the top of its first line to the baseline, so text is placed
// by its top-left corner.
struct TextStyle
{
    QFont font;
    double ascent;

    TextStyle(double size, QFont::Weight weight, QPaintDevice *device)
        : font(systemFont(size, weight))
        , ascent(QFontMetricsF(font, device).ascent())
    { }
};

QPainterPath roundedRect(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

constexpr std::size_t kindIndex(AWSServiceType kind)
{
    return static_cast<std::size_t>(kind);
}

constexpr std::size_t kindCount = kindIndex(AWSServiceType::codeBuild) + 1;

} // namespace

class PDFExporter::Drawing
{
public:
    explicit Drawing(QPaintDevice *device)
        : m_title(18, QFont::Bold, device)
        , m_vpcName(13, QFont::DemiBold, device)
        , m_regular10(10, QFont::Normal, device)
        , m_semibold10(10, QFont::DemiBold, device)
        , m_semibold9(9, QFont::DemiBold, device)
        , m_regular9(9, QFont::Normal, device)
        , m_regular8(8, QFont::Normal, device)
        , m_bold10(10, QFont::Bold, device)
    { }

    void draw(QPainter &painter, const PDFExporter &exporter, const QRectF &page)
    {
        painter.fillRect(page, Page::background);
        text(painter, m_title, Page::labelColor(), page.topLeft() + QPointF(20, 20),
            toQString(exporter.title));
        for (const LayoutNode &node : exporter.nodes) {
            if (node.resource.serviceType == AWSServiceType::vpc)
                drawVPC(painter, node);
        }
        for (const LayoutGroup &group : exporter.groups)
            drawGroup(painter, group);
        for (const LayoutNode &node : exporter.nodes) {
            for (const LayoutNode &child : node.children) {
                if (child.resource.serviceType == AWSServiceType::subnet)
                    drawSubnet(painter, child);
            }
        }
        for (const LayoutEdge &edge : exporter.edges)
            drawEdge(painter, edge);
        for (const LayoutNode &node : exporter.nodes)
            drawResources(painter, node);
    }

private:
    static void text(QPainter &painter, const TextStyle &style, const QColor &color,
        QPointF topLeft, const QString &text)
    {
        painter.setFont(style.font);
        painter.setPen(color);
        painter.drawText(QPointF(topLeft.x(), topLeft.y() + style.ascent), text);
    }

    static void box(QPainter &painter, const QRectF &rect, double radius, const QColor &fill,
        const QPen &stroke)
    {
        const QPainterPath path = roundedRect(rect, radius);
        painter.fillPath(path, fill);
        painter.strokePath(path, stroke);
    }

    void drawVPC(QPainter &painter, const LayoutNode &node)
    {
        const QRectF &r = node.rect;
        box(painter, r, 16, withOpacity(Page::blue, 0.04), QPen(withOpacity(Page::blue, 0.25), 2));
        text(painter, m_vpcName, Page::blue, r.topLeft() + QPointF(20, 16),
            toQString(node.resource.name));
        const auto cidr = node.resource.properties.find(ResourceProperties::cidrBlock);
        if (cidr != node.resource.properties.end())
            text(painter, m_regular10, Page::secondaryLabelColor(), r.topLeft() + QPointF(20, 34),
                toQString(cidr->second));
    }

    void drawGroup(QPainter &painter, const LayoutGroup &group)
    {
        QPen dashed(withOpacity(Page::gray, 0.5), 1);
        dashed.setDashPattern({4, 4});
        dashed.setDashOffset(0);
        box(painter, group.rect, 12, withOpacity(Page::gray, 0.04), dashed);
        text(painter, m_semibold10, Page::secondaryLabelColor(),
            group.rect.topLeft() + QPointF(14, 10),
            toQString(rawValue(group.serviceType)).toUpper() + QStringLiteral(" · ")
                + QString::number(group.count));
    }

    void drawSubnet(QPainter &painter, const LayoutNode &node)
    {
        const bool isPublic = ResourceProperties::isPublicSubnet(node.resource);
        const QColor &colour = isPublic ? Page::teal : Page::purple;
        const QRectF &r = node.rect;
        box(painter, r, 10, withOpacity(colour, 0.06), QPen(withOpacity(colour, 0.3), 1.5));
        text(painter, m_semibold9, colour, r.topLeft() + QPointF(10, 8),
            isPublic ? QStringLiteral("Public") : QStringLiteral("Private"));
        text(painter, m_regular9, Page::secondaryLabelColor(), r.topLeft() + QPointF(10, 22),
            toQString(UnicodeText::graphemePrefix(node.resource.name, 30)));
    }

    static void drawEdge(QPainter &painter, const LayoutEdge &edge)
    {
        QColor colour;
        double width = 1;
        switch (edge.relationship) {
        case EdgeRelationship::contains:
            return;
        case EdgeRelationship::routes:
            colour = Page::green;
            width = 1.5;
            break;
        case EdgeRelationship::secures:
            colour = Page::red;
            break;
        case EdgeRelationship::balances:
            colour = Page::orange;
            width = 2;
            break;
        case EdgeRelationship::associates:
            colour = Page::gray;
            break;
        }
        const QPointF from = edge.fromPoint;
        const QPointF to = edge.toPoint;
        const double middle = (from.y() + to.y()) / 2;
        QPainterPath path(from);
        path.cubicTo(QPointF(from.x(), middle), QPointF(to.x(), middle), to);
        painter.strokePath(path, QPen(withOpacity(colour, 0.4), width));
    }

    void drawResources(QPainter &painter, const LayoutNode &node)
    {
        const AWSServiceType kind = node.resource.serviceType;
        if (kind != AWSServiceType::vpc && kind != AWSServiceType::subnet)
            drawResource(painter, node);
        for (const LayoutNode &child : node.children)
            drawResources(painter, child);
    }

    void drawResource(QPainter &painter, const LayoutNode &node)
    {
        const AWSServiceType kind = node.resource.serviceType;
        const QColor tint = Page::tint(tintColor(kind));
        const QRectF &r = node.rect;
        const double middle = r.center().x();
        box(painter, QRectF(middle - 20, r.top() + 2, 40, 40), 6, withOpacity(tint, 0.1),
            QPen(withOpacity(tint, 0.2), 1));

        const std::string name = UnicodeText::graphemePrefix(node.resource.name, 14);
        const auto written = static_cast<double>(UnicodeText::graphemeCount(name));
        text(painter, m_regular8, withOpacity(Page::labelColor(), 0.7),
            QPointF(middle - 2.5 * written, r.top() + 46), toQString(name));

        if (const QImage &image = icon(kind); !image.isNull()) {
            painter.drawImage(QRectF(middle - 14, r.top() + 6, 28, 28), image);
        } else {
            const std::string letters = UnicodeText::graphemePrefix(rawValue(kind), 3);
            const auto count = static_cast<double>(UnicodeText::graphemeCount(letters));
            text(painter, m_bold10, tint, QPointF(middle - 3 * count, r.top() + 17),
                toQString(letters));
        }
    }

    // Each kind's icon is read once per document, so the PDF holds each picture once.
    const QImage &icon(AWSServiceType kind)
    {
        const std::size_t index = kindIndex(kind);
        if (!m_iconRead[index]) {
            m_iconRead[index] = true;
            if (const auto path
                = ResourceLocator::url(toQString(iconImageName(kind)), QStringLiteral("png")))
                m_icons[index] = QImage(*path);
        }
        return m_icons[index];
    }

    TextStyle m_title, m_vpcName, m_regular10, m_semibold10, m_semibold9, m_regular9, m_regular8,
        m_bold10;
    std::array<bool, kindCount> m_iconRead {};
    std::array<QImage, kindCount> m_icons;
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
