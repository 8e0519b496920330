#include "NimbrelApp.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

TEST(Appearance, FusionWithADarkPaletteBeforeAnyWindow)
{
    // The test main applies the app's appearance before any widget exists, as the app does.
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    const QPalette palette = QApplication::palette();
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
        SCOPED_TRACE(static_cast<int>(role));
        EXPECT_LT(palette.color(role).lightness(), 64);
    }
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        EXPECT_GT(palette.color(role).lightness(), 192);

    // The launch step applies it again: nothing changes, the style is not made anew.
    const QStyle *style = QApplication::style();
    NimbrelApp::applyDarkAppearance(*qApp);
    EXPECT_EQ(QApplication::style(), style);
    EXPECT_EQ(QApplication::palette(), palette);
}

} // namespace
