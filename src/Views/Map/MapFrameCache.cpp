#include "Views/Map/MapFrameCache.h"

#include "DesignSystem/Color.h"
#include "Views/Map/MapCanvasRenderer.h"

#include <QPainter>

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <latch>
#include <optional>

namespace {

// A whole number of device pixels, or none.
std::optional<int> wholePixels(double value)
{
    const double rounded = std::round(value);
    if (std::abs(value - rounded) > 1e-6 || std::abs(rounded) > 1e6)
        return std::nullopt;
    return static_cast<int>(rounded);
}

// Moves the pixels of the image by (dx, dy), in place; what is uncovered keeps stale pixels.
void shiftPixels(QImage &image, int dx, int dy)
{
    const int w = image.width();
    const int h = image.height();
    const qsizetype stride = image.bytesPerLine();
    const int depth = image.depth() / 8;
    uchar *bits = image.bits();
    const int rows = h - std::abs(dy);
    const int columns = w - std::abs(dx);
    const auto moveRow = [&](int to, int from) {
        uchar *target = bits + to * stride + std::max(dx, 0) * depth;
        const uchar *source = bits + from * stride + std::max(-dx, 0) * depth;
        std::memmove(target, source, static_cast<std::size_t>(columns * depth));
    };
    if (dy > 0) {
        for (int y = h - 1; y >= dy; --y)
            moveRow(y, y - dy);
    } else {
        for (int y = 0; y < rows; ++y)
            moveRow(y, y - dy);
    }
}

// Draws the scene into `device` over the map's background. Only the pixels in `required` must
// come out right when it is given.
void drawScene(QImage &device, const MapFrameCache::Scene &scene,
    MapFrameCache::Transform transform, const std::optional<QRect> &required = std::nullopt)
{
    QPainter painter(&device);
    const qreal ratio = device.devicePixelRatio();
    painter.fillRect(required
            ? QRectF(QPointF(required->topLeft()) / ratio, QSizeF(required->size()) / ratio)
            : QRectF(QPointF(), device.deviceIndependentSize()),
        Color::dsBg);
    if (scene.layout == nullptr)
        return;
    painter.translate(transform.offset.width(), transform.offset.height());
    painter.scale(transform.scale, transform.scale);
    MapCanvasRenderer renderer = MapCanvasRenderer::forLayout(*scene.layout);
    renderer.highlightedServiceType = scene.highlighted;
    renderer.selectedResourceID = scene.selected;
    renderer.requiredPixels = required;
    renderer.render(painter, device.deviceIndependentSize());
}

// The threads that draw a frame's strips besides the caller's. They stay, so that their font
// caches (glyphs are cached per thread) stay warm from frame to frame.
QThreadPool &stripPool()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool; // lives as long as the process
        made->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4) - 1);
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *pool;
}

// Runs `task(0)` … `task(count − 1)` on the calling thread and the kept ones, and returns when
// all have run.
void inParallel(int count, const std::function<void(int)> &task)
{
    const int helpers = std::min(stripPool().maxThreadCount(), count - 1);
    std::atomic<int> next = 0;
    const auto run = [&] {
        for (int index = next++; index < count; index = next++)
            task(index);
    };
    std::latch helpersDone(std::max(helpers, 0));
    for (int i = 0; i < helpers; ++i) {
        stripPool().start([&] {
            run();
            helpersDone.count_down();
        });
    }
    run();
    helpersDone.wait();
}

int threadCount()
{
    return stripPool().maxThreadCount() + 1;
}

} // namespace

void MapFrameCache::draw(QImage &image, const Scene &scene, Transform transform)
{
    // A whole frame is drawn in horizontal strips on several threads. A painter clip would
    // change how Qt blends thin strokes, so each strip is drawn unclipped over an image of the
    // whole canvas that is the thread's own (every stroke laid out as for one drawing), and
    // only its rows are copied: together the strips are exactly the frame drawn at once.
    const int strips = image.height() >= 64 && scene.layout != nullptr ? 2 * threadCount() : 1;
    if (strips == 1 || threadCount() == 1) {
        drawScene(image, scene, transform);
        return;
    }
    // Taken once: asking for the pixels from several threads would write to the image.
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const qreal ratio = image.devicePixelRatio();
    inParallel(strips, [&](int index) {
        const int top = image.height() * index / strips;
        const int bottom = image.height() * (index + 1) / strips;
        thread_local QImage canvas;
        if (canvas.size() != image.size() || canvas.format() != image.format())
            canvas = QImage(image.size(), image.format());
        canvas.setDevicePixelRatio(ratio);
        // A pixel row more on either side, so that the background's fill (whole pixels only)
        // covers the strip's rows whatever the ratio.
        drawScene(canvas, scene, transform, QRect(0, top - 1, image.width(), bottom - top + 2));
        for (int y = top; y < bottom; ++y)
            std::memcpy(bits + y * stride, canvas.constScanLine(y),
                static_cast<std::size_t>(std::min(stride, canvas.bytesPerLine())));
    });
}

