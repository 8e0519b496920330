#include "Views/Map/MapFrameCache.h"

#include "DesignSystem/Color.h"
#include "Views/Map/MapCanvasRenderer.h"

#include <QPainter>

#include <cmath>
#include <cstring>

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

} // namespace

void MapFrameCache::draw(
    QImage &image, const Scene &scene, Transform transform, const QRect &deviceClip)
{
    QPainter painter(&image);
    const qreal ratio = image.devicePixelRatio();
    if (!deviceClip.isNull()) {
        const QRectF clip(deviceClip.x() / ratio, deviceClip.y() / ratio,
            deviceClip.width() / ratio, deviceClip.height() / ratio);
        painter.setClipRect(clip);
        painter.fillRect(clip, Color::dsBg);
    } else {
        painter.fillRect(QRectF(QPointF(), image.deviceIndependentSize()), Color::dsBg);
    }
    if (scene.layout == nullptr)
        return;
    painter.translate(transform.offset.width(), transform.offset.height());
    painter.scale(transform.scale, transform.scale);
    MapCanvasRenderer renderer;
    renderer.nodes = scene.layout->nodes;
    renderer.edges = scene.layout->edges;
    renderer.groups = scene.layout->groups;
    renderer.highlightedServiceType = scene.highlighted;
    renderer.selectedResourceID = scene.selected;
    renderer.render(painter, image.deviceIndependentSize());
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
    // The uncovered band beside the image, then the one above or below it; each is drawn on its
    // own so that drawing skips everything outside it.
    if (*dx != 0)
        draw(m_frame, scene, transform, QRect(*dx > 0 ? 0 : w + *dx, 0, std::abs(*dx), h));
    if (*dy != 0) {
        const QRect band(std::max(*dx, 0), *dy > 0 ? 0 : h + *dy, w - std::abs(*dx), std::abs(*dy));
        draw(m_frame, scene, transform, band);
    }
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
