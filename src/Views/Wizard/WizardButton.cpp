/*
 * Keeps a clone of the style it was given and hands the base button either that style or a dimmed
 * wrapper of it as the enabled state changes. The focus handlers record whether focus came by
 * other means than the mouse, and paintEvent() draws the ring over the base painting.
 */
#include "Views/Wizard/WizardButton.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSPrimaryButtonStyle.h"
#include "Views/Wizard/DimmedButtonStyle.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

WizardButton::WizardButton(const QString &text, const DSButtonStyle &style, QWidget *parent)
    : DSButton(text, style, parent)
    , m_style(style.clone())
{ }

void WizardButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Both branches start from m_style, not from the current style, so dimming does not add
        // up: it stays at 0.45 and never becomes 0.45 * 0.45.
        if (isEnabled())
            setButtonStyle(*m_style);
        else
            setButtonStyle(DimmedButtonStyle(*m_style, disabledOpacity));
    }
    DSButton::changeEvent(event);
}

void WizardButton::focusInEvent(QFocusEvent *event)
{
    // Only for the keyboard: a click leaves no ring behind.
    m_focusRing = event->reason() != Qt::MouseFocusReason;
    DSButton::focusInEvent(event);
}

void WizardButton::focusOutEvent(QFocusEvent *event)
{
    m_focusRing = false;
    DSButton::focusOutEvent(event);
}

void WizardButton::paintEvent(QPaintEvent *event)
{
    DSButton::paintEvent(event);
    if (!m_focusRing || !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body(rect());
    // On the accent fill of a primary button an accent ring would not show: a dark one inset
    // a little does.
    const bool onAccent = dynamic_cast<const DSPrimaryButtonStyle *>(m_style.get()) != nullptr;
    // Half the 1.5-point pen is 0.75, so that inset puts the ring's outer edge on the button's
    // edge; 2.25 leaves a 1.5-point band of fill outside it.
    const qreal inset = onAccent ? 2.25 : 0.75;
    const QRectF ring = body.adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(onAccent ? Color::dsAccentInk : Color::dsAccent, 1.5));
    painter.setBrush(Qt::NoBrush);
    const qreal radius = buttonStyle().cornerRadius(ring);
    painter.drawRoundedRect(ring, radius, radius);
}
