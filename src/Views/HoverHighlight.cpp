/*
 * Fades a rounded outline in and out as the pointer enters and leaves a widget: the event filter
 * turns those events into a hover state, a change of state starts an animation whose steps repaint
 * the widget, and painting draws the line at the current strength.
 */
#include "Views/HoverHighlight.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSEasing.h"
#include "DesignSystem/DSShape.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace {

constexpr int durationMs = 120;
constexpr qreal cornerRadius = 14;

} // namespace

HoverHighlight::HoverHighlight(QWidget *view)
    : QObject(view)
    , m_view(view)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(DSEasing::easeOut());
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, m_view, qOverload<>(&QWidget::update));
    view->setAttribute(Qt::WA_Hover);
    view->installEventFilter(this);
}

qreal HoverHighlight::strength() const
{
    // Mid-fade the animation decides; at rest the hover state alone does, so nothing shows before
    // the first hover.
    if (m_animation->state() == QAbstractAnimation::Running)
        return m_animation->currentValue().toReal();
    return m_hovering ? 1.0 : 0.0;
}

void HoverHighlight::paint(QPainter &painter, const QRectF &shape) const
{
    const qreal value = strength();
    if (value <= 0)
        return;
    DSShape::strokeInside(painter, shape, cornerRadius, Color::withOpacity(Color::dsLine3, value));
}

bool HoverHighlight::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter)
            setHovering(true);
        else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave)
            setHovering(false);
    }
    return QObject::eventFilter(watched, event);
}

void HoverHighlight::setHovering(bool hovering)
{
    // One entry can arrive as both Enter and HoverEnter; the second must not restart the fade.
    if (hovering == m_hovering)
        return;
    // Read before the state flips and the animation stops, as strength() depends on both: leaving
    // at 0.6 fades from 0.6 to 0, without a jump.
    const qreal from = strength();
    m_hovering = hovering;
    m_animation->stop();
    m_animation->setStartValue(from);
    m_animation->setEndValue(hovering ? 1.0 : 0.0);
    m_animation->start();
}
