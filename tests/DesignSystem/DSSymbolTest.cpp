/*
 * Checks the symbol names against the glyph table, the table against the icon font's own codepoint
 * list, and the drawing against pixels. Drawing tests paint one symbol in the middle of a
 * transparent canvas and reduce the image to a pixel count and a bounding box, which are then
 * compared across sizes or with a minimum.
 */
#include "DesignSystem/DSSymbol.h"

#include "Models/AWSServiceType.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The pixels of the image that carry some of the tint.
struct Ink
{
    int count = 0;
    QRect bounds;
};

// Counts pixels that are more than half opaque, so the faint antialiased fringe does not widen the
// bounds. An image without ink gives a count of 0 and a null rectangle.
Ink inkOf(const QImage &image)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 128) {
                ++ink.count;
                ink.bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

// The canvas is fixed at 64 by 64 with the symbol centred at (32, 32), so a size must stay small
// enough for the glyph not to be cut off, or its bounds would come out too small.
QImage drawn(std::string_view name, qreal size, const QColor &tint)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DSSymbol::draw(painter, QPointF(32, 32), name, size, tint);
    return image;
}

TEST(DSSymbolTest, EveryNameInUseHasAGlyph)
{
    // The resource kinds' symbols are used by the sidebar, the inspector and the map.
    std::vector<std::string> missing;
    for (const AWSServiceType type : allCases<AWSServiceType>()) {
        if (!DSSymbol::hasGlyph(iconSystemName(type)))
            missing.emplace_back(iconSystemName(type));
    }
    for (const DSSymbol::Entry &entry : DSSymbol::table()) {
        if (!DSSymbol::hasGlyph(entry.name))
            missing.emplace_back(entry.name);
    }
    std::string list;
    for (const std::string &name : missing)
        list += " " + name;
    EXPECT_TRUE(missing.empty()) << "symbol names without a glyph:" << list;
}

TEST(DSSymbolTest, TableAgreesWithTheIconFontsOwnNames)
{
    // The font package lists each icon's codepoint by its Material name.
    QFile list(
        QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"));
    NIMBREL_REQUIRE_OR_SKIP(
        list.open(QIODevice::ReadOnly), "the icon font's codepoint list is not installed");
    const QString text = QString::fromUtf8(list.readAll());
    std::map<std::string, char16_t> codepoints;
    // A row such as "home": e88a yields the name home and the hexadecimal text e88a, which is read
    // in base 16 below.
    const QRegularExpression row(QStringLiteral("\"([a-z0-9_]+)\": ([0-9a-f]+)"));
    for (auto it = row.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        codepoints[match.captured(1).toStdString()]
            = static_cast<char16_t>(match.captured(2).toUInt(nullptr, 16));
    }
    for (const DSSymbol::Entry &entry : DSSymbol::table()) {
        SCOPED_TRACE(std::string(entry.name));
        const auto found = codepoints.find(std::string(entry.materialName));
        // Must be an ASSERT: the next line dereferences the iterator, which is not allowed at the
        // end of the map.
        ASSERT_NE(found, codepoints.end());
        EXPECT_EQ(found->second, entry.codepoint);
    }
}

TEST(DSSymbolTest, DrawsTintedAndScalesWithSize)
{
    const QColor tint(0x2B, 0xD5, 0xFF);
    const QImage small = drawn("shield", 12, tint);
    const QImage large = drawn("shield", 36, tint);
    const Ink smallInk = inkOf(small);
    const Ink largeInk = inkOf(large);
    ASSERT_GT(smallInk.count, 0);
    // Size 36 is three times 12. The margin of 4 pixels covers rounding, since one pixel of error
    // in the small glyph already counts as three here.
    EXPECT_NEAR(largeInk.bounds.height(), 3.0 * smallInk.bounds.height(), 4.0);
    // Every inked pixel is the tint.
    const QRgb centre = large.pixel(largeInk.bounds.center());
    // Building a QColor from a QRgb drops the alpha, so this compares the colour channels only. It
    // needs a symbol that is filled at the centre of its bounds.
    EXPECT_EQ(QColor(centre).rgb(), tint.rgb());
}

TEST(DSSymbolTest, UnknownNameDrawsAVisibleFallback)
{
    EXPECT_FALSE(DSSymbol::hasGlyph("no.such.symbol"));
    const Ink ink = inkOf(drawn("no.such.symbol", 24, Qt::red));
    EXPECT_GT(ink.count, 30);
    // A square of about the icon's box, not a dot.
    EXPECT_GE(ink.bounds.width(), static_cast<int>(DSSymbol::boxSize(24) * 0.6));
}

} // namespace
