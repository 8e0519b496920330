/*
 * Wraps a clone of another button style and scales its opacity and glow; copying clones the
 * wrapped style again, so each copy owns its own.
 */
#include "Views/Wizard/DimmedButtonStyle.h"

#include "DesignSystem/Color.h"

DimmedButtonStyle::DimmedButtonStyle(const DSButtonStyle &style, qreal opacity)
    : m_style(style.clone())
    , m_opacity(opacity)
{ }

DimmedButtonStyle::DimmedButtonStyle(const DimmedButtonStyle &other)
    : DSButtonStyle(other)
    , m_style(other.m_style->clone())
    , m_opacity(other.m_opacity)
{ }

std::unique_ptr<DSButtonStyle> DimmedButtonStyle::clone() const
{
    return std::make_unique<DimmedButtonStyle>(*this);
}

std::optional<DSButtonStyle::Glow> DimmedButtonStyle::glow() const
{
    auto glow = m_style->glow();
    // A style without a glow passes its empty value on.
    if (glow)
        glow->color = Color::withOpacity(glow->color, m_opacity);
    return glow;
}
