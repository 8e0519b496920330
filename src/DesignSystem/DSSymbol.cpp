/*
 * Looks up a symbol name in a sorted constant table and paints the matching character from the
 * icon font. The point overload of draw() and pixmap() both go through the box overload, which
 * asks hasGlyph() and then either draws text or falls back to drawMissing(). The font family is
 * found on first use and kept in a static, as is the raw font that hasGlyph() tests, so the choice
 * of font stays fixed for the rest of the run. Sizes pass through boxSize(), which keeps a glyph
 * and its square in step.
 */
#include "DesignSystem/DSSymbol.h"

#include "DesignSystem/DSFont.h"
#include "DesignSystem/ResourceLocator.h"

#include <QFontDatabase>
#include <QPainter>
#include <QRawFont>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// clang-format off
constexpr std::array symbolTable = std::to_array<DSSymbol::Entry>({
    {"ant", "bug_report", 0xE868},
    {"arrow.clockwise", "refresh", 0xE5D5},
    {"arrow.counterclockwise", "replay", 0xE042},
    {"arrow.down.circle.fill", "arrow_circle_down", 0xF181},
    {"arrow.down.doc", "file_download", 0xE2C4},
    {"arrow.left.arrow.right", "swap_horiz", 0xE8D4},
    {"arrow.right.arrow.left", "compare_arrows", 0xE915},
    {"arrow.right.to.line", "keyboard_tab", 0xE31C},
    {"arrow.triangle.2.circlepath", "autorenew", 0xE863},
    {"arrow.triangle.branch", "call_split", 0xE0B6},
    {"arrow.triangle.merge", "call_merge", 0xE0B3},
    {"arrow.triangle.swap", "swap_calls", 0xE0D7},
    {"arrow.up.right.square", "open_in_new", 0xE89E},
    {"bell", "notifications_none", 0xE7F5},
    {"bell.badge", "notification_important", 0xE004},
    {"bolt", "bolt", 0xEA0B},
    {"bus", "directions_bus", 0xE530},
    {"checklist", "checklist", 0xE6B1},
    {"checkmark", "check", 0xE5CA},
    {"checkmark.circle.fill", "check_circle", 0xE86C},
    {"chevron.down", "expand_more", 0xE5CF},
    {"chevron.left", "chevron_left", 0xE5CB},
    {"chevron.left.forwardslash.chevron.right", "code", 0xE86F},
    {"chevron.right", "chevron_right", 0xE5CC},
    {"cloud", "cloud_queue", 0xE2C2},
    {"cpu", "memory", 0xE322},
    {"cursorarrow.click.2", "ads_click", 0xE762},
    {"cylinder", "storage", 0xE1DB},
    {"cylinder.split.1x2", "view_agenda", 0xE8E9},
    {"doc", "insert_drive_file", 0xE24D},
    {"doc.on.doc", "content_copy", 0xE14D},
    {"doc.richtext", "picture_as_pdf", 0xE415},
    {"doc.text.fill", "description", 0xE873},
    {"dollarsign.circle.fill", "monetization_on", 0xE263},
    {"exclamationmark.circle.fill", "error", 0xE000},
    {"exclamationmark.octagon.fill", "report", 0xE160},
    {"exclamationmark.triangle", "warning_amber", 0xF083},
    {"exclamationmark.triangle.fill", "warning", 0xE002},
    {"externaldrive", "save", 0xE161},
    {"flowchart", "account_tree", 0xE97A},
    {"gauge.with.dots.needle.67percent", "speed", 0xE9E4},
    {"gearshape", "settings", 0xE8B8},
    {"gearshape.2", "miscellaneous_services", 0xF10C},
    {"globe", "language", 0xE894},
    {"globe.americas", "public", 0xE80B},
    {"globe.badge.chevron.backward", "travel_explore", 0xE2DB},
    {"hammer", "hardware", 0xEA59},
    {"helm", "anchor", 0xF1CD},
    {"info.circle", "info_outline", 0xE88F},
    {"info.circle.fill", "info", 0xE88E},
    {"key", "vpn_key", 0xE0DA},
    {"line.3.horizontal.decrease.circle", "filter_list", 0xE152},
    {"lock", "lock_outline", 0xE899},
    {"lock.fill", "lock", 0xE897},
    {"lock.shield", "security", 0xE32A},
    {"magnifyingglass", "search", 0xE8B6},
    {"memorychip", "developer_board", 0xE30D},
    {"minus", "remove", 0xE15B},
    {"network", "lan", 0xEB2F},
    {"person.badge.key", "admin_panel_settings", 0xEF3D},
    {"plus", "add", 0xE145},
    {"point.3.connected.trianglepath.dotted", "share", 0xE80D},
    {"rectangle.3.group", "view_quilt", 0xE8F1},
    {"server.rack", "dns", 0xE875},
    {"shield", "shield", 0xE9E0},
    {"shield.fill", "shield", 0xE9E0},
    {"shippingbox", "inventory_2", 0xE1A1},
    {"sparkles", "auto_awesome", 0xE65F},
    {"square.and.arrow.up", "ios_share", 0xE6B8},
    {"square.on.square", "filter_none", 0xE3E0},
    {"square.split.2x2", "grid_view", 0xE9B0},
    {"square.stack.3d.up", "layers", 0xE53B},
    {"tablecells", "table_chart", 0xE265},
    {"target", "track_changes", 0xE8E1},
    {"trash", "delete_outline", 0xE92E},
    {"tray.2", "all_inbox", 0xE97F},
    {"wand.and.stars", "auto_fix_high", 0xE663},
    {"xmark.circle.fill", "cancel", 0xE5C9},
});
// clang-format on

