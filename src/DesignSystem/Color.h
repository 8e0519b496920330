#pragma once

#include <QColor>

// The colour tokens of the application's own screens. Opaque tokens are exact 8-bit sRGB
// values; the three line tokens are white at an opacity, kept at 16-bit precision so that
// 8 %, 14 % and 22 % are not rounded to the nearest 1/255.
struct Color
{
    Color() = delete;

    static constexpr QColor dsBg {0x0B, 0x0B, 0x12};
    static constexpr QColor dsBg1 {0x0E, 0x0E, 0x18};
    static constexpr QColor dsBg2 {0x14, 0x14, 0x23};
    static constexpr QColor dsBg3 {0x1A, 0x1A, 0x2B};
    static constexpr QColor dsElev1 {0x12, 0x12, 0x20};
    static constexpr QColor dsElev2 {0x17, 0x17, 0x2A};
    static constexpr QColor dsFg {0xF2, 0xF2, 0xF5};
    static constexpr QColor dsFgDim {0xA7, 0xA7, 0xB3};
    static constexpr QColor dsFgDimmer {0x6E, 0x6E, 0x7C};
    static constexpr QColor dsFgFaint {0x45, 0x45, 0x52};
    static constexpr QColor dsLine {
        QColor::Rgb, static_cast<ushort>(0.08 * 0xFFFF + 0.5), 0xFFFF, 0xFFFF, 0xFFFF};
    static constexpr QColor dsLine2 {
        QColor::Rgb, static_cast<ushort>(0.14 * 0xFFFF + 0.5), 0xFFFF, 0xFFFF, 0xFFFF};
    static constexpr QColor dsLine3 {
        QColor::Rgb, static_cast<ushort>(0.22 * 0xFFFF + 0.5), 0xFFFF, 0xFFFF, 0xFFFF};
    static constexpr QColor dsAccent {0xFF, 0x7A, 0x1A};
    static constexpr QColor dsAccent2 {0x2B, 0xD5, 0xFF};
    static constexpr QColor dsAccentInk {0x1A, 0x0A, 0x02};
    static constexpr QColor dsOk {0x7C, 0xE3, 0xB4};
    static constexpr QColor dsWarn {0xF4, 0xC5, 0x6A};
    static constexpr QColor dsCrit {0xFF, 0x6E, 0x82};
    static constexpr QColor dsInfo {0x8F, 0xE8, 0xFF};
    static constexpr QColor dsCompute {0xFF, 0xB8, 0x6B};
    static constexpr QColor dsStorage {0x6E, 0xE6, 0xC2};
    static constexpr QColor dsNet {0x8F, 0xE8, 0xFF};
    static constexpr QColor dsAnalytics {0xC4, 0xA3, 0xFF};
    static constexpr QColor dsIntegration {0xFF, 0x92, 0xC0};
    static constexpr QColor dsSecurity {0xF4, 0xC5, 0x6A};
    static constexpr QColor dsDevops {0xB8, 0xFF, 0x6E};
    static constexpr QColor dsPublicSub {0x7C, 0xE3, 0xB4};
    static constexpr QColor dsPrivateSub {0xC4, 0xA3, 0xFF};

    // `color` with its opacity multiplied by `opacity` (0...1): the "token at N %" of the
    // drawings, which keeps a line token's own opacity in the product.
    static QColor withOpacity(const QColor &color, qreal opacity)
    {
        QColor result = color;
        result.setAlphaF(color.alphaF() * static_cast<float>(opacity));
        return result;
    }
};
