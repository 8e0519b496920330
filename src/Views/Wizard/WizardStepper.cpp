/*
 * Lays out and paints a centred row of three discs, each with a caption under it. stepWidth()
 * feeds both sizeHint() and paintEvent(), so the space the widget asks for matches the space it
 * paints. For each column the painter asks WizardPresentation::stepMarker() how it relates to the
 * current step, and the marker picks its colours and whether a number or a checkmark is drawn. A
 * step change needs only a repaint, because no size depends on it.
 */
#include "Views/Wizard/WizardStepper.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSSymbol.h"
#include "ViewModels/WizardPresentation.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// The label list does not set the number of columns: a missing label leaves its disc without a
// caption, and labels after the third are not drawn.
constexpr int steps = 3;
constexpr qreal discSize = 30;
constexpr qreal gap = 28;
constexpr qreal labelGap = 6;

QFont labelFont()
{
    return DSFont::inter(12, FontWeight::regular);
}

// A pen is centred on its path, so the ellipse is inset by half the width to keep the ring within
// the disc. With a 30 point disc and a width of 4, the path runs from 2 to 28 and the ink from 0
// to 30.
void strokeCircleInside(QPainter &painter, const QRectF &disc, qreal width, const QColor &color)
{
    const qreal half = width / 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    painter.drawEllipse(disc.adjusted(half, half, -half, -half));
}

} // namespace

WizardStepper::WizardStepper(QStringList labels, QWidget *parent)
    : QWidget(parent)
    , m_labels(std::move(labels))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void WizardStepper::setCurrentStep(int step)
{
    if (m_currentStep == step)
        return;
    m_currentStep = step;
    update();
}

qreal WizardStepper::stepWidth(int index) const
{
    const QFontMetricsF metrics(labelFont());
    const QString label = index < m_labels.size() ? m_labels[index] : QString();
    // A 20 point label still gets a 30 point column, while a 74 point label widens its column to
    // 74.
    return std::max(discSize, metrics.horizontalAdvance(label));
}

QSize WizardStepper::sizeHint() const
{
    qreal width = gap * (steps - 1);
    for (int i = 0; i < steps; ++i)
        width += stepWidth(i);
    const qreal height = discSize + labelGap + QFontMetricsF(labelFont()).height();
    // Rounded up, so that a fractional text width is not cut off at the edge.
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void WizardStepper::paintEvent(QPaintEvent *)
{
    using WizardPresentation::StepMarker;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QSize natural = sizeHint();
    qreal x = (width() - natural.width()) / 2.0;
    const QFontMetricsF metrics(labelFont());
    for (int i = 0; i < steps; ++i) {
        const qreal columnWidth = stepWidth(i);
        const QRectF disc(x + (columnWidth - discSize) / 2, 0, discSize, discSize);
        const StepMarker marker = WizardPresentation::stepMarker(i, m_currentStep);

        // strokeCircleInside() leaves a pen and no brush behind, so both are set anew for each
        // disc.
        painter.setPen(Qt::NoPen);
        switch (marker) {
        case StepMarker::upcoming:
            painter.setBrush(Color::dsBg3);
            break;
        case StepMarker::active:
            painter.setBrush(Color::dsAccent);
            break;
        case StepMarker::done:
            painter.setBrush(Color::withOpacity(Color::dsAccent, 0.15));
            break;
        }
        painter.drawEllipse(disc);
        strokeCircleInside(painter, disc, 1,
            marker == StepMarker::upcoming     ? Color::dsLine2
                : marker == StepMarker::active ? Color::dsAccent
                                               : Color::withOpacity(Color::dsAccent, 0.50));
        if (marker == StepMarker::active)
            strokeCircleInside(painter, disc, 4, Color::withOpacity(Color::dsAccent, 0.20));

        if (marker == StepMarker::done) {
            DSSymbol::draw(painter, disc.center(), "checkmark", 11, Color::dsAccent);
        } else {
            painter.setFont(DSFont::mono(12, FontWeight::semibold));
            painter.setPen(marker == StepMarker::active ? Color::dsAccentInk : Color::dsFgDimmer);
            painter.drawText(disc, Qt::AlignCenter, QString::number(i + 1));
        }

        const QString label = i < m_labels.size() ? m_labels[i] : QString();
        painter.setFont(labelFont());
        painter.setPen(marker == StepMarker::upcoming ? Color::dsFgDimmer
                : marker == StepMarker::active        ? Color::dsFg
                                                      : Color::dsFgDim);
        // Drawing at a point places the text's baseline there, hence the added ascent.
        painter.drawText(QPointF(x + (columnWidth - metrics.horizontalAdvance(label)) / 2,
                             discSize + labelGap + metrics.ascent()),
            label);
        x += columnWidth + gap;
    }
}
