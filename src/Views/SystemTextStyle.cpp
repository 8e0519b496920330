/*
 * Derives each font and the dimmed colour from the given widget's current ones, so a result has to
 * be fetched again when they change.
 */
#include "Views/SystemTextStyle.h"

#include <QPalette>
#include <QWidget>

namespace SystemTextStyle {

QFont headline(const QWidget *widget)
{
    QFont font = widget->font();
    font.setWeight(QFont::DemiBold);
    // Scales the size in points: 13 becomes 14.04.
    font.setPointSizeF(font.pointSizeF() * 1.08);
    return font;
}

QFont subheadline(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.94);
    font.setWeight(QFont::Medium);
    return font;
}

QFont caption(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.86);
    return font;
}

QColor secondary(const QWidget *widget)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    // Replaces the colour's own alpha rather than multiplying it.
    color.setAlphaF(0.6F);
    return color;
}

} // namespace SystemTextStyle
