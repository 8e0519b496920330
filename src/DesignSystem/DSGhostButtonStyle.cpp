/*
 * Paints a border over whatever lies behind the button, with a 6 % white fill beneath it while
 * pressed.
 */
#include "DesignSystem/DSGhostButtonStyle.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSShape.h"

#include <QPainter>

QColor DSGhostButtonStyle::textColor() const
{
    return Color::dsFg;
}

void DSGhostButtonStyle::paintBackground(QPainter &painter, const QRectF &body, bool pressed) const
{
    const qreal radius = cornerRadius(body);
    if (pressed) {
        DSShape::fill(painter, body, radius, Color::withOpacity(Qt::white, 0.06));
    }
    // Drawn after the fill, so the pressed tint does not cover the border.
    DSShape::strokeInside(painter, body, radius, Color::dsLine2);
}
