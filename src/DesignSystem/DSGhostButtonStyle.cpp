#include "DesignSystem/DSGhostButtonStyle.h"

#include "DesignSystem/Color.h"

#include <QPainter>

QColor DSGhostButtonStyle::textColor() const
{
    return Color::dsFg;
}

void DSGhostButtonStyle::paintBackground(QPainter &painter, const QRectF &body, bool pressed) const
{
    const qreal radius = cornerRadius(body);
    if (pressed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::withOpacity(Qt::white, 0.06));
        painter.drawRoundedRect(body, radius, radius);
    }
    strokeInside(painter, body, radius, Color::dsLine2);
}
