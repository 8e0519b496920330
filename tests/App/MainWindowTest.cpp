#include "NimbrelApp.h"

#include <QApplication>
#include <QMainWindow>
#include <QPalette>
#include <QStyle>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(MainWindow, OpensDarkAtTheDefaultSize)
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

    std::unique_ptr<QMainWindow> window(NimbrelApp::makeMainWindow());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Nimbrel"));
    EXPECT_EQ(window->size(), QSize(1200, 800));
}

} // namespace
