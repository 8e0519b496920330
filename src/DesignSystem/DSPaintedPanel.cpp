/*
 * Passes every repaint to the stored function, which must not be empty: calling an empty
 * std::function throws.
 */
#include "DesignSystem/DSPaintedPanel.h"

#include <QPainter>

DSPaintedPanel::DSPaintedPanel(Paint paint, QWidget *parent)
    : QWidget(parent)
    , m_paint(std::move(paint))
{ }

void DSPaintedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_paint(painter, QRectF(rect()));
}
