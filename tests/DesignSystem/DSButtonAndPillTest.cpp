/*
 * Lays buttons and pills out off screen, renders them to images and compares pixels and size hints
 * with figures worked out in the tests. Stage puts one button on a page of known colour; image()
 * renders the whole page, and the colour helpers locate the fill or blend the expected shade.
 * Button geometry and pixel coordinates are used interchangeably, so the page must render at one
 * image pixel per logical pixel. The fixture registers the bundled fonts before its tests measure
 * any text.
 */
#include "DesignSystem/Color.h"
#include "DesignSystem/DSButton.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSFontRegistrar.h"
#include "DesignSystem/DSGhostButtonStyle.h"
#include "DesignSystem/DSPill.h"
#include "DesignSystem/DSPrimaryButtonStyle.h"
#include "DesignSystem/DSSecondaryButtonStyle.h"
#include "support/WidgetTestHelpers.h"

#include <QFontMetricsF>
#include <QImage>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The page is painted in this colour and the blended expectations use it as their bottom layer, so
// both must go on reading the same constant.
constexpr QColor screenBackground = Color::dsBg;

// A button on a plain background with room around it, as a screen would hold it.
struct Stage
{
    // The page owns the button through Qt's parent link and deletes it in its own destructor, so
    // the button pointer must not be deleted by a test that uses Stage.
    QWidget page;
    DSButton *button;

    Stage(const QString &text, const DSButtonStyle &style)
    {
        // Without this the page would not paint its Window colour itself, and the pixels around
        // and beneath a translucent button would not be the known background.
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, screenBackground);
        page.setPalette(palette);
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(40, 40, 40, 40);
        button = new DSButton(text, style, &page);
        layout->addWidget(button, 0, Qt::AlignCenter);
        // Must be set before show(): the page then counts as visible and gets its layout, so
        // geometry() is valid, while no window appears on the screen.
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.show();
    }

    // Sets the down state directly instead of sending mouse events, then waits until the press
    // transition has reached its end value. An image taken earlier would catch the button halfway
    // between its two looks. The ASSERT only leaves this method, so a timeout marks the test as
    // failed but its remaining lines still run.
    void press(bool down)
    {
        button->setDown(down);
        // repaint() paints at once, whereas update() would leave the painting to a later turn of
        // the event loop.
        button->repaint();
        ASSERT_TRUE(nimbrel::test::waitUntil(
            [this, down] { return button->pressProgress() == (down ? 1.0 : 0.0); }, 2000));
    }

    // Renders the page rather than the button, so the image also holds the glow outside the
    // button's edges and the background that shows through it.
    QImage image() { return nimbrel::test::renderWidget(page); }
};

// Compares channel by channel and ignores alpha. With the default tolerance a red of 100 matches
// 97 to 103.
bool near(QRgb pixel, const QColor &color, int tolerance = 3)
{
    return std::abs(qRed(pixel) - color.red()) <= tolerance
        && std::abs(qGreen(pixel) - color.green()) <= tolerance
        && std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

// The area painted in exactly one colour: for the accent button, its fill without the glow.
QRectF boundsOf(const QImage &image, const QColor &color)
{
    // Starts as a null rectangle, which the union treats as nothing, so the first match sets the
    // bounds. If no pixel matches, the result has zero width and height.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixel(x, y), color))
                bounds |= QRect(x, y, 1, 1);
    return QRectF(bounds);
}

// Source-over blending on an opaque bottom: white at 0.06 over a channel of 10 gives 255 * 0.06 +
// 10 * 0.94, about 25.
QColor over(const QColor &top, qreal opacity, const QColor &bottom)
{
    return QColor::fromRgbF(
        static_cast<float>(top.redF() * opacity + bottom.redF() * (1 - opacity)),
        static_cast<float>(top.greenF() * opacity + bottom.greenF() * (1 - opacity)),
        static_cast<float>(top.blueF() * opacity + bottom.blueF() * (1 - opacity)));
}

class DSButtonTest : public ::testing::Test
{
protected:
    // Runs once, before the suite's first test. The font a test measures with and the one the
    // button draws with must resolve to the same face, or the size comparisons mean nothing.
    static void SetUpTestSuite() { DSFontRegistrar::registerBundledFonts(); }
};

TEST_F(DSButtonTest, SizesShareOnePaddingTable)
{
    struct Row
    {
        int index;
        qreal horizontal;
        qreal vertical;
        qreal labelSize;
    };
    // Columns are size index, horizontal padding, vertical padding and label size. Padding counts
    // on both sides: index 1 adds 2 * 16 = 32 to the text width and 2 * 10 = 20 to its height,
    // whichever of the three styles is used.
    const std::vector<Row> rows = {{0, 12, 6, 12}, {1, 16, 10, 13}, {2, 22, 14, 14.5}};
    const QString text = QStringLiteral("Continue");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.index);
        // Held as shared_ptr because a braced list can only copy its elements into the vector,
        // which unique_ptr does not allow.
        const std::vector<std::shared_ptr<DSButtonStyle>> styles = {
            std::make_shared<DSPrimaryButtonStyle>(
                static_cast<DSPrimaryButtonStyle::Size>(row.index)),
            std::make_shared<DSSecondaryButtonStyle>(
                static_cast<DSSecondaryButtonStyle::Size>(row.index)),
            std::make_shared<DSGhostButtonStyle>(static_cast<DSGhostButtonStyle::Size>(row.index)),
        };
        // The label at exactly its size, fractional ones included: measured at twice the
        // size, which Qt keeps whole, and halved.
        const QFontMetricsF doubled(DSFont::inter(2 * row.labelSize, FontWeight::semibold));
        const qreal width = doubled.horizontalAdvance(text) / 2;
        const qreal height = doubled.height() / 2;
        for (const auto &style : styles) {
            DSButton button(text, *style);
            EXPECT_NEAR(button.sizeHint().width(), width + 2 * row.horizontal, 1.0);
            EXPECT_NEAR(button.sizeHint().height(), height + 2 * row.vertical, 1.0);
        }
    }
}

