#pragma once

#include "DesignSystem/DSFontFace.h"
#include "DesignSystem/FontWeight.h"

#include <QFont>

#include <string_view>

class QPaintDevice;

// The text fonts of the application's own screens: Inter for ordinary text, JetBrains Mono
// for codes, captions, counts and tags. Sizes are points in the drawings' sense, that is
// logical pixels; `target` is the device the text is drawn on (a PDF writer, an image), or
// none for the screen. Every call asks the font database afresh, so a font made after the
// registration gets the face even where an earlier one fell back to the system font.
class DSFont
{
public:
    DSFont() = delete;

    enum class Design { standard, monospaced };

    static QFont inter(qreal size, FontWeight weight, const QPaintDevice *target = nullptr);
    static QFont mono(qreal size, FontWeight weight, const QPaintDevice *target = nullptr);

    // The Inter face that carries a weight.
    static std::string_view interName(FontWeight weight);
    // The JetBrains Mono face that carries a weight.
    static std::string_view monoName(FontWeight weight);

    // The face at that size when the font database has it; otherwise the system font of the
    // design at that size and weight. The face carries its own weight, so `weight` only
    // applies to the fallback.
    static QFont font(const DSFontFace &face, qreal size, FontWeight weight, Design design,
        const QPaintDevice *target = nullptr);

    // The Qt point size that draws text `logicalPixels` high in the target's coordinates,
    // for the screen (no target) and for a PDF writer or image alike.
    static qreal qtPointSize(qreal logicalPixels, const QPaintDevice *target = nullptr);
};
