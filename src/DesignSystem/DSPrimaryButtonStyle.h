#pragma once

#include "DesignSystem/DSSizedButtonStyle.h"

// The accent button: dark text on the accent, a soft accent glow, and a slight sinking press.
class DSPrimaryButtonStyle : public DSSizedButtonStyle<DSPrimaryButtonStyle>
{
public:
    using DSSizedButtonStyle::DSSizedButtonStyle;

    QColor textColor() const override;
    void paintBackground(QPainter &painter, const QRectF &body, bool pressed) const override;
    std::optional<Press> press() const override;
    std::optional<Glow> glow() const override;
};
