/*
 * Loads a face at a whole size and makes up the fraction with a scale, applied to the painter when
 * drawing and to the metrics when measuring.
 */
#include "DesignSystem/DSExactFont.h"

#include "DesignSystem/DSFont.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QFont atWholeSize(QFont font, qreal size, const QPaintDevice *target)
{
    font.setPointSizeF(DSFont::qtPointSize(std::max<qreal>(1, std::round(size)), target));
    return font;
}

} // namespace

// A size of 14.5 loads at 15 with a scale of about 0.967; zero loads at 1 and keeps scale 1.
DSExactFont::DSExactFont(const QFont &font, qreal size, const QPaintDevice *target)
    : m_font(atWholeSize(font, size, target))
    // The device's resolution turns the point size back into the same whole pixels.
    , m_metrics(m_font, target)
    , m_scale(size > 0 ? size / std::max<qreal>(1, std::round(size)) : 1)
{ }

void DSExactFont::drawText(QPainter &painter, QPointF origin, const QString &text) const
{
    painter.setFont(m_font);
    if (m_scale == 1) {
        painter.drawText(origin, text);
        return;
    }
    const QTransform outer = painter.transform();
    // The origin is mapped unscaled, so the glyphs shrink towards the baseline's start and the
    // text stays in place.
    painter.setTransform(QTransform(m_scale, 0, 0, m_scale, origin.x(), origin.y()), true);
    painter.drawText(QPointF(), text);
    painter.setTransform(outer);
}
