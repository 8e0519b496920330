/*
 * Drives a frame cache through sequences of update calls and compares its image, pixel by pixel,
 * with one drawn from scratch. The last argument of update separates a preview, for which the old
 * frame may be moved or scaled, from a settled update, which must equal the fresh drawing. Results
 * depend on the earlier calls to the same cache, so the order of updates within a test matters.
 */
#include "Views/Map/MapFrameCache.h"

#include "DesignSystem/Color.h"
#include "Views/Map/MapCanvasRenderer.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Result = MapFrameCache::Result;
using Transform = MapFrameCache::Transform;

// The checks are EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
// If parsing fails, the test is already marked as failed and an empty graph is laid out instead.
LayoutEngine::Result fixtureLayout()
{
    QFile file(QStringLiteral(NIMBREL_SOURCE_DIR "/tests/Tools/fixtures/small-account.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const auto graph = InfrastructureGraph::fromJSON(file.readAll().toStdString());
    EXPECT_TRUE(graph);
    return LayoutEngine().layout(graph.value_or(InfrastructureGraph {}));
}

QImage freshFrame(const MapFrameCache::Scene &scene, Transform transform, QSize size, qreal ratio)
{
    // The image holds size times ratio physical pixels, so 640 by 420 at ratio 2 gives 1280 by
    // 840. RGB32 stores one 32-bit value per pixel, which differingPixels relies on when it casts
    // scan lines to QRgb.
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    MapFrameCache::draw(image, scene, transform);
    return image;
}

// Pixels that differ, for a readable failure.
int differingPixels(const QImage &a, const QImage &b)
{
    // A negative count cannot pass a check for 0 differences, and returning early keeps the loops
    // from reading past the end of b.
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            count += pa[x] != pb[x];
    }
    return count;
}

class MapFrameCacheTest : public testing::TestWithParam<std::tuple<double, qreal>>
{
protected:
    // The scene keeps a pointer to this member, so the layout has to stay in place for as long as
    // the scene is used.
    LayoutEngine::Result layout = fixtureLayout();
    // A selected node (its glow) and a highlight, so that every kind of drawing is involved.
    MapFrameCache::Scene scene {&layout, 1, AWSServiceType::ec2, "i-web-2"};
    QSize size {640, 420};
};

TEST_P(MapFrameCacheTest, PansArePreviewedByMovingTheFrameAndSettleToAFreshOne)
{
    const auto [scale, ratio] = GetParam();
    MapFrameCache cache;
    Transform transform {scale, QSizeF(-37.25, 18.5)};
    ASSERT_EQ(cache.update(scene, transform, size, ratio, true), Result::drawn);
    EXPECT_TRUE(cache.isExact());

    // Whole-point steps are whole device pixels at both tested ratios, so the existing frame can
    // be moved. They add up to (85, -54), which takes the offset from (-37.25, 18.5) to (47.75,
    // -35.5).
    const std::vector<QSizeF> steps {{7, -3}, {-40, 25}, {0, 13}, {120, 0}, {-3, -90}, {1, 1}};
    for (const QSizeF step : steps) {
        transform.offset += step;
        ASSERT_EQ(cache.update(scene, transform, size, ratio, true), Result::moved);
    }
    EXPECT_FALSE(cache.isExact());
    // A moved frame is the picture save for a few pixels of dashes and curves at the seams.
    const QImage fresh = freshFrame(scene, transform, size, ratio);
    // The limit is two percent of the pixels: at ratio 1 that is 5376 of 268800.
    const int total = fresh.width() * fresh.height();
    EXPECT_LT(differingPixels(cache.frame(), fresh), total / 50);

    EXPECT_EQ(cache.update(scene, transform, size, ratio, false), Result::drawn) << "settling";
    EXPECT_TRUE(cache.isExact());
    EXPECT_EQ(differingPixels(cache.frame(), fresh), 0);
    // With an exact frame and unchanged inputs there is nothing left to draw.
    EXPECT_EQ(cache.update(scene, transform, size, ratio, false), Result::reused);
}

TEST_P(MapFrameCacheTest, ZoomsArePreviewedByScalingTheLastExactFrame)
{
    const auto [scale, ratio] = GetParam();
    MapFrameCache cache;
    cache.update(scene, {scale, QSizeF(10, 10)}, size, ratio, false);

    const Transform zoomed {scale * 1.3, QSizeF(-40, -20)};
    ASSERT_EQ(cache.update(scene, zoomed, size, ratio, true), Result::scaled);
    const QImage fresh = freshFrame(scene, zoomed, size, ratio);
    // A difference shows that the preview really was made from the old frame and not quietly
    // redrawn.
    EXPECT_GT(differingPixels(cache.frame(), fresh), 0);
    ASSERT_EQ(cache.update(scene, zoomed, size, ratio, false), Result::drawn);
    EXPECT_EQ(differingPixels(cache.frame(), fresh), 0);

    // A pan by half a device pixel cannot move the frame: it is scaled (here by 1).
    const Transform nudged {zoomed.scale, zoomed.offset + QSizeF(0.5 / ratio, 0)};
    // At ratio 2 the nudge is 0.25 points, which is still half a device pixel.
    EXPECT_EQ(cache.update(scene, nudged, size, ratio, true), Result::scaled);
    EXPECT_EQ(cache.update(scene, nudged, size, ratio, false), Result::drawn);
    EXPECT_EQ(differingPixels(cache.frame(), freshFrame(scene, nudged, size, ratio)), 0);
}

// A fresh frame is drawn in strips on several threads; together they must be exactly the
// frame one painter draws over the whole image, seams included.
TEST_P(MapFrameCacheTest, AFreshFrameIsTheDrawingOfTheWholeCanvasInOnePass)
{
    const auto [scale, ratio] = GetParam();
    const Transform transform {scale, QSizeF(-37.25, 18.5)};
    QImage single((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    single.setDevicePixelRatio(ratio);
    {
        QPainter painter(&single);
        // The background is filled before the transform is applied, so it covers the whole canvas.
        // Translating before scaling then maps a map point p to p * scale + offset.
        painter.fillRect(QRectF(QPointF(), single.deviceIndependentSize()), Color::dsBg);
        painter.translate(transform.offset.width(), transform.offset.height());
        painter.scale(scale, scale);
        MapCanvasRenderer renderer = MapCanvasRenderer::forLayout(layout);
        renderer.highlightedServiceType = scene.highlighted;
        renderer.selectedResourceID = scene.selected;
        renderer.render(painter, single.deviceIndependentSize());
    }
    EXPECT_EQ(differingPixels(freshFrame(scene, transform, size, ratio), single), 0);
}

// Two scales and two pixel ratios give four runs of each parameterised test.
INSTANTIATE_TEST_SUITE_P(MapFrameCache, MapFrameCacheTest,
    testing::Combine(testing::Values(1.0, 0.4137), testing::Values(1.0, 2.0)));

TEST(MapFrameCache, ADifferentSceneOrCanvasIsDrawnAfresh)
{
    LayoutEngine::Result layout = fixtureLayout();
    MapFrameCache::Scene scene {&layout, 1, std::nullopt, std::nullopt};
    MapFrameCache cache;
    const Transform transform {0.8, QSizeF(5, 5)};
    const QSize size(300, 200);
    cache.update(scene, transform, size, 1, true);

    const auto changed = [&](MapFrameCache::Scene other, QSize otherSize = {300, 200}) {
        return cache.update(other, transform, otherSize, 1, true);
    };
    // The transform stays the same and each call differs from the one before in a single input, so
    // that input alone must force the redraw even though previews are allowed.
    EXPECT_EQ(changed({&layout, 1, std::nullopt, "i-web-2"}), Result::drawn) << "selection";
    EXPECT_EQ(changed({&layout, 1, AWSServiceType::s3, "i-web-2"}), Result::drawn) << "highlight";
    EXPECT_EQ(changed({&layout, 2, AWSServiceType::s3, "i-web-2"}), Result::drawn) << "relayout";
    EXPECT_EQ(changed({&layout, 2, AWSServiceType::s3, "i-web-2"}, {301, 200}), Result::drawn);
    EXPECT_EQ(
        cache.update({&layout, 2, AWSServiceType::s3, "i-web-2"}, transform, {301, 200}, 2, true),
        Result::drawn)
        << "pixel ratio";
    EXPECT_EQ(cache.frame().size(), QSize(602, 400));
}

} // namespace
