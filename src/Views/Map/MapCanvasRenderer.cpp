#include "Views/Map/MapCanvasRenderer.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSExactFont.h"
#include "DesignSystem/ToQString.h"
#include "Models/ResourceProperties.h"
#include "Platform/UnicodeText.h"
#include "Views/Map/MapPalette.h"

#include <QFontDatabase>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <tuple>
#include <vector>

namespace {

// A rounded rectangle whose corners ease into the straight sides (curvature grows smoothly
// from zero) instead of meeting them in a circular arc. Each corner is three cubic segments
// that reach 1.528665 × radius along each side; the radius shrinks for small boxes so that
// opposite corners never overlap.
QPainterPath continuousRoundedRect(const QRectF &rect, double radius)
{
    constexpr double reach = 1.52866483;
    const double r
        = std::max(0.0, std::min(radius, std::min(rect.width(), rect.height()) / 2 / reach));
    const double l = rect.left();
    const double t = rect.top();
    const double rt = rect.left() + rect.width();
    const double b = rect.top() + rect.height();

    // Corner points in the frame of one corner: (along the first side, along the second),
    // measured inwards from the corner in units of the radius.
    struct P
    {
        double u;
        double v;
    };
    static constexpr P corner[] = {
        {1.52866483, 0.00000000}, // start on the first side
        {1.08849323, 0.00000000},
        {0.86840689, 0.00000000},
        {0.66993427, 0.06549600},
        {0.63149399, 0.07491100}, // straight piece
        {0.37282392, 0.16905899},
        {0.16906013, 0.37282401},
        {0.07491176, 0.63149399},
        {0.00000000, 0.86840701},
        {0.00000000, 1.08849299},
        {0.00000000, 1.52866483},
    };

    QPainterPath path;
    path.reserve(1 + 4 * 11);
    path.setFillRule(Qt::WindingFill);
    // Each corner: origin, direction along the incoming side (u), direction of the outgoing
    // side (v). Clockwise on screen: top-right, bottom-right, bottom-left, top-left.
    struct Corner
    {
        double x;
        double y;
        double ux;
        double uy;
        double vx;
        double vy;
    };
    const Corner corners[] = {
        {rt, t, -1, 0, 0, 1},
        {rt, b, 0, -1, -1, 0},
        {l, b, 1, 0, 0, -1},
        {l, t, 0, 1, 1, 0},
    };
    const auto at = [&](const Corner &c, const P &p) {
        return QPointF(c.x + r * (p.u * c.ux + p.v * c.vx), c.y + r * (p.u * c.uy + p.v * c.vy));
    };
    path.moveTo(at(corners[3], corner[10]));
    for (const Corner &c : corners) {
        path.lineTo(at(c, corner[0]));
        path.cubicTo(at(c, corner[1]), at(c, corner[2]), at(c, corner[3]));
        path.lineTo(at(c, corner[4]));
        path.cubicTo(at(c, corner[5]), at(c, corner[6]), at(c, corner[7]));
        path.cubicTo(at(c, corner[8]), at(c, corner[9]), at(c, corner[10]));
    }
    path.closeSubpath();
    return path;
}

QPen strokePen(const QColor &color, double width, Qt::PenCapStyle cap, bool dashed)
{
    QPen pen(color, width, Qt::SolidLine, cap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (dashed) {
        // Qt measures dashes in line widths; these are 4 points on, 4 off.
        pen.setDashPattern({4 / width, 4 / width});
        pen.setDashOffset(0);
    }
    return pen;
}

void fillAndStroke(QPainter &context, const QPainterPath &path, const QColor &fill, const QPen &pen)
{
    context.fillPath(path, fill);
    context.strokePath(path, pen);
}

enum class Anchor { topLeading, topTrailing, center };

// The few blurred layers (a selection glow) blur with three box passes, which approximate a
// Gaussian of the given standard deviation within a few percent and cost the same whatever
// the radius.
void boxBlur(QImage &image, double sigma)
{
    if (sigma < 0.5)
        return;
    // Box widths for three passes whose variance adds up to sigma² (Kovesi).
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m
        = (12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4);
    const int smaller = static_cast<int>(std::lround(m));

    const int w = image.width();
    const int h = image.height();
    std::vector<std::uint32_t> scratch(static_cast<std::size_t>(std::max(w, h)));
    const auto pass = [&](std::uint32_t *line, int length, int stride, int radius) {
        for (int i = 0; i < length; ++i)
            scratch[static_cast<std::size_t>(i)] = line[i * stride];
        const int span = 2 * radius + 1;
        int sums[4] = {0, 0, 0, 0};
        const auto add = [&](int index, int sign) {
            if (index < 0 || index >= length)
                return; // transparent beyond the edges
            const std::uint32_t p = scratch[static_cast<std::size_t>(index)];
            for (int c = 0; c < 4; ++c)
                sums[c] += sign * static_cast<int>((p >> (8 * c)) & 0xff);
        };
        for (int i = -radius; i < radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            add(i + radius, 1);
            std::uint32_t out = 0;
            for (int c = 0; c < 4; ++c)
                out |= static_cast<std::uint32_t>((sums[c] + span / 2) / span) << (8 * c);
            line[i * stride] = out;
            add(i - radius, -1);
        }
    };
    for (int k = 0; k < 3; ++k) {
        const int radius = ((k < smaller) ? lower : upper) / 2;
        if (radius < 1)
            continue;
        for (int y = 0; y < h; ++y)
            pass(reinterpret_cast<std::uint32_t *>(image.scanLine(y)), w, 1, radius);
        auto *bits = reinterpret_cast<std::uint32_t *>(image.bits());
        const int stride = static_cast<int>(image.bytesPerLine() / 4);
        for (int x = 0; x < w; ++x)
            pass(bits + x, h, stride, radius);
    }
}

} // namespace

// A font of one frame with its metrics, measured once for the whole frame.
//
// Every frame draws thousands of short labels, and Qt's shaping is half the cost of text.
// Printable ASCII needs none (its ligatures and kerning are cosmetic), so it is drawn with
// shaping turned off; every other text is shaped, since shaping is what joins Arabic letters
// and places a combining accent over its letter.
struct TextStyle
{
    // Both at exactly the given size, which Qt alone would round to whole pixels.
    DSExactFont plain;
    DSExactFont shaped;

