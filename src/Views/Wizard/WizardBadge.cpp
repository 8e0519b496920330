/*
 * Paints a fixed-size badge in one pass; the symbol and the strength of the tint are what differ
 * from badge to badge.
 */
#include "Views/Wizard/WizardBadge.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSShape.h"
#include "DesignSystem/DSSymbol.h"

#include <QPainter>

WizardBadge::WizardBadge(std::string symbol, qreal fillOpacity, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_fillOpacity(fillOpacity)
{
    setFixedSize(52, 52);
    setAttribute(Qt::WA_TranslucentBackground);
}

void WizardBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(rect());
    // The tint comes first so that the border and symbol lie on top; the border keeps its 0.30
    // opacity whatever the tint's.
    DSShape::fill(painter, shape, 14, Color::withOpacity(Color::dsAccent, m_fillOpacity));
    DSShape::strokeInside(painter, shape, 14, Color::withOpacity(Color::dsAccent, 0.30));
    DSSymbol::draw(painter, shape.center(), m_symbol, 24, Color::dsAccent);
}
