#include "Views/Map/MapCanvasRenderer.h"

#include "Views/Map/LayoutEngine.h"
#include "Views/Map/RecordingPaintDevice.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using nimbrel::test::PaintOp;
using nimbrel::test::RecordingPaintDevice;
using Kind = AWSServiceType;

AWSResource resource(
    std::string id, Kind kind, std::string name, std::map<std::string, std::string> properties = {})
{
    return AWSResource {std::move(id), kind, std::move(name), std::move(properties), {}, {}};
}

LayoutNode node(AWSResource r, QRectF rect, std::vector<LayoutNode> children = {})
{
    std::string id = r.id;
    return LayoutNode {std::move(id), std::move(r), rect, std::move(children)};
}

struct Scene
{
    std::vector<LayoutNode> nodes;
    std::vector<LayoutEdge> edges;
    std::vector<LayoutGroup> groups;
    std::optional<AWSServiceType> highlight;
    std::optional<std::string> selected;

    MapCanvasRenderer renderer() const
    {
        MapCanvasRenderer r;
        r.nodes = nodes;
        r.edges = edges;
        r.groups = groups;
        r.highlightedServiceType = highlight;
        r.selectedResourceID = selected;
        return r;
    }

    // Recorded at scale 1 without offset unless told otherwise, so that painter and map
    // coordinates agree.
    std::vector<PaintOp> record(QSize size = {1200, 800}, QTransform transform = {}) const
    {
        RecordingPaintDevice device(size);
        {
            QPainter painter(&device);
            painter.setTransform(transform);
            renderer().render(painter, QSizeF(size));
        }
        return device.ops();
    }
};

// A VPC holding a public subnet with one instance, a bucket group, and an edge between them.
Scene sampleScene()
{
    Scene scene;
    scene.nodes.push_back(node(resource("vpc-1", Kind::vpc, "prod", {{"cidrBlock", "10.0.0.0/16"}}),
        {60, 60, 400, 300},
        {node(resource("nat-1", Kind::natGateway, "nat"), {100, 116, 48, 48}),
            node(resource("s-1", Kind::subnet, "pub-a",
                     {{"mapPublicIpOnLaunch", "true"}, {"availabilityZone", "us-east-1a"}}),
                {100, 192, 180, 102},
                {node(resource("i-1", Kind::ec2, "web-1"), {116, 230, 100, 44})})}));
    scene.nodes.push_back(node(resource("b-1", Kind::s3, ""), {76, 454, 100, 44}));
    scene.groups.push_back(LayoutGroup {Kind::s3, 1, {60, 420, 150, 94}});
    scene.edges.push_back(LayoutEdge {
        "i-1-b-1-associates", {166, 252}, {126, 476}, EdgeRelationship::associates, "i-1", "b-1"});
    return scene;
}

std::vector<const PaintOp *> textOps(const std::vector<PaintOp> &ops)
{
    std::vector<const PaintOp *> found;
    for (const PaintOp &op : ops) {
        if (op.kind == PaintOp::Kind::text)
            found.push_back(&op);
    }
    return found;
}

const PaintOp *textOp(const std::vector<PaintOp> &ops, const std::string &text)
{
    for (const PaintOp &op : ops) {
        if (op.kind == PaintOp::Kind::text && op.text.toStdString() == text)
            return &op;
    }
    return nullptr;
}

// The first fill whose bounds are the rectangle (rounded boxes keep their bounds).
std::optional<std::size_t> fillOf(const std::vector<PaintOp> &ops, const QRectF &rect)
{
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const QRectF b = ops[i].deviceBounds;
        if (ops[i].isFill() && std::abs(b.x() - rect.x()) < 1e-6
            && std::abs(b.y() - rect.y()) < 1e-6 && std::abs(b.width() - rect.width()) < 1e-6
            && std::abs(b.height() - rect.height()) < 1e-6)
            return i;
    }
    return std::nullopt;
}

