/*
 * Paints filled and outlined rounded rectangles, leaving the painter's pen and brush changed
 * afterwards.
 */
#include "DesignSystem/DSShape.h"

#include <QPainter>

#include <algorithm>

void DSShape::fill(QPainter &painter, const QRectF &shape, qreal radius, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(shape, radius, radius);
}

void DSShape::strokeInside(
    QPainter &painter, const QRectF &shape, qreal radius, const QColor &color)
{
    painter.setPen(QPen(color, 1.0));
    painter.setBrush(Qt::NoBrush);
    // A 1-wide pen straddles its path, so the path moves in by half: radius 8 becomes 7.5, and 0
    // stays 0.
    const qreal inner = std::max(0.0, radius - 0.5);
    painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), inner, inner);
}
