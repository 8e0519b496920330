/*
 * Paints the same filled, bordered background in both states; the pressed look comes from
 * opacity(), which dims the whole button, label included.
 */
#include "DesignSystem/DSSecondaryButtonStyle.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSShape.h"

#include <QPainter>

QColor DSSecondaryButtonStyle::textColor() const
{
    return Color::dsFg;
}

void DSSecondaryButtonStyle::paintBackground(QPainter &painter, const QRectF &body, bool) const
{
    const qreal radius = cornerRadius(body);
    DSShape::fill(painter, body, radius, Color::dsBg3);
    // The border goes on last, or the fill would cover it.
    DSShape::strokeInside(painter, body, radius, Color::dsLine2);
}

qreal DSSecondaryButtonStyle::opacity(bool pressed) const
{
    return pressed ? 0.85 : 1.0;
}
