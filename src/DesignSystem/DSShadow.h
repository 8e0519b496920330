#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

// A soft drop shadow under a rounded rectangle, as the cards and the accent button cast it.
// `blurRadius` follows the usual drawing convention: the blur's standard deviation is half
// of it, so the shadow fades out about 1.5 radii beyond the shape.
class DSShadow
{
public:
    DSShadow() = delete;

    static void paint(QPainter &painter, const QRectF &shape, qreal cornerRadius,
        const QColor &color, qreal blurRadius, QPointF offset);
};
