#include "Views/ProjectCardText.h"
#include "Views/RootScreen.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

TEST(RootScreen, WorkspaceWhileSelectedElseWelcomeForAnEmptyStoreElseTheList)
{
    EXPECT_EQ(chooseRootScreen(true, false), RootScreen::workspace);
    // A selection outlives nothing: shown even when the store has just emptied.
    EXPECT_EQ(chooseRootScreen(true, true), RootScreen::workspace);
    EXPECT_EQ(chooseRootScreen(false, true), RootScreen::welcome);
    EXPECT_EQ(chooseRootScreen(false, false), RootScreen::projectList);
}

TEST(ProjectCardText, InitialIsTheFirstCharacterInUpperCase)
{
    const struct
    {
        std::string name;
        QString initial;
    } cases[] = {
        {"production", QStringLiteral("P")},
        {"Staging", QStringLiteral("S")},
        {"", QStringLiteral("P")},
        {"\u00e9quipe", QStringLiteral("\u00c9")},
        // A character of several code points stays whole.
        {"e\u0301tude", QStringLiteral("E\u0301")},
        {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 team", QStringLiteral("\U0001F1EB\U0001F1F7")},
        {"\u00dfcheme", QStringLiteral("SS")},
        {"42 accounts", QStringLiteral("4")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProjectCardText::initial(c.name), c.initial);
    }
}

TEST(ProjectCardText, AccountLineIsTheCreationDayInTheLocalesMediumStyle)
{
    // Noon local time, so the day is the same in every time zone the test may run in.
    const QDateTime noon(QDate(2025, 3, 4), QTime(12, 0), Qt::LocalTime);
    const Project::Date created {std::chrono::milliseconds(noon.toMSecsSinceEpoch())};

    const struct
    {
        QLocale locale;
        QString line;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Created Mar 4, 2025")},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QStringLiteral("Created 4 Mar 2025")},
        {QLocale(QLocale::French, QLocale::France), QStringLiteral("Created 4 mars 2025")},
        {QLocale(QLocale::Japanese, QLocale::Japan),
            QStringLiteral("Created 2025\u5e743\u67084\u65e5")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(ProjectCardText::accountLine(created, c.locale), c.line);
    }
}

} // namespace