void MapFrameCache::drawBands(
    QImage &image, const Scene &scene, Transform transform, std::span<const QRect> bands)
{
    // Each band is drawn into an image over its own pixels of the frame: Qt lays out the
    // dashes and curves of a stroke against the whole device, so a small one skips nearly all
    // of a large box's. (Drawing them on several threads gains nothing: text drawing takes one
    // lock of Qt's font database for every label.)
    const qreal ratio = image.devicePixelRatio();
    for (const QRect &band : bands) {
        const QRect within = band.intersected(image.rect());
        if (within.isEmpty())
            continue;
        QImage pixels(image.bits() + within.top() * image.bytesPerLine()
                + within.left() * (image.depth() / 8),
            within.width(), within.height(), image.bytesPerLine(), image.format());
        pixels.setDevicePixelRatio(ratio);
        const Transform moved {transform.scale,
            transform.offset - QSizeF(within.left() / ratio, within.top() / ratio)};
        drawScene(pixels, scene, moved);
    }
}

bool MapFrameCache::holds(const Scene &scene, QSize size, qreal devicePixelRatio) const
{
    return !m_frame.isNull() && m_layout == scene.layout && m_generation == scene.generation
        && m_highlighted == scene.highlighted && m_selected == scene.selected
        && m_frame.devicePixelRatio() == devicePixelRatio
        && m_frame.size() == (QSizeF(size) * devicePixelRatio).toSize();
}

void MapFrameCache::drawAfresh(
    const Scene &scene, Transform transform, QSize size, qreal devicePixelRatio)
{
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    if (m_frame.size() != pixels || m_frame.devicePixelRatio() != devicePixelRatio) {
        // Opaque, so that the canvas copies it to the screen without blending.
        m_frame = QImage(pixels, QImage::Format_RGB32);
        m_frame.setDevicePixelRatio(devicePixelRatio);
    }
    // The last exact frame is drawn over, not copied first.
    m_base = QImage();
    draw(m_frame, scene, transform);
    m_transform = transform;
    m_exact = true;
    m_base = m_frame; // shared until either is drawn into
    m_baseTransform = transform;
    m_layout = scene.layout;
    m_generation = scene.generation;
    m_highlighted = scene.highlighted;
    m_selected = scene.selected;
}

bool MapFrameCache::moveByWholePixels(const Scene &scene, Transform transform)
{
    if (transform.scale != m_transform.scale)
        return false;
    const qreal ratio = m_frame.devicePixelRatio();
    const auto dx = wholePixels((transform.offset.width() - m_transform.offset.width()) * ratio);
    const auto dy = wholePixels((transform.offset.height() - m_transform.offset.height()) * ratio);
    const int w = m_frame.width();
    const int h = m_frame.height();
    if (!dx || !dy || std::abs(*dx) >= w || std::abs(*dy) >= h)
        return false;

    shiftPixels(m_frame, *dx, *dy); // detaches from the base when they were shared
    m_transform = transform;
    m_exact = false;
    // The uncovered band beside the image, and the one above or below it.
    const QRect bands[] = {
        QRect(*dx > 0 ? 0 : w + *dx, 0, std::abs(*dx), h),
        QRect(std::max(*dx, 0), *dy > 0 ? 0 : h + *dy, w - std::abs(*dx), std::abs(*dy)),
    };
    drawBands(m_frame, scene, transform, bands);
    return true;
}

void MapFrameCache::scalePreview(Transform transform)
{
    // A point at c0 in the base lies at c = k × c0 + (offset − k × offset0) now.
    if (m_frame.cacheKey() == m_base.cacheKey())
        m_frame = QImage(m_base.size(), QImage::Format_RGB32);
    m_frame.setDevicePixelRatio(m_base.devicePixelRatio());
    const double k = transform.scale / m_baseTransform.scale;
    QPainter painter(&m_frame);
    painter.fillRect(QRectF(QPointF(), m_frame.deviceIndependentSize()), Color::dsBg);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.translate(transform.offset.width() - k * m_baseTransform.offset.width(),
        transform.offset.height() - k * m_baseTransform.offset.height());
    painter.scale(k, k);
    painter.drawImage(QPointF(), m_base);
    painter.end();
    m_transform = transform;
    m_exact = false;
}

MapFrameCache::Result MapFrameCache::update(
    const Scene &scene, Transform transform, QSize size, qreal devicePixelRatio, bool allowPreview)
{
    if (!holds(scene, size, devicePixelRatio)) {
        drawAfresh(scene, transform, size, devicePixelRatio);
        return Result::drawn;
    }
    if (transform == m_transform && (m_exact || allowPreview))
        return Result::reused;
    if (!allowPreview) {
        drawAfresh(scene, transform, size, devicePixelRatio);
        return Result::drawn;
    }
    if (moveByWholePixels(scene, transform))
        return Result::moved;
    scalePreview(transform);
    return Result::scaled;
}

const QImage &MapFrameCache::frame() const
{
    return m_frame;
}

void MapFrameCache::clear()
{
    m_frame = QImage();
    m_base = QImage();
    m_exact = false;
}