    TextStyle(const QFont &font, double size, QPaintDevice *device)
        : plain(withoutShaping(font), size, device)
        , shaped(font, size, device)
    { }

    static bool isPlain(const QString &text)
    {
        return std::all_of(text.begin(), text.end(),
            [](QChar c) { return c.unicode() >= first && c.unicode() <= last; });
    }

    const DSExactFont &fontFor(const QString &text) const { return isPlain(text) ? plain : shaped; }
    // Line metrics are the face's own, the same with and without shaping.
    double ascent() const { return plain.ascent(); }
    double height() const { return plain.height(); }

    // The text's advance, as drawing it takes. Measuring a string shapes it as drawing it
    // does, and thousands of centred names are drawn per frame; for printable ASCII the
    // advance is the sum of the characters' advances and of the kerning of each pair, and
    // these few values are measured once per frame instead.
    double width(const QString &text) const
    {
        if (text.isEmpty())
            return 0;
        if (!isPlain(text))
            return shaped.horizontalAdvance(text);
        if (advances.empty()) {
            advances.assign(count, unmeasured);
            kerning.assign(count * count, unmeasured);
        }
        // Advances and kerning are whole multiples of 1/64 of the loaded size, so these sums
        // are exact up to the one scaling of each term.
        double sum = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const std::size_t c = text[i].unicode() - first;
            double &advance = advances[c];
            if (std::isnan(advance))
                advance = plain.horizontalAdvance(text[i]);
            sum += advance;
            if (i > 0) {
                const std::size_t b = text[i - 1].unicode() - first;
                double &kern = kerning[b * count + c];
                if (std::isnan(kern))
                    kern = plain.horizontalAdvance(text.mid(i - 1, 2)) - advances[b] - advance;
                sum += kern;
            }
        }
        return sum;
    }

private:
    static QFont withoutShaping(QFont font)
    {
        font.setStyleStrategy(QFont::PreferNoShaping);
        return font;
    }

    static constexpr char16_t first = 0x20;
    static constexpr char16_t last = 0x7e;
    static constexpr std::size_t count = last - first + 1;
    static constexpr double unmeasured = std::numeric_limits<double>::quiet_NaN();
    mutable std::vector<double> advances;
    mutable std::vector<double> kerning; // [previous * count + next]
};

