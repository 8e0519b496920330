#pragma once

#include "Views/Map/ScrollWheelEvent.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The view transform of one map canvas: a map point m is drawn at m × scale + offset. Fits the
// laid-out content into the canvas, zooms about the canvas centre, maps canvas points back to
// map points, and turns scroll-wheel events over the canvas into panning or zooming.
// Main thread only.
class MapViewport : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double scale READ scale NOTIFY scaleChanged)
    Q_PROPERTY(QSizeF offset READ offset WRITE setOffset NOTIFY offsetChanged)
    Q_PROPERTY(QSizeF canvasSize READ canvasSize NOTIFY canvasSizeUpdated)

public:
    static constexpr double minimumScale = 0.1;
    static constexpr double maximumScale = 5;

    explicit MapViewport(QObject *parent = nullptr);

    double scale() const { return m_scale; }
    // The canvas position of the map origin (width is x, height is y).
    QSizeF offset() const { return m_offset; }
    // Also written by the map screen's drag gesture, without limits.
    void setOffset(QSizeF offset);
    QSizeF canvasSize() const { return m_canvasSize; }

    // Plain state that no view observes, written by the map screen.
    // The canvas's frame in its window's content coordinates (origin top left).
    QRectF canvasFrame;
    // The window showing the canvas; never kept alive by the viewport.
    QPointer<const QObject> window;
    bool scrollEnabled = false;
    bool isPinching = false;
    // Set by any zoom or pan since the last completed fit; while false, resizes refit.
    bool userAdjusted = false;
    // The bounding box of everything laid out, in map coordinates.
    std::optional<QRectF> contentBounds;

    // Zooms about the canvas centre to the target, clamped to 0.1 … 5. A pinch passes the scale
    // and offset it started from, so each of its steps is computed from the start.
    void zoom(double to, std::optional<double> fromScale = std::nullopt,
        std::optional<QSizeF> fromOffset = std::nullopt);
    // Fits contentBounds, padded by 40, into the canvas above an 80-point band kept free for
    // the bottom controls; never enlarges beyond scale 1.
    void fit();
    void canvasSizeChanged(QSizeF size);
    QPointF mapPoint(QPointF canvasPoint) const;
    // True when the event was over this viewport's canvas and moved the map: the event is then
    // consumed and goes no further. False leaves it, unchanged, to the rest of the application.
    bool handleScroll(const ScrollWheelEvent &event);

Q_SIGNALS:
    void scaleChanged();
    void offsetChanged();
    // Named apart from canvasSizeChanged(QSizeF), the operation that stores the size.
    void canvasSizeUpdated();

private:
    void setScale(double scale);

    double m_scale = 1;
    QSizeF m_offset {0, 0};
    QSizeF m_canvasSize {0, 0};
};
