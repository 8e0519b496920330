/*
 * Checks which geometry a window gets when its content asks for another size: none, or a rectangle
 * with the same top edge and horizontal centre.
 */
#include "Views/Wizard/SheetHeightSync.h"

#include <gtest/gtest.h>

namespace {

TEST(SheetHeightSync, ResizesOnlyBeyondHalfAPointKeepingTheTopEdgeAndTheCentre)
{
    const QRectF window(100, 200, 560, 400);
    struct Case
    {
        QSizeF content;
        std::optional<QRectF> expected;
    };
    // The centre lies at x = 100 + 560 / 2 = 380, so a width of 560.6 starts at 380 - 280.3 = 99.7
    // and one of 500 at 130. A difference of exactly 0.5 changes nothing, nor does a height that
    // is zero, negative or NaN.
    const std::vector<Case> cases = {
        {{560, 0}, std::nullopt},
        {{560, -5}, std::nullopt},
        {{560, qQNaN()}, std::nullopt},
        {{560.5, 400.5}, std::nullopt},
        {{560, 400.6}, QRectF(100, 200, 560, 400.6)},
        {{560.6, 400}, QRectF(99.7, 200, 560.6, 400)},
        // Growing and shrinking keep the top edge and the horizontal centre.
        {{560, 700}, QRectF(100, 200, 560, 700)},
        {{500, 300}, QRectF(130, 200, 500, 300)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            std::to_string(c.content.width()) + " x " + std::to_string(c.content.height()));
        const auto target = SheetHeightSync::targetGeometry(window, c.content);
        ASSERT_EQ(target.has_value(), c.expected.has_value());
        if (!target)
            continue;
        EXPECT_DOUBLE_EQ(target->x(), c.expected->x());
        EXPECT_DOUBLE_EQ(target->y(), c.expected->y());
        EXPECT_DOUBLE_EQ(target->width(), c.expected->width());
        EXPECT_DOUBLE_EQ(target->height(), c.expected->height());
        EXPECT_DOUBLE_EQ(target->center().x(), window.center().x());
    }
}

} // namespace
