/*
 * Keeps the scale and offset of one map canvas and tells listeners when they change. Zooming,
 * fitting and scrolling all end in setScale() or setOffset(), which stay silent when the value is
 * the same. The userAdjusted flag links them: a zoom or scroll sets it, a completed fit clears it,
 * and while it is clear a report of the canvas size fits the content again.
 */
#include "Views/Map/MapViewport.h"

#include <algorithm>
#include <cmath>

namespace {

// QSizeF's own comparison is fuzzy; a change of any size must be published.
bool sameSize(QSizeF a, QSizeF b)
{
    return a.width() == b.width() && a.height() == b.height();
}

// Minimum edges inside, maximum edges outside, as hit tests on the canvas expect.
bool halfOpenContains(const QRectF &rect, QPointF point)
{
    return point.x() >= rect.left() && point.x() < rect.left() + rect.width()
        && point.y() >= rect.top() && point.y() < rect.top() + rect.height();
}

} // namespace

MapViewport::MapViewport(QObject *parent)
    : QObject(parent)
{ }

void MapViewport::setScale(double scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    Q_EMIT scaleChanged();
}

void MapViewport::setOffset(QSizeF offset)
{
    if (sameSize(offset, m_offset))
        return;
    m_offset = offset;
    Q_EMIT offsetChanged();
}

void MapViewport::zoom(double to, std::optional<double> fromScale, std::optional<QSizeF> fromOffset)
{
    userAdjusted = true;
    const double s0 = fromScale.value_or(m_scale);
    const QSizeF o0 = fromOffset.value_or(m_offset);
    const double cx = m_canvasSize.width() * 0.5;
    const double cy = m_canvasSize.height() * 0.5;
    const double s = std::max(std::min(to, maximumScale), minimumScale);
    // Keeps the map point at the canvas centre in place. With a width of 800, scale 1 and offset
    // 100, zooming to 2 gives 400 - 2 × (400 - 100) = -200; map point 300 lies at 400 before and
    // after.
    const double k = s / s0;
    // Listeners of scaleChanged() still see the old offset, as that is set next.
    setScale(s);
    setOffset(QSizeF(cx - k * (cx - o0.width()), cy - k * (cy - o0.height())));
}

void MapViewport::fit()
{
    if (!contentBounds)
        return;
    const double w = m_canvasSize.width();
    if (w <= 0 || m_canvasSize.height() <= 0)
        return;
    // Cleared after the early returns, so a fit that could not run leaves the flag as it was.
    userAdjusted = false;

    const QRectF r = contentBounds->adjusted(-40, -40, 40, 40);
    // Of a height of 720, 600 is used: 40 stay free above through the shift below, and 80 beneath.
    double h = m_canvasSize.height() - 120;
    // Keeps the scale positive on a very low canvas.
    if (h <= 100)
        h = 100;
    double s = std::min(h / r.height(), w / r.width());
    s = std::max(std::min(s, 1.0), minimumScale);
    setScale(s);
    setOffset(QSizeF(
        (w - s * r.width()) * 0.5 - s * r.left(), (h - s * r.height()) * 0.5 + 40 - s * r.top()));
}

void MapViewport::canvasSizeChanged(QSizeF size)
{
    if (!sameSize(size, m_canvasSize)) {
        m_canvasSize = size;
        Q_EMIT canvasSizeUpdated();
    }
    // Runs for an unchanged size as well.
    if (!userAdjusted)
        fit();
}

QPointF MapViewport::mapPoint(QPointF canvasPoint) const
{
    // The division is sound because both callers of setScale() clamp to at least 0.1.
    return QPointF((canvasPoint.x() - m_offset.width()) / m_scale,
        (canvasPoint.y() - m_offset.height()) / m_scale);
}

bool MapViewport::handleScroll(const ScrollWheelEvent &event)
{
    // This sees every wheel event of the application while a map is shown: the cheap tests
    // come first, and only events of the canvas's own window are located.
    if (!scrollEnabled || isPinching)
        return false;
    const QObject *ownWindow = window.data();
    if (ownWindow == nullptr || event.window != ownWindow)
        return false;
    if (!halfOpenContains(canvasFrame, event.locationInWindow))
        return false;

    const double f = event.hasPreciseScrollingDeltas ? 1 : 10;
    if (event.zoomModifier) {
        // Exponential, so equal scrolls back and forth cancel out: a precise delta of 10
        // multiplies the scale by e^0.1, about 1.105, and -10 divides by it.
        zoom(m_scale * std::exp(f * event.scrollingDeltaY * 0.01));
    } else {
        userAdjusted = true;
        setOffset(QSizeF(m_offset.width() + f * event.scrollingDeltaX,
            m_offset.height() + f * event.scrollingDeltaY));
    }
    return true;
}
