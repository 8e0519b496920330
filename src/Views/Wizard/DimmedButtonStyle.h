#pragma once

#include "DesignSystem/DSButtonStyle.h"

#include <memory>

// Another button style drawn at a fraction of its opacity, glow included: how a disabled
// footer button shows that it cannot be pressed.
class DimmedButtonStyle : public DSButtonStyle
{
public:
    DimmedButtonStyle(const DSButtonStyle &style, qreal opacity);
    DimmedButtonStyle(const DimmedButtonStyle &other);

    std::unique_ptr<DSButtonStyle> clone() const override;
    const DSButtonMetrics &metrics() const override { return m_style->metrics(); }
    QColor textColor() const override { return m_style->textColor(); }
    void paintBackground(QPainter &painter, const QRectF &body, bool pressed) const override
    {
        m_style->paintBackground(painter, body, pressed);
    }
    qreal opacity(bool pressed) const override { return m_opacity * m_style->opacity(pressed); }
    std::optional<Press> press() const override { return m_style->press(); }
    std::optional<Glow> glow() const override;

private:
    std::unique_ptr<DSButtonStyle> m_style;
    qreal m_opacity;
};
