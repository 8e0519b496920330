#pragma once

#include "DesignSystem/DSSizedButtonStyle.h"

// The transparent bordered button, which gains a faint fill while pressed.
class DSGhostButtonStyle : public DSSizedButtonStyle<DSGhostButtonStyle>
{
public:
    using DSSizedButtonStyle::DSSizedButtonStyle;

    QColor textColor() const override;
    void paintBackground(QPainter &painter, const QRectF &body, bool pressed) const override;
};
