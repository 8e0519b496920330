/*
 * Pins down the arithmetic and state rules of the map viewport, and the conversion of Qt wheel
 * events into the form it accepts. Fitting, zooming and scrolling all end in one scale and one
 * offset, where a map point p is drawn at p * scale + offset. The userAdjusted flag links them:
 * zooming and accepted scrolls set it, a successful fit clears it, and while it is set a resize
 * leaves the view alone. Scroll events count only if they belong to the viewport's window and lie
 * in its canvas frame.
 */
#include "Views/Map/MapViewport.h"
#include "Views/Map/WheelEventAdapter.h"

#include <QSignalSpy>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

void expectNear(QSizeF actual, QSizeF expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

// The expected values add a margin of 40 around the content and keep 120 points of the canvas
// height free, 40 of them at the top. In the second case 2920 by 1420 grows to 3000 by 1500 and
// must fit in 1000 by 500, so the scale is 1/3. The margin's corner is at (20, 20), which gives
// the offset (-20/3, 40 - 20/3).
TEST(MapViewport, Fit)
{
    const struct
    {
        QRectF content;
        QSizeF canvas;
        double scale;
        QSizeF offset;
    } cases[] = {
        // min(680 / 580, 1200 / 1080) > 1: a fit never enlarges.
        {{60, 60, 1000, 500}, {1200, 800}, 1, {40, 70}},
        {{60, 60, 2920, 1420}, {1000, 620}, 1.0 / 3, {-20.0 / 3, 100.0 / 3}},
        // Canvases up to 220 high leave exactly 100 points of height; 221 leaves 101.
        {{0, 0, 20, 20}, {1000, 200}, 1, {490, 80}},
        {{0, 0, 20, 21}, {1000, 220}, 100.0 / 101,
            {(1000 - 10000.0 / 101) * 0.5 + 4000.0 / 101, 40 + 4000.0 / 101}},
        {{0, 0, 100, 21}, {1000, 221}, 1, {450, 80}},
        // Huge content ends at the minimum scale.
        {{0, 0, 1e6, 1e6}, {800, 600}, 0.1,
            {(800 - 0.1 * (1e6 + 80)) * 0.5 + 4, (480 - 0.1 * (1e6 + 80)) * 0.5 + 40 + 4}},
    };
    for (const auto &c : cases) {
        MapViewport viewport;
        viewport.contentBounds = c.content;
        // Setting the flag first stops the resize from fitting on its own, so the explicit fit
        // below is what gets tested.
        viewport.userAdjusted = true;
        viewport.canvasSizeChanged(c.canvas); // adjusted: no refit yet
        EXPECT_EQ(viewport.scale(), 1);
        viewport.fit();
        EXPECT_FALSE(viewport.userAdjusted);
        EXPECT_NEAR(viewport.scale(), c.scale, 1e-12) << c.canvas.height();
        expectNear(viewport.offset(), c.offset);
    }
}

TEST(MapViewport, FitWithoutContentOrCanvasChangesNothing)
{
    MapViewport viewport;
    // With no canvas size set yet, the zoom pivots on (0, 0) and the offset stays zero, which the
    // later checks expect.
    viewport.zoom(2); // scale 2, userAdjusted
    viewport.fit(); // no content bounds
    EXPECT_EQ(viewport.scale(), 2);
    EXPECT_TRUE(viewport.userAdjusted);

    viewport.contentBounds = QRectF(0, 0, 100, 100);
    for (const QSizeF canvas : {QSizeF(0, 600), QSizeF(800, 0)}) {
        // A fit that cannot be computed must leave the flag as it was. It is set before the resize
        // so that the resize does not try to fit either.
        viewport.userAdjusted = true;
        viewport.canvasSizeChanged(canvas);
        viewport.fit();
        EXPECT_EQ(viewport.scale(), 2);
        expectNear(viewport.offset(), {0, 0});
        EXPECT_TRUE(viewport.userAdjusted);
    }
}

// Zooming keeps the canvas centre fixed: the new offset is centre - newScale / oldScale * (centre
// - oldOffset). From scale 1 and offset 0, zooming to 2 on an 800 by 600 canvas gives 400 - 2 *
// 400 = -400 across and 300 - 2 * 300 = -300 down. Requests are clamped to the range 0.1 to 5, so
// 10 becomes 5 and 0.01 becomes 0.1.
TEST(MapViewport, Zoom)
{
    const struct
    {
        double to;
        double scale;
        QSizeF offset;
    } cases[] = {
        {2, 2, {-400, -300}},
        {10, 5, {400 - 5 * 400, 300 - 5 * 300}},
        {0.01, 0.1, {400 - 0.1 * 400, 300 - 0.1 * 300}},
    };
    for (const auto &c : cases) {
        MapViewport viewport;
        viewport.canvasSizeChanged({800, 600});
        viewport.zoom(c.to);
        EXPECT_EQ(viewport.scale(), c.scale);
        expectNear(viewport.offset(), c.offset);
        EXPECT_TRUE(viewport.userAdjusted);
    }

    // A pinch step starts from the recorded scale and offset, not from the current ones.
    MapViewport pinched;
    pinched.canvasSizeChanged({800, 600});
    pinched.zoom(3);
    pinched.setOffset({-1234, 567});
    // The ratio is 1.5 / 2 = 0.75, so the offset is 400 - 0.75 * (400 - 10) = 107.5 across and 300
    // - 0.75 * (300 - 20) = 90 down. The scale 3 and the offset set just before play no part.
    pinched.zoom(1.5, 2.0, QSizeF(10, 20));
    EXPECT_EQ(pinched.scale(), 1.5);
    expectNear(pinched.offset(), {107.5, 90});
}

TEST(MapViewport, MapPointInvertsTheDrawingTransform)
{
    MapViewport viewport;
    viewport.canvasSizeChanged({800, 600});
    viewport.zoom(2);
    // The zoom left the offset at (-400, -300). The centre maps to (400 + 400) / 2 = 400 across,
    // unchanged, while the canvas corner maps to (0 + 400) / 2 = 200.
    EXPECT_EQ(viewport.mapPoint({400, 300}), QPointF(400, 300));
    EXPECT_EQ(viewport.mapPoint({0, 0}), QPointF(200, 150));
}

TEST(MapViewport, ResizesRefitUntilTheUserAdjusts)
{
    MapViewport viewport;
    viewport.contentBounds = QRectF(60, 60, 2920, 1420);
    viewport.canvasSizeChanged({1000, 620});
    EXPECT_NEAR(viewport.scale(), 1.0 / 3, 1e-12);

    viewport.zoom(0.5);
    // A fit would give 2/3 here, so a scale of 0.5 shows that the user's zoom was kept. The new
    // canvas size is recorded all the same, because later zooms and fits need it.
    viewport.canvasSizeChanged({2000, 1240});
    EXPECT_EQ(viewport.scale(), 0.5);
    EXPECT_EQ(viewport.canvasSize(), QSizeF(2000, 1240));

    // The explicit fit hands control back to automatic fitting, so the next resize changes the
    // scale again.
    viewport.fit();
    viewport.canvasSizeChanged({1000, 620});
    EXPECT_NEAR(viewport.scale(), 1.0 / 3, 1e-12);
}

TEST(MapViewport, NotifiesOnlyRealChanges)
{
    MapViewport viewport;
    QSignalSpy scaleSpy(&viewport, &MapViewport::scaleChanged);
    QSignalSpy offsetSpy(&viewport, &MapViewport::offsetChanged);
    QSignalSpy sizeSpy(&viewport, &MapViewport::canvasSizeUpdated);

    viewport.canvasSizeChanged({800, 600});
    viewport.canvasSizeChanged({800, 600});
    EXPECT_EQ(sizeSpy.count(), 1);

    viewport.zoom(1); // same scale, same offset
    EXPECT_EQ(scaleSpy.count(), 0);
    EXPECT_EQ(offsetSpy.count(), 0);

    viewport.setOffset({0, 1e-13}); // below QSizeF's fuzzy equality, still a change
    EXPECT_EQ(offsetSpy.count(), 1);
    // Zooming about the centre changes the offset as well as the scale, so each signal fires once
    // more.
    viewport.zoom(2);
    EXPECT_EQ(scaleSpy.count(), 1);
    EXPECT_EQ(offsetSpy.count(), 2);
}

// A viewport that takes scroll events over the canvas frame (100, 50, 400, 300) of a window.
struct ScrollFixture
{
    QObject window;
    std::unique_ptr<MapViewport> viewport = std::make_unique<MapViewport>();

    ScrollFixture()
    {
        viewport->window = &window;
        viewport->canvasFrame = QRectF(100, 50, 400, 300);
        viewport->scrollEnabled = true;
        viewport->canvasSizeChanged({400, 300});
    }

    // The default location (200, 100) lies inside the canvas frame, so a test that wants the event
    // refused has to change something.
    ScrollWheelEvent event(double dx, double dy, bool precise, bool zoom = false) const
    {
        return ScrollWheelEvent {&window, {200, 100}, precise, zoom, dx, dy};
    }
};

TEST(MapViewport, ScrollPans)
{
    ScrollFixture trackpad;
    EXPECT_TRUE(trackpad.viewport->handleScroll(trackpad.event(3, -2, true)));
    expectNear(trackpad.viewport->offset(), {3, -2});
    EXPECT_TRUE(trackpad.viewport->userAdjusted);

    ScrollFixture wheel;
    // Precise deltas are used as points, while one step of a coarse wheel counts as 10 points.
    EXPECT_TRUE(wheel.viewport->handleScroll(wheel.event(0, 1, false)));
    expectNear(wheel.viewport->offset(), {0, 10});
    EXPECT_TRUE(wheel.viewport->userAdjusted);
}

// The zoom factor is exp(0.01 * points) after the same tenfold conversion of coarse steps, so a
// precise delta of 10 and a single wheel step both give exp(0.1), about 1.105. A purely horizontal
// scroll is still consumed and marks the view as adjusted, though its factor is 1.
TEST(MapViewport, ScrollWithTheModifierZooms)
{
    const struct
    {
        double dx;
        double dy;
        bool precise;
        double factor;
    } cases[] = {
        {0, 10, true, std::exp(0.1)}, {0, 1, false, std::exp(0.1)}, {0, -10, true, std::exp(-0.1)},
        {25, 0, true, 1}, // the horizontal delta is ignored
    };
    for (const auto &c : cases) {
        ScrollFixture f;
        EXPECT_TRUE(f.viewport->handleScroll(f.event(c.dx, c.dy, c.precise, true)));
        EXPECT_NEAR(f.viewport->scale(), c.factor, 1e-12);
        EXPECT_TRUE(f.viewport->userAdjusted);
    }
}

// Each case breaks one condition of an otherwise acceptable event. A refused event must leave both
// the offset and userAdjusted untouched, or a scroll meant for something else would switch off
// automatic fitting.
TEST(MapViewport, ScrollEventsPassedOn)
{
    QObject otherWindow;
    const struct
    {
        const char *what;
        // Plain function pointers cannot hold captures, so the foreign window is supplied through
        // eventWindow.
        void (*setUp)(ScrollFixture &);
        QPointF location;
        const QObject *eventWindow; // null: the fixture's own window
    } cases[] = {
        {"scrolling disabled", [](ScrollFixture &f) { f.viewport->scrollEnabled = false; },
            {200, 100}, nullptr},
        {"during a pinch", [](ScrollFixture &f) { f.viewport->isPinching = true; }, {200, 100},
            nullptr},
        {"no window", [](ScrollFixture &f) { f.viewport->window = nullptr; }, {200, 100}, nullptr},
        {"another window", [](ScrollFixture &) {}, {200, 100}, &otherWindow},
        {"left of the frame", [](ScrollFixture &) {}, {99.5, 100}, nullptr},
        {"on the right edge", [](ScrollFixture &) {}, {500, 100}, nullptr},
        {"on the bottom edge", [](ScrollFixture &) {}, {200, 350}, nullptr},
    };
    for (const auto &c : cases) {
        ScrollFixture f;
        c.setUp(f);
        ScrollWheelEvent event = f.event(5, 5, true);
        event.locationInWindow = c.location;
        if (c.eventWindow != nullptr)
            event.window = c.eventWindow;
        EXPECT_FALSE(f.viewport->handleScroll(event)) << c.what;
        expectNear(f.viewport->offset(), {0, 0});
        EXPECT_FALSE(f.viewport->userAdjusted) << c.what;
    }

    // The frame's top-left corner is inside.
    ScrollFixture f;
    ScrollWheelEvent corner = f.event(1, 1, true);
    // The frame includes its left and top edges but not its right and bottom ones, which lie at
    // 100 + 400 = 500 and 50 + 300 = 350.
    corner.locationInWindow = {100, 50};
    EXPECT_TRUE(f.viewport->handleScroll(corner));
}

TEST(MapViewport, WindowReferenceIsWeak)
{
    ScrollFixture f;
    auto window = std::make_unique<QObject>();
    f.viewport->window = window.get();
    // The old address is kept only for comparison and is not dereferenced here. A viewport that
    // still held it would match the event and accept it, so a false result shows that the
    // reference was cleared when the window was destroyed.
    const QObject *address = window.get();
    window.reset();
    EXPECT_FALSE(
        f.viewport->handleScroll(ScrollWheelEvent {address, {200, 100}, true, false, 1, 1}));
}

TEST(WheelEventAdapter, ConvertsQtWheelEvents)
{
    QWidget window;
    window.resize(600, 400);
    // Declared after its parent, the canvas is destroyed first and detaches itself. In the
    // opposite order the parent would try to delete an object on the stack.
    QWidget canvas(&window);
    canvas.setGeometry(100, 50, 400, 300);

    // A pixel delta, when present, wins over the angle and marks the event as precise. Otherwise
    // the angle is divided by 120, so (-60, 240) becomes (-0.5, 2). Control selects zooming even
    // together with Shift, while Meta and Alt do not.
    const struct
    {
        QPoint pixels;
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
        bool precise;
        bool zoom;
        QPointF delta;
    } cases[] = {
        {{3, -2}, {36, -24}, Qt::NoModifier, true, false, {3, -2}},
        {{}, {0, 120}, Qt::NoModifier, false, false, {0, 1}},
        {{}, {-60, 240}, Qt::ControlModifier, false, true, {-0.5, 2}},
        {{0, 7}, {0, 120}, Qt::ControlModifier | Qt::ShiftModifier, true, true, {0, 7}},
        {{}, {0, 120}, Qt::MetaModifier | Qt::AltModifier, false, false, {0, 1}},
    };
    for (const auto &c : cases) {
        const QWheelEvent qtEvent(QPointF(10, 20), QPointF(), c.pixels, c.angle, Qt::NoButton,
            c.modifiers, Qt::NoScrollPhase, false);
        const auto converted = scrollWheelEvent(&canvas, qtEvent);
        ASSERT_TRUE(converted);
        EXPECT_EQ(converted->window, &window);
        // The position inside the canvas, (10, 20), is shifted by the canvas origin (100, 50) in
        // the window.
        EXPECT_EQ(converted->locationInWindow, QPointF(110, 70));
        EXPECT_EQ(converted->hasPreciseScrollingDeltas, c.precise);
        EXPECT_EQ(converted->zoomModifier, c.zoom);
        EXPECT_EQ(QPointF(converted->scrollingDeltaX, converted->scrollingDeltaY), c.delta);
    }

    // Delivered to the canvas, the event pans a viewport set up the way the map screen does.
    MapViewport viewport;
    viewport.window = canvas.window();
    // The frame must be in window coordinates, since that is how the converted event gives its
    // location.
    viewport.canvasFrame = QRectF(canvas.mapTo(&window, QPointF(0, 0)), canvas.size());
    viewport.scrollEnabled = true;
    const QWheelEvent notch(QPointF(10, 20), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    EXPECT_TRUE(viewport.handleScroll(*scrollWheelEvent(&canvas, notch)));
    // An angle of -120 is one step down, or -1, which the viewport turns into -10 points.
    expectNear(viewport.offset(), {0, -10});

    QObject notAWidget;
    // A target that is not a widget yields no event, so callers have to check the result before
    // dereferencing it.
    EXPECT_FALSE(scrollWheelEvent(&notAWidget, notch));
}

} // namespace
