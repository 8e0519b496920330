#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <span>
#include <string_view>

class QPainter;
class QPaintDevice;

// The icons the screens name by symbol name ("plus", "chevron.left", "shield", ...), drawn
// from the Material Icons font in any colour at any size. A name that has no glyph draws a
// dashed box with a question mark, so that a missing icon is seen rather than left blank.
class DSSymbol
{
public:
    DSSymbol() = delete;

    struct Entry
    {
        std::string_view name;
        // The Material Icons name, which keeps the table readable against the font's list.
        std::string_view materialName;
        char16_t codepoint;
    };

    // Every symbol name the application uses, sorted by name.
    static std::span<const Entry> table();

    static std::optional<char16_t> codepoint(std::string_view name);

    // Whether the name is in the table and the icon font draws its glyph.
    static bool hasGlyph(std::string_view name);

    // The icon font at the given symbol size (the font size of the text the icon stands in).
    static QFont font(qreal size, const QPaintDevice *target = nullptr);

    // The square an icon of that symbol size occupies, in the target's logical pixels.
    static qreal boxSize(qreal size);

    // Draws the icon centred in `box` (a square of boxSize() fits it exactly).
    static void draw(QPainter &painter, const QRectF &box, std::string_view name, qreal size,
        const QColor &tint);
    static void draw(
        QPainter &painter, QPointF centre, std::string_view name, qreal size, const QColor &tint);

    // The icon as an image, for menus and toolbars.
    static QPixmap pixmap(
        std::string_view name, qreal size, const QColor &tint, qreal devicePixelRatio = 1.0);
};
