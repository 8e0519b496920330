/*
 * Turns a weight and a size in logical pixels into a QFont. inter() and mono() choose a face by
 * weight and hand over to font(), which asks the font database for it and otherwise takes a system
 * font. Both branches then get their size from qtPointSize(), so a fallback is set at the same
 * size as the real face.
 */
#include "DesignSystem/DSFont.h"

#include "DesignSystem/ToQString.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>

namespace {

// Qt's reference for point sizes: a point is 1/72 inch.
constexpr qreal pointsPerInch = 72.0;
// The logical resolution of a screen when no screen is known (Qt's own default).
constexpr qreal defaultLogicalDpi = 96.0;

} // namespace

// Nine weights share four faces: those lighter than regular use Regular, those heavier than bold
// use Bold.
std::string_view DSFont::interName(FontWeight weight)
{
    switch (weight) {
    case FontWeight::ultraLight:
    case FontWeight::thin:
    case FontWeight::light:
    case FontWeight::regular:
        return "Inter-Regular";
    case FontWeight::medium:
        return "Inter-Medium";
    case FontWeight::semibold:
        return "Inter-SemiBold";
    case FontWeight::bold:
    case FontWeight::heavy:
    case FontWeight::black:
        return "Inter-Bold";
    }
    return "Inter-Regular";
}

// There are two faces, so a bold request gets Medium; if that is absent, the system fallback is
// still asked for bold.
std::string_view DSFont::monoName(FontWeight weight)
{
    switch (weight) {
    case FontWeight::medium:
    case FontWeight::semibold:
    case FontWeight::bold:
    case FontWeight::heavy:
    case FontWeight::black:
        return "JetBrainsMono-Medium";
    case FontWeight::ultraLight:
    case FontWeight::thin:
    case FontWeight::light:
    case FontWeight::regular:
        break;
    }
    return "JetBrainsMono-Regular";
}

QFont DSFont::inter(qreal size, FontWeight weight, const QPaintDevice *target)
{
    return font(DSFontFace::named(interName(weight)), size, weight, Design::standard, target);
}

QFont DSFont::mono(qreal size, FontWeight weight, const QPaintDevice *target)
{
    return font(DSFontFace::named(monoName(weight)), size, weight, Design::monospaced, target);
}

QFont DSFont::font(const DSFontFace &face, qreal size, FontWeight weight, Design design,
    const QPaintDevice *target)
{
    QFont result;
    if (face.isAvailable()) {
        result = QFont(toQString(face.family));
        // Several faces share one family name, so the weight set next is what selects this one.
        result.setWeight(face.weight);
    } else {
        result = QFontDatabase::systemFont(
            design == Design::monospaced ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
        result.setWeight(qtWeight(weight));
        if (design == Design::monospaced) {
            result.setStyleHint(QFont::Monospace);
            result.setFixedPitch(true);
        }
    }
    result.setItalic(false);
    result.setPointSizeF(qtPointSize(size, target));
    return result;
}

qreal DSFont::qtPointSize(qreal logicalPixels, const QPaintDevice *target)
{
    qreal dpi = defaultLogicalDpi;
    if (target != nullptr) {
        dpi = target->logicalDpiY();
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        dpi = screen->logicalDotsPerInchY();
    }
    // A resolution of zero would make the division below meaningless.
    if (dpi <= 0)
        dpi = defaultLogicalDpi;
    // At 96 dpi, 12 logical pixels become 9 points; at 1200 dpi they become 0.72. Converting back
    // at the same resolution gives 12 again.
    return logicalPixels * pointsPerInch / dpi;
}
