/*
 * Paints one sidebar row by hand and keeps the count, selection and hover state that the painting
 * depends on. The setters and the enter and leave events store a value and request a repaint, and
 * paintEvent reads them all when it draws. Clicks come from QAbstractButton, and it is SidebarView
 * that acts on them and pushes the new state back through the setters.
 */
#include "Views/Sidebar/SidebarRow.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSShape.h"
#include "DesignSystem/ToQString.h"
#include "Views/Sidebar/SidebarModel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// The list row's insets around the row, then the row's own padding.
constexpr qreal insetX = 2;
constexpr qreal insetY = 1;
constexpr qreal paddingX = 8;
constexpr qreal paddingY = 6;
constexpr qreal swatchSize = 8;
constexpr qreal swatchGap = 8;
constexpr qreal countGap = 6;
constexpr qreal radius = 6;

QFont labelFont()
{
    return DSFont::inter(12.5, FontWeight::regular);
}

QFont countFont()
{
    return DSFont::mono(10.5, FontWeight::regular);
}

} // namespace

SidebarRow::SidebarRow(AWSServiceType serviceType, QWidget *parent)
    : QAbstractButton(parent)
    , m_serviceType(serviceType)
{
    // The label is stored as the button's text, which paintEvent reads back and shortens to fit.
    setText(toQString(rawValue(serviceType)));
    // Focus comes by keyboard and not by a click, so clicking a row does not bring up the focus
    // outline.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarRow::setCount(int count)
{
    // SidebarView sets the count and selection of each row on every rebuild; returning early
    // spares unchanged rows a repaint.
    if (count == m_count)
        return;
    m_count = count;
    update();
}

void SidebarRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QSize SidebarRow::sizeHint() const
{
    // The taller of label and swatch sets the height. A label 15.2 high gives 15.2 + 12 + 2 =
    // 29.2, rounded up to 30 so that nothing is clipped.
    const qreal content = std::max(QFontMetricsF(labelFont()).height(), swatchSize);
    return {160, static_cast<int>(std::ceil(content + 2 * paddingY + 2 * insetY))};
}

void SidebarRow::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(insetX, insetY, -insetX, -insetY);
    // Selection wins over hover, so a selected row looks the same with the pointer on it.
    if (m_selected) {
        DSShape::fill(painter, shape, radius, Color::withOpacity(Color::dsAccent, 0.12));
        DSShape::strokeInside(painter, shape, radius, Color::withOpacity(Color::dsAccent, 0.30));
    } else if (m_hovering) {
        // The opacity becomes an alpha of 8, from 7.65 rounded.
        DSShape::fill(painter, shape, radius, QColor(255, 255, 255, qRound(0.03 * 255)));
    }
    // Drawn after the selection outline and on the same shape, so the stronger focus outline shows
    // on a selected row too.
    if (hasFocus())
        DSShape::strokeInside(painter, shape, radius, Color::withOpacity(Color::dsAccent, 0.6));

    const QRectF content = shape.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    const QRectF swatch(
        content.left(), content.center().y() - swatchSize / 2, swatchSize, swatchSize);
    DSShape::fill(painter, swatch, 2, SidebarModel::swatchColor(category(m_serviceType)));

    const QString count = SidebarModel::countText(m_count);
    const QFontMetricsF countMetrics(countFont());
    // The count is measured first because it is drawn in full and the label gets what is left.
    const qreal countWidth = countMetrics.horizontalAdvance(count);
    painter.setFont(countFont());
    painter.setPen(Color::dsFgDimmer);
    painter.drawText(
        QRectF(content.right() - countWidth, content.top(), countWidth, content.height()),
        Qt::AlignRight | Qt::AlignVCenter, count);

    const qreal labelLeft = swatch.right() + swatchGap;
    // In a row 240 wide the content runs from 10 to 230 and the label starts at 26; a count 14
    // wide leaves it 230 - 14 - 6 - 26 = 184. A very narrow row would give a negative width, hence
    // the floor of 0.
    const qreal labelWidth
        = std::max<qreal>(0, content.right() - countWidth - countGap - labelLeft);
    const QFontMetricsF labelMetrics(labelFont());
    painter.setFont(labelFont());
    painter.setPen(m_selected ? Color::dsFg : Color::dsFgDim);
    painter.drawText(QRectF(labelLeft, content.top(), labelWidth, content.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        labelMetrics.elidedText(text(), Qt::ElideRight, labelWidth));
}
