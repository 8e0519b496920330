/*
 * Sets a dot, a label and a count on one line. sizeHint() and paintEvent() use the same fixed
 * gaps, so a change to one has to be made in the other. Painting places the count from the right
 * edge first, and the label gets what is left.
 */
#include "Views/Wizard/ServiceTile.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSShape.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

QFont labelFont()
{
    return DSFont::inter(12.5, FontWeight::regular);
}

QFont countFont()
{
    return DSFont::mono(11, FontWeight::regular);
}

} // namespace

ServiceTile::ServiceTile(const QString &label, int count, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_count(count)
    , m_color(color)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ServiceTile::sizeHint() const
{
    const QFontMetricsF label(labelFont());
    const QFontMetricsF count(countFont());
    // Padding 12, dot 10, gap 8, label, gap 8, count, padding 12: a label of 60 and a count of 14
    // give 124.
    const qreal width = 12 + 10 + 8 + label.horizontalAdvance(m_label) + 8
        + count.horizontalAdvance(countLabel()) + 12;
    const qreal height = std::max({10.0, label.height(), count.height()}) + 20;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

QSize ServiceTile::minimumSizeHint() const
{
    // The small width lets a layout squeeze the tile until its label is elided; the height is not
    // given up.
    return QSize(10, sizeHint().height());
}

void ServiceTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    DSShape::strokeInside(painter, box, 8, Color::dsLine);
    const qreal centreY = box.center().y();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(12, centreY - 5, 10, 10));

    const QFontMetricsF countMetrics(countFont());
    const qreal countWidth = countMetrics.horizontalAdvance(countLabel());
    const qreal countX = box.right() - 12 - countWidth;
    painter.setFont(countFont());
    painter.setPen(Color::withOpacity(Color::dsFgDim, 0.70));
    // Drawing at a point takes the baseline, hence the line's centred top plus its ascent.
    painter.drawText(
        QPointF(countX, centreY - countMetrics.height() / 2 + countMetrics.ascent()), countLabel());

    const QFontMetricsF labelMetrics(labelFont());
    const qreal labelX = 12 + 10 + 8;
    painter.setFont(labelFont());
    painter.setPen(Color::dsFgDim);
    // The bound of 0 keeps the label's room from going negative in a very narrow tile.
    painter.drawText(QPointF(labelX, centreY - labelMetrics.height() / 2 + labelMetrics.ascent()),
        labelMetrics.elidedText(m_label, Qt::ElideRight, std::max(0.0, countX - 8 - labelX)));
}
