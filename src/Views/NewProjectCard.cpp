/*
 * Draws a whole button by hand: a dashed outline, then a circled plus and two lines of text
 * stacked around the vertical centre. Clicks, focus and Space come from the button base class, and
 * Return is routed into the same click, so listeners need only its clicked signal. The height is
 * given by the creator and both size hints repeat it.
 */
#include "Views/NewProjectCard.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSShape.h"
#include "DesignSystem/DSSymbol.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal cornerRadius = 14;
constexpr qreal circleSize = 36;
constexpr qreal spacing = 12;

} // namespace

NewProjectCard::NewProjectCard(int height, QWidget *parent)
    : QAbstractButton(parent)
    , m_height(height)
    , m_titleFont(DSFont::inter(13, FontWeight::medium))
    , m_captionFont(DSFont::inter(11.5, FontWeight::regular))
{
    // Painting uses its own literal, so this text isn't what shows; it gives the button its name
    // for assistive technology.
    setText(QStringLiteral("New project"));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize NewProjectCard::sizeHint() const
{
    return {220, m_height};
}

QSize NewProjectCard::minimumSizeHint() const
{
    return {120, m_height};
}

void NewProjectCard::keyPressEvent(QKeyEvent *event)
{
    // Return opens it as Space does, like a card.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void NewProjectCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The dashed edge lies inside the shape, like every other border of the cards.
    const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPen dashed(Color::dsLine2, 1);
    // Dash lengths count in pen widths: with a pen of 1, six units drawn and four left out.
    dashed.setDashPattern({6, 4});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    QPainterPath outline;
    // The path runs half a unit inside the card, so its radius shrinks by the same half to stay
    // concentric with the card's corners.
    outline.addRoundedRect(edge, cornerRadius - 0.5, cornerRadius - 0.5);
    painter.drawPath(outline);

    const QFontMetricsF title(m_titleFont);
    const QFontMetricsF caption(m_captionFont);
    const qreal stackHeight = circleSize + spacing + title.height() + spacing + caption.height();
    // What the stack leaves over is split evenly above and below; from here top moves down past
    // each element in turn.
    qreal top = (height() - stackHeight) / 2;

    const QRectF circle((width() - circleSize) / 2, top, circleSize, circleSize);
    painter.setPen(QPen(Color::withOpacity(Color::dsAccent, 0.30), 1));
    painter.setBrush(Color::withOpacity(Color::dsAccent, 0.10));
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    DSSymbol::draw(painter, circle.center(), "plus", 16, Color::dsAccent);
    top += circleSize + spacing;

    painter.setFont(m_titleFont);
    painter.setPen(Color::dsFg);
    painter.drawText(QRectF(0, top, width(), title.height()), Qt::AlignHCenter | Qt::AlignTop,
        QStringLiteral("New project"));
    top += title.height() + spacing;
    painter.setFont(m_captionFont);
    painter.setPen(Color::dsFgDimmer);
    painter.drawText(QRectF(0, top, width(), caption.height()), Qt::AlignHCenter | Qt::AlignTop,
        QStringLiteral("Connect an AWS account"));

    if (hasFocus())
        DSShape::strokeInside(
            painter, rect(), cornerRadius, Color::withOpacity(Color::dsAccent, 0.6));
}
