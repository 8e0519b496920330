#include "DesignSystem/DSButtonStyle.h"

#include "DesignSystem/DSFont.h"

#include <QPainter>

#include <algorithm>

QFont DSButtonStyle::labelFont() const
{
    return DSFont::inter(metrics().labelSize, FontWeight::semibold);
}

qreal DSButtonStyle::cornerRadius(const QRectF &body) const
{
    return std::min(metrics().cornerRadius, std::min(body.width(), body.height()) / 2.0);
}

void DSButtonStyle::strokeInside(
    QPainter &painter, const QRectF &shape, qreal radius, const QColor &color)
{
    painter.setPen(QPen(color, 1.0));
    painter.setBrush(Qt::NoBrush);
    const qreal inner = std::max(0.0, radius - 0.5);
    painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), inner, inner);
}
