// The rendered map compared pixel by pixel with reference images, so that changes to how the
// renderer drives the painter (for speed) cannot change what the user sees. The references
// live in tests/Views/Map/reference/; after a deliberate change of the picture, run this test
// once with NIMBREL_WRITE_MAP_REFERENCES=1 to write them anew, and look at them.

#include "Views/Map/LayoutEngine.h"
#include "Views/Map/MapCanvasRenderer.h"
#include "Views/Map/MapViewport.h"

#include "support/TestEnvironment.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using Kind = AWSServiceType;

// A few hundred resources with every kind of box, edge and text the map draws: VPCs with and
// without a CIDR block, public and private subnets with and without a zone, gateways, long,
// empty and non-Latin names, groups of several categories (a subnet group among them) and
// edges of every relationship.
InfrastructureGraph pixelTestGraph()
{
    InfrastructureGraph graph;
    const auto add = [&](std::string id, Kind kind, std::string name,
                         std::optional<std::string> parent = std::nullopt,
                         std::map<std::string, std::string> properties = {}) {
        graph.resources.insert(AWSResource {
            std::move(id), kind, std::move(name), std::move(properties), std::move(parent), {}});
    };
    const auto edge = [&](const std::string &from, const std::string &to, EdgeRelationship r) {
        graph.edges.push_back({from, to, r});
    };
    for (int v = 0; v < 4; ++v) {
        const std::string vpc = "vpc-" + std::to_string(v);
        add(vpc, Kind::vpc, v == 2 ? "a-production-vpc-whose-name-runs-far-past-its-box" : vpc,
            std::nullopt,
            v == 3 ? std::map<std::string, std::string> {}
                   : std::map<std::string, std::string> {
                       {"cidrBlock", "10." + std::to_string(v) + ".0.0/16"}});
        add(vpc + "-igw", Kind::internetGateway, "igw", vpc);
        add(vpc + "-nat", Kind::natGateway, "", vpc);
        add(vpc + "-sg", Kind::securityGroup, "default", vpc);
        add(vpc + "-rtb", Kind::routeTable, "main-route-table", vpc);
        edge(vpc + "-rtb", vpc + "-igw", EdgeRelationship::routes);
        for (int s = 0; s < 2 + v; ++s) {
            const std::string subnet = vpc + "-subnet-" + std::to_string(s);
            std::map<std::string, std::string> properties {
                {"mapPublicIpOnLaunch", s % 2 == 0 ? "true" : "True"}};
            if (s != 1)
                properties["availabilityZone"] = s == 2 ? "b" : "eu-central-1" + std::to_string(s);
            add(subnet, Kind::subnet,
                s == 3 ? "a-subnet-name-much-longer-than-thirty-one-characters" : "subnet", vpc,
                properties);
            for (int i = 0; i < 3 + (v + s) % 4; ++i) {
                const std::string id = subnet + "-i" + std::to_string(i);
                add(id, i == 2 ? Kind::lambda : Kind::ec2,
                    i == 1       ? "production-database-01"
                        : i == 3 ? "сервер-базы-данных"
                                 : "web",
                    subnet);
                edge(id, vpc + "-sg", EdgeRelationship::secures);
                edge(subnet, id, EdgeRelationship::contains);
            }
        }
        edge(vpc + "-subnet-0-i0", vpc + "-subnet-1-i0", EdgeRelationship::balances);
    }
    const Kind globalKinds[] = {Kind::s3, Kind::iamRole, Kind::sqs, Kind::dynamoDB, Kind::kinesis,
        Kind::cloudFront, Kind::subnet, Kind::sns};
    for (int g = 0; g < 120; ++g) {
        const Kind kind = globalKinds[(g * g + g / 3) % std::size(globalKinds)];
        const std::string id = "global-" + std::to_string(g);
        add(id, kind,
            g % 11 == 0 ? "" : std::string(rawValue(kind)) + "-résumé-" + std::to_string(g));
        if (g > 0 && g % 5 == 0)
            edge(id, "global-" + std::to_string(g - 3), EdgeRelationship::associates);
    }
    edge("global-1", "vpc-0-subnet-0-i1", EdgeRelationship::associates);
    edge("global-2", "global-2", EdgeRelationship::associates);
    return graph;
}

