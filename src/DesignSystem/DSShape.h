#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The rounded shapes every design-system part is made of: a filled rounded rectangle, and the
// 1-point border drawn inside its edge.
struct DSShape
{
    DSShape() = delete;

    static void fill(QPainter &painter, const QRectF &shape, qreal radius, const QColor &color);
    static void strokeInside(
        QPainter &painter, const QRectF &shape, qreal radius, const QColor &color);
};
