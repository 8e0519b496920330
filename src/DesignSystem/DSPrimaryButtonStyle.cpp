/*
 * Paints the accent fill and its faint outline, and supplies the press movement and glow as values
 * for the button to apply. The background itself ignores the pressed state.
 */
#include "DesignSystem/DSPrimaryButtonStyle.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSShape.h"

#include <QPainter>

QColor DSPrimaryButtonStyle::textColor() const
{
    return Color::dsAccentInk;
}

void DSPrimaryButtonStyle::paintBackground(QPainter &painter, const QRectF &body, bool) const
{
    const qreal radius = cornerRadius(body);
    DSShape::fill(painter, body, radius, Color::dsAccent);
    // The outline is centred on the edge, unlike the other styles' inner borders.
    painter.setPen(QPen(Color::withOpacity(Color::dsAccent, 0.25), 1.0));
    // Without this, a brush left on the painter would fill the shape a second time.
    painter.setBrush(Qt::NoBrush);
    // Half of the 1-point line falls outside the body, so the drawing needs 0.5 point of room
    // around it.
    painter.drawRoundedRect(body, radius, radius);
}

std::optional<DSButtonStyle::Press> DSPrimaryButtonStyle::press() const
{
    return Press {0.98, 1.0, 0.12};
}

std::optional<DSButtonStyle::Glow> DSPrimaryButtonStyle::glow() const
{
    return Glow {Color::withOpacity(Color::dsAccent, 0.5), 20.0, QPointF(0, 10)};
}
