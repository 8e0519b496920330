#pragma once

#include "DesignSystem/DSSizedButtonStyle.h"

// The dark filled, bordered button, dimmed while pressed.
class DSSecondaryButtonStyle : public DSSizedButtonStyle<DSSecondaryButtonStyle>
{
public:
    using DSSizedButtonStyle::DSSizedButtonStyle;

    QColor textColor() const override;
    void paintBackground(QPainter &painter, const QRectF &body, bool pressed) const override;
    qreal opacity(bool pressed) const override;
};