// Whether the font is the system's fixed-pitch face (the monospaced design) or its general one.
bool isMonospaced(const QFont &font)
{
    const QString fixed = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    const QString general
        = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    EXPECT_NE(fixed, general);
    return QFontInfo(font).family() == fixed;
}

// The size a text is drawn at: the font Qt loaded (at whole pixels), scaled by whatever the
// painter's transform adds to the scale-1 recording.
double drawnSize(const PaintOp &op)
{
    return QFontInfo(op.font).pixelSize() * op.transform.m11();
}

// Where a text's baseline starts on the (scale-1) map.
QPointF mapOrigin(const PaintOp &op)
{
    return op.transform.map(op.origin);
}

// Qt keeps text positions in fixed point, 1/64 of a unit.
constexpr double textPrecision = 1.0 / 64;

void expectColor(const QColor &actual, QRgb rgb, double alpha, const char *what)
{
    EXPECT_EQ(actual.rgb() & 0xffffff, rgb & 0xffffff) << what;
    EXPECT_NEAR(actual.alphaF(), alpha, 0.002) << what;
}

// The device area an operation can touch: its bounds grown by half its line, texts by their
// ink, images by their target.
QRectF reach(const PaintOp &op)
{
    switch (op.kind) {
    case PaintOp::Kind::path: {
        const double half = op.pen.style() == Qt::NoPen ? 0 : op.pen.widthF() * op.transform.m11();
        return op.deviceBounds.adjusted(-half - 1, -half - 1, half + 1, half + 1);
    }
    case PaintOp::Kind::text: {
        const QRectF ink = QFontMetricsF(op.font).boundingRect(op.text).translated(op.origin);
        return op.transform.mapRect(ink).adjusted(-1, -1, 1, 1);
    }
    case PaintOp::Kind::image:
        return op.target;
    }
    return {};
}

bool sameOp(const PaintOp &a, const PaintOp &b, QPointF shift)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case PaintOp::Kind::path:
        return a.path == b.path && a.pen == b.pen && a.brush == b.brush;
    case PaintOp::Kind::text: {
        // Texts at a fractional size carry a scale of their own in the transform.
        const QPointF at = a.transform.map(a.origin) - shift;
        const QPointF bt = b.transform.map(b.origin);
        return a.text == b.text && std::abs(at.x() - bt.x()) < 1e-6
            && std::abs(at.y() - bt.y()) < 1e-6 && a.transform.m11() == b.transform.m11()
            && a.font == b.font && a.pen == b.pen;
    }
    case PaintOp::Kind::image:
        return a.target.translated(-shift) == b.target && a.image == b.image;
    }
    return false;
}

// What a window onto the map draws is what the whole map draws there: the same operations in
// the same order, leaving out only operations that cannot touch the window.
void expectSamePicture(
    const std::vector<PaintOp> &whole, const std::vector<PaintOp> &part, const QRect &window)
{
    std::size_t next = 0;
    for (const PaintOp &op : whole) {
        if (next < part.size() && sameOp(op, part[next], window.topLeft())) {
            ++next;
            continue;
        }
        EXPECT_FALSE(reach(op).intersects(window))
            << "skipped an operation that reaches into the window at " << window.x() << ","
            << window.y() << (op.kind == PaintOp::Kind::text ? ": " + op.text.toStdString() : "");
    }
    EXPECT_EQ(next, part.size()) << "drew something the whole map does not, window at "
                                 << window.x() << "," << window.y();
}

TEST(MapCanvasRenderer, EmptyLayoutDrawsNothing)
{
    EXPECT_TRUE(Scene {}.record().empty());
}

TEST(MapCanvasRenderer, DevicesWithoutAreaGetEverything)
{
    // A picture being recorded has no area yet: nothing may count as off-screen.
    QPicture picture;
    {
        QPainter painter(&picture);
        painter.translate(-5000, -5000);
        sampleScene().renderer().render(painter, QSizeF(1200, 800));
    }
    EXPECT_TRUE(picture.boundingRect().contains(QRect(-4940, -4940, 400, 450)));
}

