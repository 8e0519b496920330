/*
 * Draws a capsule whose size follows from its text and whose colours follow from its kind.
 * sizeHint() and paintEvent() both measure with pillFont() and use the same padding constants, so
 * the text fits the space that the layout gives; a change to either must serve both. The setters
 * store the new value and schedule a repaint.
 */
#include "DesignSystem/DSPill.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSShape.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr qreal horizontalPadding = 9;
constexpr qreal verticalPadding = 3;

QFont pillFont()
{
    return DSFont::mono(11, FontWeight::medium);
}

} // namespace

DSPill::DSPill(const QString &text, Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_kind(kind)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The layout may neither stretch nor squeeze the pill, so sizeHint() decides its size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DSPill::setText(const QString &text)
{
    m_text = text;
    // Longer or shorter text changes sizeHint(), and the layout asks for it again only when told.
    updateGeometry();
    update();
}

void DSPill::setKind(Kind kind)
{
    m_kind = kind;
    // The kind affects colours alone, so no new layout is needed.
    update();
}

DSPill::Colors DSPill::colors(Kind kind)
{
    switch (kind) {
    case Kind::neutral:
        return {Qt::transparent, Color::dsLine2, Color::dsFgDim};
    case Kind::good:
        return {Color::withOpacity(Color::dsOk, 0.10), Color::withOpacity(Color::dsOk, 0.40),
            QColor(0x9D, 0xEE, 0xC7)};
    case Kind::warn:
        return {Color::withOpacity(Color::dsWarn, 0.10), Color::withOpacity(Color::dsWarn, 0.40),
            QColor(0xF6, 0xD5, 0x8A)};
    case Kind::crit:
        return {Color::withOpacity(Color::dsCrit, 0.10), Color::withOpacity(Color::dsCrit, 0.40),
            QColor(0xFF, 0x9A, 0xAA)};
    case Kind::info:
        return {Color::withOpacity(Color::dsInfo, 0.10), Color::withOpacity(Color::dsInfo, 0.40),
            Color::dsInfo};
    case Kind::accent:
        return {Color::withOpacity(Color::dsAccent, 0.12),
            Color::withOpacity(Color::dsAccent, 0.40), Color::dsAccent};
    }
    // Reached only by a value outside the enumeration; the neutral case returns at once, so the
    // recursion ends.
    return colors(Kind::neutral);
}

QSize DSPill::sizeHint() const
{
    const QFontMetricsF metrics(pillFont());
    // Rounded up so that the text is not cut off: an advance of 40.2 plus 18 of padding gives a
    // width of 59.
    return QSize(
        static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text) + 2 * horizontalPadding)),
        static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding)));
}

QSize DSPill::minimumSizeHint() const
{
    return sizeHint();
}

void DSPill::paintEvent(QPaintEvent *)
{
    const Colors c = colors(m_kind);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF body(rect());
    // Half the height makes the ends full semicircles.
    const qreal radius = body.height() / 2;
    DSShape::fill(painter, body, radius, c.fill);
    DSShape::strokeInside(painter, body, radius, c.border);

    const QFont font = pillFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(c.text);
    // drawText() takes a baseline, not a top edge. With a body 20 high, a font height of 14 and an
    // ascent of 11, the baseline lies at 10 - 7 + 11 = 14.
    const qreal baseline = body.center().y() - metrics.height() / 2 + metrics.ascent();
    painter.drawText(QPointF(body.left() + horizontalPadding, baseline), m_text);
}
