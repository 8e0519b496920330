/*
 * Paints a rounded track and a glowing fill, whose width WizardPresentation::barFillWidth() works
 * out from the widget's width and the progress last given to setFill().
 */
#include "Views/Wizard/ScanProgressBar.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSShadow.h"
#include "DesignSystem/DSShape.h"
#include "ViewModels/WizardPresentation.h"

#include <QPainter>

ScanProgressBar::ScanProgressBar(QWidget *parent)
    : QWidget(parent)
    , m_color(Color::dsAccent)
{
    // The 4-point bar plus 6 points above and below makes 16, which leaves the glow room inside
    // the widget.
    setFixedHeight(static_cast<int>(4 + 2 * glowMargin));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ScanProgressBar::setFill(double progress, const QColor &color, qreal glowOpacity)
{
    m_progress = progress;
    m_color = color;
    m_glowOpacity = glowOpacity;
    update();
}

double ScanProgressBar::fillWidth() const
{
    return WizardPresentation::barFillWidth(width(), m_progress);
}

void ScanProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0, glowMargin, 0, -glowMargin);
    DSShape::fill(painter, track, 2, QColor(255, 255, 255, 15));
    const QRectF fill(track.left(), track.top(), fillWidth(), track.height());
    // The glow goes down before the fill, so the solid bar covers its middle.
    DSShadow::paint(painter, fill, 2, Color::withOpacity(m_color, m_glowOpacity), 6, {});
    DSShape::fill(painter, fill, 2, m_color);
}
