#include "DesignSystem/DSSecondaryButtonStyle.h"

#include "DesignSystem/Color.h"

#include <QPainter>

QColor DSSecondaryButtonStyle::textColor() const
{
    return Color::dsFg;
}

void DSSecondaryButtonStyle::paintBackground(QPainter &painter, const QRectF &body, bool) const
{
    const qreal radius = cornerRadius(body);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::dsBg3);
    painter.drawRoundedRect(body, radius, radius);
    strokeInside(painter, body, radius, Color::dsLine2);
}

qreal DSSecondaryButtonStyle::opacity(bool pressed) const
{
    return pressed ? 0.85 : 1.0;
}