TEST_F(DSButtonTest, SmallButtonsAreCapsulesLargeOnesRoundedRectangles)
{
    // Along the second pixel row, the fill of a corner of radius r starts
    // r - sqrt(r^2 - (r - 1.5)^2) in from the side: about 7 for an sm capsule (r = half its
    // height), 5 for radius 10.
    for (const auto size : {DSPrimaryButtonStyle::Size::sm, DSPrimaryButtonStyle::Size::lg}) {
        Stage stage(QStringLiteral("Continue"), DSPrimaryButtonStyle(size));
        const QImage image = stage.image();
        const QRect body = stage.button->geometry();
        const qreal r = size == DSPrimaryButtonStyle::Size::sm ? body.height() / 2.0 : 10.0;
        const qreal expected = r - std::sqrt(r * r - (r - 1.5) * (r - 1.5));
        // The second row's pixel centres lie 1.5 below the top edge, which is where the 1.5 in the
        // formula comes from. For r = 10 it gives 10 - sqrt(100 - 72.25), about 4.7.
        const int row = body.top() + 1;
        int firstFill = body.left();
        // The wide tolerance of 60 accepts fill pixels that are still slightly mixed with the
        // background at the curve. If no fill is found the scan stops at the right edge, and the
        // large distance fails the check below.
        while (firstFill < body.right() && !near(image.pixel(firstFill, row), Color::dsAccent, 60))
            ++firstFill;
        EXPECT_NEAR(firstFill - body.left(), expected, 1.0) << "height " << body.height();
    }
}

TEST_F(DSButtonTest, PrimarySinksWhilePressedAndReturnsWhenReleased)
{
    Stage stage(QStringLiteral("A long label for a measurable button"),
        DSPrimaryButtonStyle(DSPrimaryButtonStyle::Size::lg));
    const QRectF released = boundsOf(stage.image(), Color::dsAccent);
    stage.press(true);
    const QRectF pressed = boundsOf(stage.image(), Color::dsAccent);
    // The long label keeps rounding small against the 2 percent being measured: on a fill 300
    // pixels wide, one pixel is about 0.0033, inside the tolerance, while no shrinking at all
    // would be off by 0.02.
    EXPECT_NEAR(pressed.width() / released.width(), 0.98, 0.006);
    // The shrinking is centred, so the middle moves only by the sink of one pixel downwards and,
    // as the next check shows, not sideways.
    EXPECT_NEAR(pressed.center().y() - released.center().y(), 1.0, 0.5);
    EXPECT_NEAR(pressed.center().x(), released.center().x(), 0.5);
    stage.press(false);
    EXPECT_EQ(boundsOf(stage.image(), Color::dsAccent), released);
}

TEST_F(DSButtonTest, SecondaryDimsAndGhostFillsWhilePressed)
{
    // A point inside the body, left of the label.
    const auto sample = [](Stage &stage) {
        const QRect body = stage.button->geometry();
        // Eight pixels in is still padding for every size, since the narrowest horizontal padding
        // in the table above is 12.
        return stage.image().pixel(body.left() + 8, body.center().y());
    };

    Stage secondary(
        QStringLiteral("Continue"), DSSecondaryButtonStyle(DSSecondaryButtonStyle::Size::lg));
    EXPECT_TRUE(near(sample(secondary), Color::dsBg3, 1));
    secondary.press(true);
    // Tolerance 1 is needed here: the pressed shades lie close to the resting ones, and 6 percent
    // white lifts a channel by 15 at most.
    EXPECT_TRUE(near(sample(secondary), over(Color::dsBg3, 0.85, screenBackground), 1));

    Stage ghost(QStringLiteral("Continue"), DSGhostButtonStyle(DSGhostButtonStyle::Size::lg));
    EXPECT_TRUE(near(sample(ghost), screenBackground, 1));
    ghost.press(true);
    EXPECT_TRUE(near(sample(ghost), over(Qt::white, 0.06, screenBackground), 1));
    // The border stays: the top edge is lighter than the background inside.
    const QRect body = ghost.button->geometry();
    const QRgb edge = ghost.image().pixel(body.center().x(), body.top());
    EXPECT_GT(qRed(edge), qRed(over(Qt::white, 0.06, screenBackground).rgb()));
}