TEST(MapCanvasRenderer, DrawOrder)
{
    const auto ops = sampleScene().record();
    const auto vpc = fillOf(ops, {60, 60, 400, 300});
    const auto group = fillOf(ops, {60, 420, 150, 94});
    const auto subnet = fillOf(ops, {100, 192, 180, 102});
    const auto gateway = fillOf(ops, {100, 116, 48, 48});
    const auto instance = fillOf(ops, {116, 230, 100, 44});
    const auto bucket = fillOf(ops, {76, 454, 100, 44});
    ASSERT_TRUE(vpc && group && subnet && gateway && instance && bucket);
    std::optional<std::size_t> edge;
    for (std::size_t i = 0; i < ops.size() && !edge; ++i) {
        if (ops[i].isStroke() && ops[i].pen.capStyle() == Qt::RoundCap)
            edge = i;
    }
    ASSERT_TRUE(edge);
    EXPECT_LT(*vpc, *group);
    EXPECT_LT(*group, *subnet);
    EXPECT_LT(*subnet, *edge);
    // Nodes after edges, in pre-order: the VPC's gateway, the subnet's instance, the bucket.
    EXPECT_LT(*edge, *gateway);
    EXPECT_LT(*gateway, *instance);
    EXPECT_LT(*instance, *bucket);
    // The VPC and the subnet are boxes only: no node titles for them.
    EXPECT_EQ(textOp(ops, "VPC"), nullptr);
    EXPECT_EQ(textOp(ops, "Subnet"), nullptr);
    ASSERT_NE(textOp(ops, "NAT"), nullptr);
}

TEST(MapCanvasRenderer, TopLevelSubnetIsOnlyItsGroupBox)
{
    Scene scene;
    scene.nodes.push_back(node(resource("s-x", Kind::subnet, "orphan"), {76, 94, 100, 44}));
    scene.groups.push_back(LayoutGroup {Kind::subnet, 1, {60, 60, 150, 94}});
    const auto ops = scene.record();
    std::vector<std::string> texts;
    for (const PaintOp *op : textOps(ops))
        texts.push_back(op->text.toStdString());
    EXPECT_EQ(texts, (std::vector<std::string> {"SUBNET", "1"}));
    EXPECT_FALSE(fillOf(ops, {76, 94, 100, 44}));
}