struct View
{
    const char *name;
    bool fitted;
    std::optional<Kind> highlight;
    std::optional<std::string> selected;
};

QImage render(const LayoutEngine::Result &layout, const View &view)
{
    const QSize canvas(900, 600);
    const QRectF bounds = layout.contentBounds().value_or(QRectF());
    MapViewport viewport;
    viewport.contentBounds = bounds;
    viewport.canvasSizeChanged(QSizeF(canvas));
    if (!view.fitted) {
        viewport.zoom(1);
        viewport.setOffset(QSizeF(canvas.width() / 2.0 - bounds.center().x(),
            canvas.height() / 2.0 - bounds.center().y()));
    }
    MapCanvasRenderer renderer = MapCanvasRenderer::forLayout(layout);
    renderer.highlightedServiceType = view.highlight;
    renderer.selectedResourceID = view.selected;

    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(8, 10, 18));
    QPainter painter(&image);
    painter.translate(viewport.offset().width(), viewport.offset().height());
    painter.scale(viewport.scale(), viewport.scale());
    renderer.render(painter, QSizeF(canvas));
    painter.end();
    return image;
}

// The faces the references were drawn with; other faces draw other glyphs.
bool hasReferenceFonts()
{
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family()
        == QStringLiteral("DejaVu Sans")
        && QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family()
        == QStringLiteral("Noto Sans Mono");
}

TEST(MapCanvasRendererPixels, FramesMatchTheReferenceImages)
{
    NIMBREL_REQUIRE_OR_SKIP(hasReferenceFonts(),
        "the reference images were drawn with DejaVu Sans and Noto Sans Mono as system fonts");
    const std::filesystem::path dir
        = std::filesystem::path(NIMBREL_SOURCE_DIR) / "tests/Views/Map/reference";
    const bool write = std::getenv("NIMBREL_WRITE_MAP_REFERENCES") != nullptr;
    const LayoutEngine::Result layout = LayoutEngine().layout(pixelTestGraph());

    const View views[] = {
        {"fitted", true, std::nullopt, "vpc-1-subnet-0-i1"},
        {"fitted-highlight", true, Kind::ec2, "global-4"},
        {"scale1", false, std::nullopt, "vpc-0-subnet-0-i1"},
        {"scale1-highlight", false, Kind::subnet, "vpc-0-subnet-1-i2"},
    };
    for (const View &view : views) {
        SCOPED_TRACE(view.name);
        const QImage actual = render(layout, view);
        const QString path = QString::fromStdString((dir / view.name).string() + ".png");
        if (write) {
            std::filesystem::create_directories(dir);
            ASSERT_TRUE(actual.save(path));
            continue;
        }
        const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(expected.isNull()) << "no reference image " << path.toStdString();
        ASSERT_EQ(expected.size(), actual.size());

        // Identical pixels are expected; the tolerance only absorbs rounding in Qt's
        // anti-aliasing should a drawing call be split or joined differently.
        long differing = 0;
        int largest = 0;
        for (int y = 0; y < actual.height(); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(actual.constScanLine(y));
            const auto *e = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
            for (int x = 0; x < actual.width(); ++x) {
                const int d = std::max({std::abs(qRed(a[x]) - qRed(e[x])),
                    std::abs(qGreen(a[x]) - qGreen(e[x])), std::abs(qBlue(a[x]) - qBlue(e[x])),
                    std::abs(qAlpha(a[x]) - qAlpha(e[x]))});
                if (d > 0)
                    ++differing;
                largest = std::max(largest, d);
            }
        }
        if (largest > 1) {
            const QString saved = QStringLiteral(NIMBREL_BINARY_DIR "/map-%1-actual.png")
                                      .arg(QString::fromLatin1(view.name));
            actual.save(saved);
            ADD_FAILURE() << differing << " pixels differ, by up to " << largest
                          << "; this frame is in " << saved.toStdString();
        }
        EXPECT_LE(differing, actual.width() * actual.height() / 1000);
    }
}

} // namespace