TEST_F(DSButtonTest, DisabledButtonsKeepTheirColours)
{
    // The enabled round shows that two separate stages render identically at all; only then does
    // equality in the disabled round say something about the disabled look.
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        Stage primary(
            QStringLiteral("Continue"), DSPrimaryButtonStyle(DSPrimaryButtonStyle::Size::md));
        Stage reference(
            QStringLiteral("Continue"), DSPrimaryButtonStyle(DSPrimaryButtonStyle::Size::md));
        primary.button->setEnabled(enabled);
        EXPECT_EQ(primary.image(), reference.image());
    }
}

TEST(DSButtonLifetime, AFocusedButtonWithAGlowCanBeDestroyed)
{
    // Losing the focus while being destroyed repaints, through the glow effect.
    QWidget window;
    auto *button = new DSButton(
        QStringLiteral("AI assess"), DSPrimaryButtonStyle(DSPrimaryButtonStyle::Size::sm), &window);
    window.show();
    button->setFocus();
    // The button must really hold the focus before it is deleted, otherwise its destruction would
    // not take the path under test.
    ASSERT_TRUE(nimbrel::test::waitUntil([&] { return button->hasFocus(); }));
    // Deleting a child removes it from its parent, so the window does not delete it again. Getting
    // past this line without a crash is the whole check.
    delete button;
    SUCCEED();
}

TEST(DSButtonLifetime, TheActivityIndicatorTakesTheSymbolsPlace)
{
    DSButton button(
        QStringLiteral("Analyzing\u2026"), DSPrimaryButtonStyle(DSPrimaryButtonStyle::Size::sm));
    button.setSymbol("sparkles", 11);
    const QSize withSymbol = button.sizeHint();
    button.setActivityIndicator(true);
    EXPECT_TRUE(button.showsActivityIndicator());
    // Symbol and ring share one slot of equal width. The steps build on each other: the symbol is
    // removed while the ring shows, then the ring goes too, and only then does the button become
    // narrower.
    EXPECT_EQ(button.sizeHint(), withSymbol);
    button.setSymbol("", 11);
    EXPECT_EQ(button.sizeHint(), withSymbol) << "the ring keeps its room without a symbol";
    button.setActivityIndicator(false);
    EXPECT_LT(button.sizeHint().width(), withSymbol.width());
}

TEST(DSPillTest, KindsFillBorderAndLetter)
{
    struct Row
    {
        DSPill::Kind kind;
        qreal fillOpacity;
        QColor text;
    };
    // The opacities are compared as alpha values: 0.10 is 25.5 and 0.12 is 30.6. With the
    // tolerance of 2.5, whole alphas 23 to 28 pass for the first and 29 to 33 for the second, so
    // the two stay distinguishable.
    const std::vector<Row> rows = {
        {DSPill::Kind::neutral, 0, Color::dsFgDim},
        {DSPill::Kind::good, 0.10, QColor(0x9D, 0xEE, 0xC7)},
        {DSPill::Kind::warn, 0.10, QColor(0xF6, 0xD5, 0x8A)},
        {DSPill::Kind::crit, 0.10, QColor(0xFF, 0x9A, 0xAA)},
        {DSPill::Kind::info, 0.10, Color::dsInfo},
        {DSPill::Kind::accent, 0.12, Color::dsAccent},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        // A run of dashes keeps the middle of the pill free of letters at the sample point.
        DSPill pill(QStringLiteral("us-east-1   MMMM"), row.kind);
        pill.resize(pill.sizeHint());
        const QImage image = nimbrel::test::renderWidget(pill);
        EXPECT_NEAR(qAlpha(image.pixel(pill.width() / 2 + 8, 2)), row.fillOpacity * 255, 2.5)
            << "fill just inside the top border";
        EXPECT_GT(
            qAlpha(image.pixel(pill.width() / 2, 0)), qAlpha(image.pixel(pill.width() / 2, 2)))
            << "border";
        // Only a fully opaque pixel shows the text colour unmixed, as letter edges blend with the
        // fill beneath. One such pixel is enough, and the flag ends both loops.
        bool textFound = false;
        for (int y = 0; y < image.height() && !textFound; ++y)
            for (int x = 0; x < image.width() && !textFound; ++x)
                textFound
                    = qAlpha(image.pixel(x, y)) == 255 && near(image.pixel(x, y), row.text, 2);
        EXPECT_TRUE(textFound) << "letters in the kind's text colour";
        // Padding 9 and 3 around the text at its natural size.
        const QFontMetricsF metrics(DSFont::mono(11, FontWeight::medium));
        EXPECT_NEAR(pill.sizeHint().height(), metrics.height() + 6, 1.0);
        EXPECT_NEAR(pill.sizeHint().width(), metrics.horizontalAdvance(pill.text()) + 18, 1.0);
    }
}

} // namespace