// What one frame shares between its drawing steps: the fonts, and the part of the map that
// is visible (map coordinates), against which off-screen elements are skipped.
struct MapCanvasRenderer::Frame
{
    // Absent: everything is drawn.
    std::optional<QRectF> visible;
    TextStyle title11Semibold;
    TextStyle title11Bold;
    TextStyle mono11Semibold;
    TextStyle mono10Semibold;
    TextStyle mono10;
    TextStyle mono9_5;
    TextStyle mono9_5Semibold;
    TextStyle mono9_5Medium;
    TextStyle mono9;
    // Node titles come from a table of kinds: each is measured once per frame and weight.
    mutable std::array<double, 2 * awsServiceTypeCount> titleWidths;
    // Most boxes share a few sizes: each shape is built once per frame at the origin and
    // moved into place, which costs a fraction of building its curves again.
    mutable std::map<std::tuple<double, double, double>, QPainterPath> shapes;
    // Strokes reuse one pen per style: the paint engine recognises a pen it has just used and
    // skips setting it up again, which it cannot do for an equal pen made anew.
    mutable std::map<std::tuple<quint64, double, Qt::PenCapStyle, bool>, QPen> pens;

    explicit Frame(QPaintDevice *device);

    bool isVisible(const QRectF &rect) const { return !visible || visible->intersects(rect); }

    QPainterPath roundedRect(const QRectF &rect, double radius) const
    {
        const auto key = std::make_tuple(rect.width(), rect.height(), radius);
        auto it = shapes.find(key);
        if (it == shapes.end())
            it = shapes.emplace(key, continuousRoundedRect(QRectF(QPointF(), rect.size()), radius))
                     .first;
        return it->second.translated(rect.topLeft());
    }

    const QPen &pen(const QColor &color, double width, Qt::PenCapStyle cap, bool dashed) const
    {
        const auto key = std::make_tuple(quint64(color.rgba64()), width, cap, dashed);
        auto it = pens.find(key);
        if (it == pens.end())
            it = pens.emplace(key, strokePen(color, width, cap, dashed)).first;
        return it->second;
    }

    double titleWidth(AWSServiceType type, bool bold, const QString &title) const
    {
        double &width = titleWidths[2 * static_cast<std::size_t>(type) + (bold ? 1 : 0)];
        if (std::isnan(width))
            width = (bold ? title11Bold : title11Semibold).width(title);
        return width;
    }

    // Draws a single line at its natural size with the given anchor of its box at the point.
    static void drawText(QPainter &context, const TextStyle &style, const QColor &color,
        const QString &text, QPointF point, Anchor anchor,
        std::optional<double> knownWidth = std::nullopt)
    {
        double x = point.x();
        double y = point.y();
        if (anchor != Anchor::topLeading) {
            const double width = knownWidth ? *knownWidth : style.width(text);
            x -= anchor == Anchor::center ? width / 2 : width;
        }
        if (anchor == Anchor::center)
            y -= style.height() / 2;
        context.setPen(color);
        style.fontFor(text).drawText(context, QPointF(x, y + style.ascent()), text);
    }
};