TEST(MapCanvasRenderer, ContainerStyles)
{
    Scene scene = sampleScene();
    scene.groups[0] = LayoutGroup {Kind::securityGroup, 12, {60, 420, 150, 94}};
    const auto ops = scene.record();

    const PaintOp &vpcFill = ops[*fillOf(ops, {60, 60, 400, 300})];
    expectColor(vpcFill.fillColor(), 0x8FE8FF, 0.03, "VPC fill");
    const PaintOp &vpcStroke = ops[*fillOf(ops, {60, 60, 400, 300}) + 1];
    expectColor(vpcStroke.strokeColor(), 0x8FE8FF, 0.3, "VPC stroke");
    EXPECT_DOUBLE_EQ(vpcStroke.pen.widthF(), 1.4);
    EXPECT_EQ(vpcStroke.pen.capStyle(), Qt::FlatCap);
    // Qt counts dashes in line widths: 4 points on and off.
    ASSERT_EQ(vpcStroke.pen.dashPattern().size(), 2);
    EXPECT_NEAR(vpcStroke.pen.dashPattern()[0] * 1.4, 4, 1e-9);
    EXPECT_NEAR(vpcStroke.pen.dashPattern()[1] * 1.4, 4, 1e-9);

    const PaintOp &groupStroke = ops[*fillOf(ops, {60, 420, 150, 94}) + 1];
    expectColor(groupStroke.strokeColor(), 0x8FE8FF, 0.28, "group stroke");
    EXPECT_NEAR(groupStroke.pen.dashPattern()[0] * 1.2, 4, 1e-9);
    const PaintOp &subnetStroke = ops[*fillOf(ops, {100, 192, 180, 102}) + 1];
    expectColor(subnetStroke.strokeColor(), 0x7CE3B4, 0.35, "public subnet stroke");
    EXPECT_EQ(subnetStroke.pen.style(), Qt::SolidLine);

    const struct
    {
        std::string text;
        QPointF anchor; // top-left, or top-right for trailing texts
        bool trailing;
        double size;
        int weight;
        bool fixedPitch;
        QRgb rgb;
        double alpha;
    } texts[] = {
        {"prod", {76, 74}, false, 11, QFont::DemiBold, true, 0x8FE8FF, 0.85},
        {"10.0.0.0/16", {76, 89}, false, 9.5, QFont::Normal, true, 0x8FE8FF, 0.55},
        {"SECURITY GROUP", {76, 432}, false, 10, QFont::DemiBold, true, 0x8FE8FF, 0.9},
        {"12", {194, 432}, true, 10, QFont::Normal, true, 0x6E6E7C, 1},
        {"PUBLIC", {112, 202}, false, 9.5, QFont::DemiBold, true, 0x7CE3B4, 0.95},
        {"pub-a", {112, 216}, false, 9, QFont::Normal, true, 0x6E6E7C, 1},
        {"1a", {268, 202}, true, 9.5, QFont::Medium, true, 0x7CE3B4, 0.6},
    };
    for (const auto &t : texts) {
        const PaintOp *op = textOp(ops, t.text);
        ASSERT_NE(op, nullptr) << t.text;
        const QFontMetricsF metrics(op->font);
        const double scale = op->transform.m11();
        const double left = t.trailing ? t.anchor.x() - metrics.horizontalAdvance(op->text) * scale
                                       : t.anchor.x();
        EXPECT_NEAR(mapOrigin(*op).x(), left, textPrecision) << t.text;
        EXPECT_NEAR(mapOrigin(*op).y(), t.anchor.y() + metrics.ascent() * scale, textPrecision)
            << t.text;
        EXPECT_NEAR(drawnSize(*op), t.size, 1e-6) << t.text;
        EXPECT_EQ(static_cast<int>(op->font.weight()), t.weight) << t.text;
        EXPECT_EQ(isMonospaced(op->font), t.fixedPitch) << t.text;
        expectColor(op->strokeColor(), t.rgb, t.alpha, t.text.c_str());
    }
}

TEST(MapCanvasRenderer, SubnetAndVpcTextVariants)
{
    const struct
    {
        std::map<std::string, std::string> properties;
        std::string label;
        std::optional<std::string> zone;
    } cases[] = {
        {{{"mapPublicIpOnLaunch", "True"}}, "PRIVATE", std::nullopt},
        {{{"mapPublicIpOnLaunch", "1"}, {"availabilityZone", "b"}}, "PRIVATE", "b"},
        {{{"mapPublicIpOnLaunch", "true"}, {"availabilityZone", "eu-central-1b"}}, "PUBLIC", "1b"},
        {{{"availabilityZone", "zone-\u00e91\u0301"}}, "PRIVATE", "\u00e91\u0301"},
    };
    for (const auto &c : cases) {
        Scene scene;
        scene.nodes.push_back(node(resource("vpc-1", Kind::vpc, "v"), {0, 0, 400, 300},
            {node(resource("s-1", Kind::subnet, "s", c.properties), {40, 56, 196, 90})}));
        const auto ops = scene.record();
        EXPECT_NE(textOp(ops, c.label), nullptr) << c.label;
        std::vector<std::string> texts;
        for (const PaintOp *op : textOps(ops))
            texts.push_back(op->text.toStdString());
        // Without a CIDR block the VPC has one line; without a zone the subnet has two.
        std::vector<std::string> expected = {"v", c.label, "s"};
        if (c.zone)
            expected.push_back(*c.zone);
        EXPECT_EQ(texts, expected);
    }
}