// Material glyphs fill about 20 of their 24-unit square; drawn at 1.2 times the text size the
// visible icon is as tall as the text's symbols of that size.
constexpr qreal boxScale = 1.2;

// The lambda runs once, when the static is initialised; later calls return a reference to the same
// string. For a registered file the name is the one Qt reads from the font, not one derived from
// the file name.
const QString &iconFamily()
{
    // Registered once, on first use, from the resources; the system's copy of the same font
    // serves when the resources lack it.
    static const QString family = [] {
        if (const auto file = ResourceLocator::url(QStringLiteral("MaterialIcons-Regular"),
                QStringLiteral("ttf"), QStringLiteral("Fonts"))) {
            const int id = QFontDatabase::addApplicationFont(*file);
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            // A failed registration gives the id -1, for which Qt lists no families, so control
            // falls through to the fixed name below instead of reading the front of an empty list.
            if (!families.isEmpty())
                return families.front();
        }
        return QStringLiteral("Material Icons");
    }();
    return family;
}

// The measures follow the box, so the placeholder scales with the icon: a square 24 wide gets an
// inset of 2.88, a frame of 18.24, a pen about 1.7 wide and a 12-pixel question mark. Pen, brush
// and font are left changed, so the caller has to save and restore the painter.
void drawMissing(QPainter &painter, const QRectF &box, const QColor &tint)
{
    const qreal inset = box.width() * 0.12;
    const QRectF frame = box.adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(tint, std::max(1.0, box.width() / 14.0), Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    QFont font = painter.font();
    // Qt does not accept a pixel size of 0, which a tiny frame would truncate to, hence the lower
    // bound of 1.
    font.setPixelSize(std::max(1, static_cast<int>(frame.height() * 0.7)));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(frame, Qt::AlignCenter, QStringLiteral("?"));
}

} // namespace

std::span<const DSSymbol::Entry> DSSymbol::table()
{
    return symbolTable;
}

std::optional<char16_t> DSSymbol::codepoint(std::string_view name)
{
    // The binary search needs the table in ascending byte order of `name`; a row added out of
    // order may not be found, and can hide others. The search stops at the first name not less
    // than the one asked for, so "lock.open" lands on "lock.shield" and the equality test below
    // has to reject it.
    const auto it = std::lower_bound(symbolTable.begin(), symbolTable.end(), name,
        [](const Entry &e, std::string_view n) { return e.name < n; });
    if (it == symbolTable.end() || it->name != name)
        return std::nullopt;
    return it->codepoint;
}

// The font is set to the enlarged box size, not the text size: a symbol size of 20 asks DSFont for
// 24. The target is passed on so that the point size can be worked out for the device drawn on.
QFont DSSymbol::font(qreal size, const QPaintDevice *target)
{
    QFont result(iconFamily());
    result.setPointSizeF(DSFont::qtPointSize(boxSize(size), target));
    // A missing glyph must not be drawn from some other font.
    result.setStyleStrategy(QFont::NoFontMerging);
    return result;
}

bool DSSymbol::hasGlyph(std::string_view name)
{
    const std::optional<char16_t> cp = codepoint(name);
    if (!cp)
        return false;
    // Resolved once: the font that would really draw, which is the icon font only when the
    // font database has it.
    static const QRawFont raw = QRawFont::fromFont(font(16));
    // Qt substitutes another family when the requested one is absent, and that font could have a
    // character at the same code, so the family name is compared as well. The size of 16 used for
    // the raw font has no bearing on which characters it supports.
    return raw.isValid() && raw.familyName() == iconFamily() && raw.supportsCharacter(QChar(*cp));
}

qreal DSSymbol::boxSize(qreal size)
{
    return size * boxScale;
}

void DSSymbol::draw(
    QPainter &painter, const QRectF &box, std::string_view name, qreal size, const QColor &tint)
{
    // Pen, brush, font and render hints all change below, in drawMissing() too; the save and the
    // restore at the end keep that from reaching the caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal side = boxSize(size);
    // The box gives only the centre; the icon is neither scaled nor clipped to it. Size 20 in a 40
    // by 40 box at the origin gives a 24 by 24 square starting at (8, 8).
    const QRectF square(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    if (hasGlyph(name)) {
        painter.setFont(font(size, painter.device()));
        painter.setPen(tint);
        // hasGlyph() has just found the name in the table, so the optional holds a value here.
        painter.drawText(square, Qt::AlignCenter, QString(QChar(*codepoint(name))));
    } else {
        drawMissing(painter, square, tint);
    }
    painter.restore();
}

// Builds a square of exactly boxSize() around the point, so the box overload arrives at the same
// square again.
void DSSymbol::draw(
    QPainter &painter, QPointF centre, std::string_view name, qreal size, const QColor &tint)
{
    const qreal side = boxSize(size);
    draw(painter, QRectF(centre - QPointF(side / 2, side / 2), QSizeF(side, side)), name, size,
        tint);
}

QPixmap DSSymbol::pixmap(
    std::string_view name, qreal size, const QColor &tint, qreal devicePixelRatio)
{
    const qreal side = boxSize(size);
    // Rounding up keeps a fractional last pixel from being cut off: size 16 at ratio 2 needs 38.4
    // pixels and gets 39. The minimum of 1 avoids a null pixmap, which cannot be painted on.
    const int pixels = std::max(1, static_cast<int>(std::ceil(side * devicePixelRatio)));
    QPixmap image(pixels, pixels);
    // Set before the painter is opened, so that drawing below is in logical units and the square
    // of `side` covers the image at any ratio.
    image.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined until filled, and the glyph covers just part of it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter, QRectF(0, 0, side, side), name, size, tint);
    return image;
}