namespace {

// Sizes are given in map points, which DSExactFont turns into points of the device's
// resolution.
QFont systemFont(QFontDatabase::SystemFont kind, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(kind);
    font.setWeight(weight);
    // Zooming scales the text continuously; hinting would make glyphs jump between sizes.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

MapCanvasRenderer::Frame::Frame(QPaintDevice *device)
    : title11Semibold(systemFont(QFontDatabase::GeneralFont, QFont::DemiBold), 11, device)
    , title11Bold(systemFont(QFontDatabase::GeneralFont, QFont::Bold), 11, device)
    , mono11Semibold(systemFont(QFontDatabase::FixedFont, QFont::DemiBold), 11, device)
    , mono10Semibold(systemFont(QFontDatabase::FixedFont, QFont::DemiBold), 10, device)
    , mono10(systemFont(QFontDatabase::FixedFont, QFont::Normal), 10, device)
    , mono9_5(systemFont(QFontDatabase::FixedFont, QFont::Normal), 9.5, device)
    , mono9_5Semibold(systemFont(QFontDatabase::FixedFont, QFont::DemiBold), 9.5, device)
    , mono9_5Medium(systemFont(QFontDatabase::FixedFont, QFont::Medium), 9.5, device)
    , mono9(systemFont(QFontDatabase::FixedFont, QFont::Normal), 9, device)
{
    titleWidths.fill(std::numeric_limits<double>::quiet_NaN());
}

std::string_view MapCanvasRenderer::shortServiceName(AWSServiceType type)
{
    switch (type) {
    case AWSServiceType::securityGroup:
        return "SG";
    case AWSServiceType::internetGateway:
        return "IGW";
    case AWSServiceType::natGateway:
        return "NAT";
    case AWSServiceType::routeTable:
        return "Route";
    case AWSServiceType::apiGateway:
        return "API GW";
    case AWSServiceType::elb:
        return "ELB";
    case AWSServiceType::targetGroup:
        return "Target";
    case AWSServiceType::glueJob:
        return "Glue Job";
    case AWSServiceType::glueCrawler:
        return "Crawler";
    case AWSServiceType::glueDatabase:
        return "Glue DB";
    case AWSServiceType::glueTable:
        return "Glue Tbl";
    case AWSServiceType::stepFunction:
        return "Step Fn";
    case AWSServiceType::eventBridgeBus:
        return "EvtBus";
    case AWSServiceType::eventBridgeRule:
        return "EvtRule";
    case AWSServiceType::ecsCluster:
        return "ECS";
    case AWSServiceType::ecsService:
        return "ECS Svc";
    case AWSServiceType::cloudFront:
        return "CloudFront";
    case AWSServiceType::route53HostedZone:
        return "Route53";
    case AWSServiceType::elastiCache:
        return "Cache";
    case AWSServiceType::secretsManager:
        return "Secret";
    case AWSServiceType::cloudWatchAlarm:
        return "Alarm";
    case AWSServiceType::kinesis:
        return "Kinesis";
    case AWSServiceType::emr:
        return "EMR";
    case AWSServiceType::msk:
        return "MSK";
    default:
        return rawValue(type);
    }
}

MapCanvasRenderer MapCanvasRenderer::forLayout(const LayoutEngine::Result &layout)
{
    MapCanvasRenderer renderer;
    renderer.nodes = layout.nodes;
    renderer.edges = layout.edges;
    renderer.groups = layout.groups;
    return renderer;
}

std::string MapCanvasRenderer::truncatedName(std::string_view text, double boxWidth, double inset)
{
    // Clamped so that the conversion is defined for any width.
    const double fit = std::clamp((boxWidth - inset) / 4.95, 0.0, 1e9);
    const auto limit = std::max<std::size_t>(3, static_cast<std::size_t>(fit));
    // No text has more user-perceived characters than bytes: short texts need no counting.
    if (text.size() <= limit || UnicodeText::graphemeCount(text) <= limit)
        return std::string(text);
    return UnicodeText::graphemePrefix(text, limit - 1) + "\u2026";
}

double MapCanvasRenderer::emphasis(AWSServiceType type) const
{
    return !highlightedServiceType || *highlightedServiceType == type ? 1.0 : 0.3;
}

namespace {

// Boxes whose texts are shortened to their width; what reaches past the box stays within
// these margins, the selection glow included.
QRectF withTextMargins(const QRectF &rect)
{
    const double dx = rect.width() / 2 + 24;
    return rect.adjusted(-dx, -24, dx, 24);
}

// The members of a group whose drawings could reach the area: a group's grid is laid out row
// after row, so when the members' tops and bottoms do not decrease they are one run found by
// bisection, and a large group is not read member by member for a small area.
std::span<const LayoutNode> rowsReaching(std::span<const LayoutNode> members, const QRectF &area)
{
    const auto outOfRowOrder = [](const LayoutNode &a, const LayoutNode &b) {
        return a.rect.top() > b.rect.top() || a.rect.bottom() > b.rect.bottom();
    };
    if (std::adjacent_find(members.begin(), members.end(), outOfRowOrder) != members.end())
        return members;
    // What a member draws stays within 24 points above and below its box (withTextMargins).
    const auto first = std::partition_point(members.begin(), members.end(),
        [&](const LayoutNode &node) { return node.rect.bottom() + 24 < area.top(); });
    const auto last = std::partition_point(first, members.end(),
        [&](const LayoutNode &node) { return node.rect.top() - 24 <= area.bottom(); });
    return {first, last};
}

} // namespace

void MapCanvasRenderer::render(QPainter &context, QSizeF /*size*/) const
{
    Frame frame(context.device());
    // Devices without a fixed area (a picture being recorded) report an empty viewport; there
    // nothing is skipped.
    const QRect viewport = context.viewport();
    if (!viewport.isEmpty()) {
        // Both in device pixels, which the combined transform ends in.
        const QRect area = requiredPixels ? viewport.intersected(*requiredPixels) : viewport;
        frame.visible = context.combinedTransform().inverted().mapRect(QRectF(area));
        if (context.hasClipping())
            frame.visible = frame.visible->intersected(context.clipBoundingRect());
    }

    context.save();
    context.setRenderHint(QPainter::Antialiasing, true);
    context.setRenderHint(QPainter::TextAntialiasing, true);

    // A layout lists the VPC trees first, then the members of each group box, box after box;
    // the members are leaves and never VPCs. When the lists have that shape, the VPC and
    // subnet boxes are looked for among the trees only, and a group box off the drawn area
    // skips its members unread: a large map is mostly group members.
    std::size_t trees = 0;
    while (trees < nodes.size() && nodes[trees].resource.serviceType == AWSServiceType::vpc)
        ++trees;
    std::size_t members = 0;
    for (const LayoutGroup &group : groups)
        members += static_cast<std::size_t>(std::max(group.count, 0));
    const bool layoutShaped = trees + members == nodes.size();
    const std::span<const LayoutNode> boxed = layoutShaped ? nodes.first(trees) : nodes;

    for (const LayoutNode &node : boxed) {
        if (node.resource.serviceType == AWSServiceType::vpc)
            drawVPCContainer(context, frame, node);
    }
    for (const LayoutGroup &group : groups)
        drawGroupContainer(context, frame, group);
    for (const LayoutNode &node : boxed) {
        for (const LayoutNode &child : node.children) {
            if (child.resource.serviceType == AWSServiceType::subnet)
                drawSubnetContainer(context, frame, child);
        }
    }
    for (const LayoutEdge &edge : edges) {
        const QRectF extent
            = QRectF(edge.fromPoint, edge.toPoint).normalized().adjusted(-12, -12, 12, 12);
        if (frame.isVisible(extent))
            drawEdge(context, frame, edge);
    }
    std::size_t next = 0;
    if (layoutShaped) {
        for (; next < trees; ++next)
            drawResourceNodes(context, frame, nodes[next]);
        // A group's members lie inside its box, and so do their drawings' margins.
        for (const LayoutGroup &group : groups) {
            auto run = nodes.subspan(next, static_cast<std::size_t>(std::max(group.count, 0)));
            next += run.size();
            if (!frame.isVisible(withTextMargins(group.rect)))
                continue;
            if (frame.visible)
                run = rowsReaching(run, *frame.visible);
            for (const LayoutNode &node : run)
                drawResourceNodes(context, frame, node);
        }
    }
    for (; next < nodes.size(); ++next)
        drawResourceNodes(context, frame, nodes[next]);

    context.restore();
}

void MapCanvasRenderer::drawVPCContainer(
    QPainter &context, const Frame &frame, const LayoutNode &node) const
{
    const QRectF &rect = node.rect;
    const auto cidr = node.resource.properties.find(ResourceProperties::cidrBlock);
    const bool hasCidr = cidr != node.resource.properties.end();
    if (!frame.isVisible(rect.adjusted(-2, -2, 2, 2))) {
        // The texts are never shortened and may reach past the box's right edge, but never
        // left of it or below their two lines: only a band that could hold them is measured.
        if (frame.visible
            && !frame.isVisible(QRectF(rect.left(), rect.top(),
                std::max(0.0, frame.visible->right() - rect.left()) + 1, 48)))
            return;
        double textRight = frame.mono11Semibold.width(toQString(node.resource.name));
        if (hasCidr)
            textRight = std::max(textRight, frame.mono9_5.width(toQString(cidr->second)));
        if (!frame.isVisible(QRectF(rect.left(), rect.top(), 16 + textRight + 4, 48)))
            return;
    }
    const double a = emphasis(AWSServiceType::vpc);
    const QPainterPath shape = frame.roundedRect(rect, 14);
    fillAndStroke(context, shape, Color::withOpacity(MapPalette::vpcLabel, 0.03 * a),
        frame.pen(Color::withOpacity(MapPalette::vpcLabel, 0.3 * a), 1.4, Qt::FlatCap, true));
    Frame::drawText(context, frame.mono11Semibold,
        Color::withOpacity(MapPalette::vpcLabel, 0.85 * a), toQString(node.resource.name),
        {rect.left() + 16, rect.top() + 14}, Anchor::topLeading);
    if (hasCidr) {
        Frame::drawText(context, frame.mono9_5, Color::withOpacity(MapPalette::vpcLabel, 0.55 * a),
            toQString(cidr->second), {rect.left() + 16, rect.top() + 29}, Anchor::topLeading);
    }
}

void MapCanvasRenderer::drawGroupContainer(
    QPainter &context, const Frame &frame, const LayoutGroup &group) const
{
    const QRectF &rect = group.rect;
    const QString title = toQString(rawValue(group.serviceType)).toUpper();
    const QString count = QString::number(group.count);
    if (!frame.isVisible(rect.adjusted(-2, -2, 2, 2))) {
        const double titleWidth = frame.mono10Semibold.width(title);
        const double countWidth = frame.mono10.width(count);
        const QRectF textExtent(
            std::min(rect.left(), rect.left() + rect.width() - 16 - countWidth - 4), rect.top(),
            std::max(rect.width(), 16 + titleWidth + 4), 40);
        if (!frame.isVisible(textExtent))
            return;
    }
    const double a = emphasis(group.serviceType);
    const QColor c = MapPalette::colorForCategory(group.serviceType);
    fillAndStroke(context, frame.roundedRect(rect, 12), Color::withOpacity(c, 0.03 * a),
        frame.pen(Color::withOpacity(c, 0.28 * a), 1.2, Qt::FlatCap, true));
    Frame::drawText(context, frame.mono10Semibold, Color::withOpacity(c, 0.9 * a), title,
        {rect.left() + 16, rect.top() + 12}, Anchor::topLeading);
    Frame::drawText(context, frame.mono10, Color::withOpacity(MapPalette::fgDimmer, a), count,
        {rect.left() + rect.width() - 16, rect.top() + 12}, Anchor::topTrailing);
}

void MapCanvasRenderer::drawSubnetContainer(
    QPainter &context, const Frame &frame, const LayoutNode &node) const
{
    const QRectF &rect = node.rect;
    if (!frame.isVisible(withTextMargins(rect)))
        return;
    const double a = emphasis(AWSServiceType::subnet);
    const bool isPublic = ResourceProperties::isPublicSubnet(node.resource);
    const QColor &c = isPublic ? MapPalette::publicLabel : MapPalette::privateLabel;
    fillAndStroke(context, frame.roundedRect(rect, 10), Color::withOpacity(c, 0.05 * a),
        frame.pen(Color::withOpacity(c, 0.35 * a), 1.4, Qt::FlatCap, false));
    Frame::drawText(context, frame.mono9_5Semibold, Color::withOpacity(c, 0.95 * a),
        isPublic ? QStringLiteral("PUBLIC") : QStringLiteral("PRIVATE"),
        {rect.left() + 12, rect.top() + 10}, Anchor::topLeading);
    Frame::drawText(context, frame.mono9, Color::withOpacity(MapPalette::fgDimmer, a),
        toQString(truncatedName(node.resource.name, rect.width(), 24)),
        {rect.left() + 12, rect.top() + 24}, Anchor::topLeading);
    if (const auto zone = node.resource.properties.find(ResourceProperties::availabilityZone);
        zone != node.resource.properties.end()) {
        Frame::drawText(context, frame.mono9_5Medium, Color::withOpacity(c, 0.6 * a),
            toQString(UnicodeText::graphemeSuffix(zone->second, 2)),
            {rect.left() + rect.width() - 12, rect.top() + 10}, Anchor::topTrailing);
    }
}

void MapCanvasRenderer::drawEdge(
    QPainter &context, const Frame &frame, const LayoutEdge &edge) const
{
    QColor color;
    double width = 0;
    bool dashed = false;
    switch (edge.relationship) {
    case EdgeRelationship::contains:
        // Containment shows as nesting. (A zero-width pen would draw a hairline in Qt.)
        return;
    case EdgeRelationship::routes:
        color = MapPalette::routes;
        width = 1.5;
        break;
    case EdgeRelationship::secures:
        color = MapPalette::secures;
        width = 1;
        dashed = true;
        break;
    case EdgeRelationship::balances:
        color = MapPalette::balances;
        width = 2;
        break;
    case EdgeRelationship::associates:
        color = MapPalette::associates;
        width = 1;
        break;
    }
    const QColor drawn = Color::withOpacity(color, 0.45);

    const QPointF from = edge.fromPoint;
    const QPointF to = edge.toPoint;
    const double midY = (from.y() + to.y()) / 2;
    QPainterPath curve(from);
    curve.cubicTo(QPointF(from.x(), midY), QPointF(to.x(), midY), to);
    context.strokePath(curve, frame.pen(drawn, width, Qt::RoundCap, dashed));

    // The arrowhead follows the straight line from source to target, not the curve's end.
    const double theta = std::atan2(to.y() - from.y(), to.x() - from.x());
    constexpr double side = 8;
    constexpr double spread = std::numbers::pi / 6;
    QPainterPath head(to);
    head.lineTo(to - side * QPointF(std::cos(theta - spread), std::sin(theta - spread)));
    head.lineTo(to - side * QPointF(std::cos(theta + spread), std::sin(theta + spread)));
    head.closeSubpath();
    head.setFillRule(Qt::WindingFill);
    context.fillPath(head, drawn);
}

void MapCanvasRenderer::drawResourceNodes(
    QPainter &context, const Frame &frame, const LayoutNode &node) const
{
    // The pre-order of LayoutNode::flattened(), walked without copying the subtree. Children
    // lie inside their parent's box (VPCs and subnets enclose what they hold), so a box whose
    // drawing would be off the drawn area has no child to draw either.
    if (!node.children.empty() && !frame.isVisible(withTextMargins(node.rect)))
        return;
    const AWSServiceType kind = node.resource.serviceType;
    if (kind != AWSServiceType::vpc && kind != AWSServiceType::subnet)
        drawResourceNode(context, frame, node);
    for (const LayoutNode &child : node.children)
        drawResourceNodes(context, frame, child);
}

void MapCanvasRenderer::drawResourceNode(
    QPainter &context, const Frame &frame, const LayoutNode &node) const
{
    const QRectF &rect = node.rect;
    if (!frame.isVisible(withTextMargins(rect)))
        return;
    const AWSResource &resource = node.resource;
    const double a = emphasis(resource.serviceType);
    const QColor c = MapPalette::colorForCategory(resource.serviceType);
    const bool selected = selectedResourceID && *selectedResourceID == resource.id;
    const QPainterPath shape = frame.roundedRect(rect, 9);

    if (selected) {
        // The glow is drawn in a layer of its own at the device's resolution, blurred, and
        // laid under the node. It keeps its opacity when the node's kind is faded.
        // The painter's combined transform ends in device pixels (a high-density screen's
        // scaling included), so the layer is made and blurred in device pixels.
        const QTransform toDevice = context.combinedTransform();
        const double scale = std::sqrt(std::abs(toDevice.determinant()));
        const double ratio = context.device()->devicePixelRatioF();
        const double reach = 2 + 3 * 3; // half the line, three standard deviations
        const QRect area
            = toDevice.mapRect(rect.adjusted(-reach, -reach, reach, reach)).toAlignedRect();
        if (!area.isEmpty() && area.width() < 8192 && area.height() < 8192) {
            QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            {
                QPainter glow(&layer);
                glow.setRenderHint(QPainter::Antialiasing, true);
                glow.setTransform(toDevice * QTransform::fromTranslate(-area.left(), -area.top()));
                glow.strokePath(
                    shape, strokePen(Color::withOpacity(c, 0.6), 4, Qt::FlatCap, false));
            }
            boxBlur(layer, 3 * scale);
            // Without a transform the painter works in device-independent pixels.
            layer.setDevicePixelRatio(ratio);
            context.save();
            context.resetTransform();
            context.drawImage(QPointF(area.topLeft()) / ratio, layer);
            context.restore();
        }
    }

    context.fillPath(shape,
        selected ? Color::withOpacity(c, 0.15 * a) : Color::withOpacity(MapPalette::nodeFill, a));
    context.strokePath(
        shape, frame.pen(Color::withOpacity(c, a), selected ? 2 : 1.4, Qt::FlatCap, false));
    const QString title = toQString(shortServiceName(resource.serviceType));
    Frame::drawText(context, selected ? frame.title11Bold : frame.title11Semibold,
        Color::withOpacity(c, a), title, {rect.center().x(), rect.top() + 12}, Anchor::center,
        frame.titleWidth(resource.serviceType, selected, title));
    const std::string &label = resource.name.empty() ? resource.id : resource.name;
    Frame::drawText(context, frame.mono9, Color::withOpacity(MapPalette::fgDimmer, a),
        toQString(truncatedName(label, rect.width(), 12)), {rect.center().x(), rect.top() + 28},
        Anchor::center);
}