TEST(MapCanvasRenderer, Emphasis)
{
    Scene scene = sampleScene();
    scene.highlight = Kind::subnet;
    const auto ops = scene.record();
    expectColor(ops[*fillOf(ops, {60, 60, 400, 300})].fillColor(), 0x8FE8FF, 0.03 * 0.3, "VPC");
    expectColor(ops[*fillOf(ops, {60, 420, 150, 94})].fillColor(), 0x6EE6C2, 0.03 * 0.3, "group");
    expectColor(ops[*fillOf(ops, {100, 192, 180, 102})].fillColor(), 0x7CE3B4, 0.05, "subnet");
    expectColor(textOp(ops, "PUBLIC")->strokeColor(), 0x7CE3B4, 0.95, "subnet label");
    const std::size_t instance = *fillOf(ops, {116, 230, 100, 44});
    expectColor(ops[instance].fillColor(), 0x0F1320, 0.3, "node fill");
    expectColor(ops[instance + 1].strokeColor(), 0xFFB86B, 0.3, "node stroke");
    expectColor(textOp(ops, "EC2")->strokeColor(), 0xFFB86B, 0.3, "node title");
    expectColor(textOp(ops, "web-1")->strokeColor(), 0x6E6E7C, 0.3, "node name");
    for (const PaintOp &op : ops) {
        if (op.isStroke() && op.pen.capStyle() == Qt::RoundCap)
            expectColor(op.strokeColor(), 0xFFFFFF, 0.35 * 0.45, "edges are never faded");
    }

    scene.highlight = Kind::ec2;
    const auto ec2 = scene.record();
    expectColor(
        ec2[*fillOf(ec2, {116, 230, 100, 44})].fillColor(), 0x0F1320, 1, "highlighted kind");
    expectColor(ec2[*fillOf(ec2, {100, 116, 48, 48})].fillColor(), 0x0F1320, 0.3, "other kind");
}

TEST(MapCanvasRenderer, ResourceNodes)
{
    const auto ops = sampleScene().record();
    const std::size_t at = *fillOf(ops, {116, 230, 100, 44});
    expectColor(ops[at].fillColor(), 0x0F1320, 1, "fill");
    EXPECT_DOUBLE_EQ(ops[at + 1].pen.widthF(), 1.4);
    const PaintOp *title = textOp(ops, "EC2");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font.weight(), QFont::DemiBold);
    EXPECT_FALSE(isMonospaced(title->font));
    // Centred at (midX, minY + 12).
    const QFontMetricsF metrics(title->font);
    EXPECT_NEAR(title->origin.x() + metrics.horizontalAdvance(title->text) / 2, 166, textPrecision);
    EXPECT_NEAR(title->origin.y() - metrics.ascent() + metrics.height() / 2, 242, textPrecision);
    // A resource without a name shows its id.
    EXPECT_NE(textOp(ops, "b-1"), nullptr);
    EXPECT_NE(textOp(ops, "S3"), nullptr);
}

TEST(MapCanvasRenderer, SelectionGlow)
{
    Scene scene = sampleScene();
    scene.selected = "i-1";
    scene.highlight = Kind::s3; // the selected kind is faded
    const auto ops = scene.record();
    const std::size_t fill = *fillOf(ops, {116, 230, 100, 44});
    ASSERT_GE(fill, 1u);
    const PaintOp &glow = ops[fill - 1];
    ASSERT_EQ(glow.kind, PaintOp::Kind::image);
    EXPECT_TRUE(glow.target.contains(QRectF(116, 230, 100, 44)));
    // The glow keeps its 0.6 opacity however faded the node: its brightest pixel.
    int alpha = 0;
    for (int y = 0; y < glow.image.height(); ++y) {
        for (int x = 0; x < glow.image.width(); ++x)
            alpha = std::max(alpha, qAlpha(glow.image.pixel(x, y)));
    }
    EXPECT_GT(alpha, 0.6 * 255 * 0.5);
    EXPECT_LE(alpha, 0.6 * 255 + 1);

    expectColor(ops[fill].fillColor(), 0xFFB86B, 0.15 * 0.3, "selected fill");
    EXPECT_DOUBLE_EQ(ops[fill + 1].pen.widthF(), 2);
    expectColor(ops[fill + 1].strokeColor(), 0xFFB86B, 0.3, "selected stroke");
    EXPECT_EQ(textOp(ops, "EC2")->font.weight(), QFont::Bold);

    for (const char *id : {"", "no-such-node"}) {
        scene.selected = id;
        for (const PaintOp &op : scene.record())
            EXPECT_NE(op.kind, PaintOp::Kind::image) << id;
    }
}

