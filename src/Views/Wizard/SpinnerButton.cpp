/*
 * Adds a turning ring to a WizardButton. setSpinning() starts or stops the timer that advances the
 * angle, and sizeHint() and paintEvent() follow the same flag: without it the base class paints,
 * with it the whole button is drawn here.
 */
#include "Views/Wizard/SpinnerButton.h"

#include "DesignSystem/Color.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {

constexpr qreal spacing = 6;

} // namespace

SpinnerButton::SpinnerButton(const QString &text, const DSButtonStyle &style, QWidget *parent)
    : WizardButton(text, style, parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // 30 degrees every 50 ms makes a full turn in 12 steps, or 600 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void SpinnerButton::setSpinning(bool spinning)
{
    if (m_spinning == spinning)
        return;
    m_spinning = spinning;
    if (spinning)
        m_timer->start();
    else
        m_timer->stop();
    // The size hint depends on the flag, so the layout has to be told as well.
    updateGeometry();
    update();
}

qreal SpinnerButton::ringSize() const
{
    return std::round(buttonStyle().metrics().labelSize);
}

QSize SpinnerButton::sizeHint() const
{
    QSize size = DSButton::sizeHint();
    if (m_spinning)
        size.rwidth() += static_cast<int>(std::ceil(ringSize() + spacing));
    return size;
}

void SpinnerButton::paintEvent(QPaintEvent *event)
{
    if (!m_spinning) {
        WizardButton::paintEvent(event); // with the keyboard's focus ring
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const DSButtonStyle &style = buttonStyle();
    const bool pressed = isDown();
    painter.setOpacity(style.opacity(pressed));
    const QRectF body(rect());
    style.paintBackground(painter, body, pressed);

    const QFont font = style.labelFont();
    const QFontMetricsF metrics(font);
    const qreal ring = ringSize();
    // Ring, gap and title are centred as one group.
    const qreal width = ring + spacing + metrics.horizontalAdvance(text());
    const qreal x = body.center().x() - width / 2;
    const qreal centreY = body.center().y();

    // One point off each side keeps the 1.5-point pen, which reaches 0.75 outwards, inside the
    // ring's box.
    const QRectF ringBox(x + 1, centreY - ring / 2 + 1, ring - 2, ring - 2);
    painter.setPen(QPen(Color::withOpacity(Color::dsFg, 0.25), 1.5));
    painter.drawEllipse(ringBox);
    painter.setPen(QPen(Color::dsFg, 1.5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negated angle turns the
    // 100-degree arc clockwise.
    painter.drawArc(ringBox, -m_angle * 16, 100 * 16);

    painter.setFont(font);
    painter.setPen(style.textColor());
    painter.drawText(
        QPointF(x + ring + spacing, centreY - metrics.height() / 2 + metrics.ascent()), text());
}
