/*
 * Draws equal-width segments and turns clicks and arrow keys into a selection. Both kinds of input
 * go through choose(), which emits selectionChosen(), while setSelectedIndex() changes the same
 * m_selected silently, so following a model causes no echo. segmentRect() serves painting and hit
 * testing alike, so the area drawn is the area clicked.
 */
#include "Views/Wizard/SegmentedControl.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSShape.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr qreal controlHeight = 30;
constexpr qreal inset = 3;

QFont segmentFont()
{
    return DSFont::inter(12.5, FontWeight::medium);
}

} // namespace

SegmentedControl::SegmentedControl(QStringList labels, QWidget *parent)
    : QWidget(parent)
    , m_labels(std::move(labels))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentedControl::setSelectedIndex(int index)
{
    if (index < 0 || index >= m_labels.size() || index == m_selected)
        return;
    m_selected = index;
    update();
}

QSize SegmentedControl::sizeHint() const
{
    const QFontMetricsF metrics(segmentFont());
    qreal widest = 0;
    for (const auto &label : m_labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    // Every segment gets the widest label's width plus 32: two labels, the wider 60, ask for (60 +
    // 32) * 2 = 184.
    return QSize(static_cast<int>(std::ceil((widest + 32) * m_labels.size())),
        static_cast<int>(controlHeight));
}

QRectF SegmentedControl::segmentRect(int index) const
{
    const QRectF inner = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // The lower bound of 1 avoids dividing by zero when there are no labels. At a width of 206 two
    // segments get 100 each, and the second starts at 103.
    const qreal width = inner.width() / std::max<qsizetype>(1, m_labels.size());
    return QRectF(inner.left() + index * width, inner.top(), width, inner.height());
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(rect());
    DSShape::fill(painter, outer, 9, Color::dsBg2);
    DSShape::strokeInside(painter, outer, 9, m_showsFocus ? Color::dsAccent : Color::dsLine2);
    painter.setFont(segmentFont());
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRectF segment = segmentRect(i);
        const bool selected = i == m_selected;
        if (selected) {
            DSShape::fill(painter, segment, 6, Color::dsBg3);
            DSShape::strokeInside(painter, segment, 6, Color::dsLine2);
        }
        painter.setPen(selected ? Color::dsFg : Color::dsFgDim);
        painter.drawText(segment, Qt::AlignCenter, m_labels[i]);
    }
}

void SegmentedControl::choose(int index)
{
    // The range check also stops the arrow keys at the ends: Left on segment 0 asks for -1 and
    // changes nothing, so the selection does not wrap round.
    if (index < 0 || index >= m_labels.size() || index == m_selected)
        return;
    m_selected = index;
    update();
    Q_EMIT selectionChosen(index);
}

void SegmentedControl::mousePressEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_labels.size(); ++i) {
        // A click in the 3-point inset around the segments hits none of them.
        if (segmentRect(i).contains(event->position()))
            choose(i);
    }
}

void SegmentedControl::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        choose(m_selected - 1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        choose(m_selected + 1);
        return;
    default:
        // The base class ignores keys it does not use, so they travel on to the parent.
        QWidget::keyPressEvent(event);
    }
}

void SegmentedControl::focusInEvent(QFocusEvent *event)
{
    // A ring for keyboard focus only, so a click does not leave a highlight behind.
    m_showsFocus = event->reason() != Qt::MouseFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void SegmentedControl::focusOutEvent(QFocusEvent *event)
{
    m_showsFocus = false;
    update();
    QWidget::focusOutEvent(event);
}