TEST(MapCanvasRenderer, GlowSurroundsTheNodeOnScreen)
{
    // The glow is drawn apart from the painter's own drawing; it must land around the node at
    // any zoom and on high-density screens too.
    Scene scene = sampleScene();
    scene.edges.clear();
    for (const double ratio : {1.0, 2.0}) {
        for (const double scale : {0.5, 1.0, 3.0}) {
            QImage image(
                (QSizeF(700, 600) * scale * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            const auto glowAt = [&](QPointF mapPoint) {
                image.fill(Qt::black);
                QPainter painter(&image);
                painter.scale(scale, scale);
                scene.renderer().render(painter, QSizeF(image.size()));
                painter.end();
                const QPoint pixel = (mapPoint * scale * ratio).toPoint();
                return qRed(image.pixel(pixel)) + qGreen(image.pixel(pixel));
            };
            // Just outside the instance's box (116, 230, 100, 44), left of it and below it.
            const QPointF outside[] = {{113, 252}, {166, 277}};
            scene.selected.reset();
            std::vector<int> plain;
            for (const QPointF point : outside)
                plain.push_back(glowAt(point));
            scene.selected = "i-1";
            for (std::size_t i = 0; i < std::size(outside); ++i)
                EXPECT_GT(glowAt(outside[i]), plain[i] + 20)
                    << "ratio " << ratio << " scale " << scale;
            // Far from the node there is no glow.
            scene.selected.reset();
            const int farPlain = glowAt({240, 252});
            scene.selected = "i-1";
            EXPECT_EQ(glowAt({240, 252}), farPlain);
        }
    }
}

TEST(MapCanvasRenderer, EdgeStyles)
{
    const struct
    {
        EdgeRelationship relationship;
        QRgb rgb;
        double alpha;
        double width;
        bool dashed;
    } cases[] = {
        {EdgeRelationship::routes, 0xB8FF6E, 0.45, 1.5, false},
        {EdgeRelationship::secures, 0xFF6E82, 0.45, 1, true},
        {EdgeRelationship::balances, 0xFF7A1A, 0.45, 2, false},
        {EdgeRelationship::associates, 0xFFFFFF, 0.35 * 0.45, 1, false},
    };
    for (const auto &c : cases) {
        Scene scene;
        scene.edges.push_back(LayoutEdge {"e", {100, 100}, {300, 200}, c.relationship, "a", "b"});
        const auto ops = scene.record();
        ASSERT_EQ(ops.size(), 2u);
        const PaintOp &line = ops[0];
        EXPECT_TRUE(line.isStroke() && !line.isFill());
        expectColor(line.strokeColor(), c.rgb, c.alpha, "line");
        EXPECT_DOUBLE_EQ(line.pen.widthF(), c.width);
        EXPECT_EQ(line.pen.capStyle(), Qt::RoundCap);
        EXPECT_EQ(line.pen.joinStyle(), Qt::MiterJoin);
        EXPECT_DOUBLE_EQ(line.pen.miterLimit(), 10);
        if (c.dashed) {
            ASSERT_EQ(line.pen.dashPattern().size(), 2);
            EXPECT_DOUBLE_EQ(line.pen.dashPattern()[0] * c.width, 4);
        } else {
            EXPECT_EQ(line.pen.style(), Qt::SolidLine);
        }
        // The curve leaves and enters vertically: control points share the middle height.
        ASSERT_EQ(line.path.elementCount(), 4);
        EXPECT_EQ(QPointF(line.path.elementAt(1)), QPointF(100, 150));
        EXPECT_EQ(QPointF(line.path.elementAt(2)), QPointF(300, 150));
        EXPECT_EQ(QPointF(line.path.elementAt(3)), QPointF(300, 200));
        EXPECT_TRUE(ops[1].isFill());
        expectColor(ops[1].fillColor(), c.rgb, c.alpha, "arrowhead");
    }

    Scene contains;
    contains.edges.push_back(
        LayoutEdge {"e", {0, 0}, {10, 10}, EdgeRelationship::contains, "a", "b"});
    EXPECT_TRUE(contains.record().empty());
}

TEST(MapCanvasRenderer, Arrowheads)
{
    const double c30 = 8 * std::cos(std::numbers::pi / 6);
    const struct
    {
        QPointF from;
        QPointF to;
        QPointF corner1;
        QPointF corner2;
    } cases[] = {
        // Along the straight line from source to target, whatever the curve does.
        {{0, 0}, {0, 100}, {-4, 100 - c30}, {4, 100 - c30}},
        // Coinciding ends: atan2(0, 0) = 0, pointing right.
        {{50, 50}, {50, 50}, {50 - c30, 54}, {50 - c30, 46}},
    };
    for (const auto &c : cases) {
        Scene scene;
        scene.edges.push_back(LayoutEdge {"e", c.from, c.to, EdgeRelationship::routes, "a", "b"});
        // (Qt draws nothing for a curve of zero length.)
        const auto ops = scene.record();
        ASSERT_FALSE(ops.empty());
        ASSERT_TRUE(ops.back().isFill());
        const QPainterPath &head = ops.back().path;
        ASSERT_GE(head.elementCount(), 3);
        const QPointF tip = head.elementAt(0);
        const QPointF p1 = head.elementAt(1);
        const QPointF p2 = head.elementAt(2);
        EXPECT_EQ(tip, c.to);
        EXPECT_NEAR(p1.x(), c.corner1.x(), 1e-9);
        EXPECT_NEAR(p1.y(), c.corner1.y(), 1e-9);
        EXPECT_NEAR(p2.x(), c.corner2.x(), 1e-9);
        EXPECT_NEAR(p2.y(), c.corner2.y(), 1e-9);
    }
}

TEST(MapCanvasRenderer, TruncationRule)
{
    const struct
    {
        const char *text;
        double width;
        double inset;
        const char *shown;
    } cases[] = {
        {"production-db-01", 100, 12, "production-db-01"},
        {"production-db-012", 100, 12, "production-db-012"},
        {"production-database-01", 100, 12, "production-datab\u2026"},
        {"abc", 30, 12, "abc"},
        {"abcd", 30, 12, "ab\u2026"},
        {"", 30, 12, ""},
        {"a-name-of-thirty-one-characters", 180, 24, "a-name-of-thirty-one-characters"},
        {"a-name-of-thirty-two-characters!", 180, 24, "a-name-of-thirty-two-character\u2026"},
        // User-perceived characters: a decomposed é, a flag and a family emoji count once.
        {"cafe\u0301-\U0001F1E9\U0001F1EA-\U0001F468\u200D\U0001F469\u200D\U0001F467-xxxxxx", 100,
            12,
            "cafe\u0301-\U0001F1E9\U0001F1EA-\U0001F468\u200D\U0001F469\u200D\U0001F467-xxxxxx"},
        {"\u00e9\u00e9\u00e9\u00e9", 30, 12, "\u00e9\u00e9\u2026"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MapCanvasRenderer::truncatedName(c.text, c.width, c.inset), c.shown) << c.text;
}

TEST(MapCanvasRenderer, DrawnNamesAreTruncated)
{
    Scene scene = sampleScene();
    scene.nodes[0].children[1].resource.name = "a-subnet-name-longer-than-31-chars";
    scene.nodes[0].children[1].children[0].resource.name = "production-database-01";
    const auto ops = scene.record();
    EXPECT_NE(textOp(ops, "production-datab\u2026"), nullptr);
    EXPECT_NE(textOp(ops, "a-subnet-name-longer-than-31-c\u2026"), nullptr);
}

QImage nodeNamed(const std::string &name)
{
    Scene scene;
    scene.nodes.push_back(node(resource("i-1", Kind::ec2, name), {10, 10, 100, 44}));
    QImage image(120, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    scene.renderer().render(painter, QSizeF(image.size()));
    return image;
}

// Names whose letters join or carry combining marks are shaped: each is drawn exactly as the
// same text written with its letters already composed or joined.
TEST(MapCanvasRenderer, NamesThatNeedShapingAreShaped)
{
    const struct
    {
        const char *name;
        const char *drawnAs;
    } cases[] = {
        {"cafe\u0301", "caf\u00e9"},
        {"y\u0301y\u0308", "\u00fd\u00ff"},
        // Arabic "salam" and the same word in its joined presentation forms.
        {"\u0633\u0644\u0627\u0645", "\ufeb3\ufefc\ufee1"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(nodeNamed(c.name) == nodeNamed(c.drawnAs)) << c.name;
}

TEST(MapCanvasRenderer, SkippingTheInvisiblePartLeavesThePictureUnchanged)
{
    // The real layout of a graph, drawn whole and drawn through a clip, which makes the
    // renderer skip what lies outside it: inside the clip the two pictures are the same.
    InfrastructureGraph graph;
    graph.resources.insert(
        resource("vpc-1", Kind::vpc, "a-vpc-with-a-very-long-name-reaching-out-of-its-box"));
    for (int s = 0; s < 6; ++s) {
        AWSResource subnet = resource("s-" + std::to_string(s), Kind::subnet, "subnet",
            {{"mapPublicIpOnLaunch", s % 2 ? "true" : "false"}});
        subnet.parentID = "vpc-1";
        graph.resources.insert(subnet);
        for (int i = 0; i < 5; ++i) {
            AWSResource instance
                = resource("i-" + std::to_string(s * 10 + i), Kind::ec2, "instance-with-long-name");
            instance.parentID = subnet.id;
            graph.resources.insert(instance);
            graph.edges.push_back(
                {instance.id, "b-" + std::to_string(i * 7), EdgeRelationship::associates});
        }
    }
    // An empty VPC is 340 wide: its name reaches far out of its box.
    graph.resources.insert(resource("vpc-2", Kind::vpc,
        "an-empty-vpc-whose-name-is-much-longer-than-the-box-that-"
        "holds-it-is-wide-so-that-it-reaches-out"));
    for (int b = 0; b < 40; ++b)
        graph.resources.insert(resource("b-" + std::to_string(b), Kind::s3, "bucket"));
    const auto layout = LayoutEngine().layout(graph);

    Scene scene;
    scene.nodes = layout.nodes;
    scene.edges = layout.edges;
    scene.groups = layout.groups;
    scene.selected = "i-31";
    for (const double scale : {1.0, 0.5, 2.0}) {
        const QTransform transform = QTransform::fromScale(scale, scale);
        const auto whole = scene.record(QSize(4000, 3000), transform);
        int windows = 0;
        for (int y = 0; y + 90 <= 1400 * scale; y += 170) {
            for (int x = 0; x + 120 <= 2000 * scale; x += 230) {
                const QRect window(x, y, 120, 90);
                const auto part
                    = scene.record(window.size(), transform * QTransform::fromTranslate(-x, -y));
                expectSamePicture(whole, part, window);
                ++windows;
            }
        }
        EXPECT_GT(windows, 10);
    }
}

} // namespace
