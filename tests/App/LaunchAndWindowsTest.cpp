#include "App/MainWindow.h"
#include "App/WindowRegistry.h"
#include "AppDelegate.h"
#include "NimbrelApp.h"
#include "Platform/ProjectStore.h"
#include "ViewModels/UpdateController.h"
#include "Views/ContentView.h"
#include "Views/RootScreen.h"
#include "Views/SettingsView.h"
#include "Views/SoftwareUpdateView.h"

#include "support/DamagedStore.h"
#include "support/ShellFixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

TEST(AppDelegate, RunsTheLaunchStepsInOrderAndPassesOverOneThatFails)
{
    std::vector<std::string> ran;
    const auto step = [&](std::string name) { return [&ran, name] { ran.push_back(name); }; };
    AppDelegate::applicationDidFinishLaunching({
        step("fonts"),
        [&] {
            ran.push_back("legacy tokens");
            throw std::runtime_error("Keychain delete failed (OSStatus -25291)");
        },
        step("activate"),
        step("dark appearance"),
        step("update check"),
    });
    EXPECT_EQ(ran,
        (std::vector<std::string> {
            "fonts", "legacy tokens", "activate", "dark appearance", "update check"}));
}

TEST(NimbrelApp, TheBackgroundCheckReportsADamagedStoreAndPassesAHealthyOne)
{
    QTemporaryDir dir;
    const std::string damaged = dir.path().toStdString() + "/damaged.sqlite";
    const std::string healthy = dir.path().toStdString() + "/healthy.sqlite";
    nimbrel::test::makeStoreWithDamagedGraphPages(damaged);
    ProjectStore(healthy).insert(Project::create("fine", "us-east-1", "id"));

    std::vector<std::string> reported;
    QObject context;
    NimbrelApp::checkStoreInBackground(
        healthy, &context, [&](const std::string &damage) { reported.push_back(damage); });
    NimbrelApp::checkStoreInBackground(
        damaged, &context, [&](const std::string &damage) { reported.push_back(damage); });
    ASSERT_TRUE(nimbrel::test::waitUntil([&] { return !reported.empty(); }));
    QTest::qWait(200);
    ASSERT_EQ(reported.size(), 1u) << "the healthy store reports nothing";
    EXPECT_EQ(reported[0],
        "The project store \u201c" + damaged + "\u201d is damaged. It was left as it is.");

    // A window gone before the check ends is not called.
    auto gone = std::make_unique<QObject>();
    NimbrelApp::checkStoreInBackground(
        damaged, gone.get(), [&](const std::string &damage) { reported.push_back(damage); });
    gone.reset();
    QTest::qWait(300);
    EXPECT_EQ(reported.size(), 1u);
}

class WindowRegistryTest : public nimbrel::test::ShellFixture
{
protected:
    static std::vector<std::pair<QString, QKeySequence>> items(QMenu *menu)
    {
        std::vector<std::pair<QString, QKeySequence>> result;
        for (QAction *action : menu->actions())
            result.emplace_back(
                action->isSeparator() ? QStringLiteral("-") : action->text(), action->shortcut());
        return result;
    }
};

TEST_F(WindowRegistryTest, MainWindowsAreIndependentOverTheOneStore)
{
    const auto project = addProject("prod");
    WindowRegistry registry(context);
    MainWindow *first = registry.openMainWindow();
    MainWindow *second = registry.openMainWindow();
    EXPECT_EQ(registry.mainWindows(), (QList<MainWindow *> {first, second}));
    EXPECT_EQ(first->size(), QSize(1200, 800));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Nimbrel"));

    first->contentView()->setSelectedProject(project);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("prod"));
    EXPECT_EQ(second->contentView()->screen(), RootScreen::projectList);
    // A new window opens on the list even while another shows a project.
    EXPECT_EQ(registry.openMainWindow()->contentView()->screen(), RootScreen::projectList);

    first->close();
    ASSERT_TRUE(nimbrel::test::waitUntil([&] { return registry.mainWindows().size() == 2; }));
}

TEST_F(WindowRegistryTest, TheMenusOfAMainWindow)
{
    WindowRegistry registry(context);
    MainWindow *window = registry.openMainWindow();
    const QList<QAction *> menus = window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&Nimbrel"));
    EXPECT_EQ(items(menus[0]->menu()),
        (std::vector<std::pair<QString, QKeySequence>> {
            {QStringLiteral("About Nimbrel"), {}},
            {QStringLiteral("Check for Updates\u2026"), {}},
            {QStringLiteral("-"), {}},
            {QStringLiteral("Settings\u2026"), QKeySequence(Qt::CTRL | Qt::Key_Comma)},
            {QStringLiteral("-"), {}},
            {QStringLiteral("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q)},
        }));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("&File"));
    EXPECT_EQ(items(menus[1]->menu()),
        (std::vector<std::pair<QString, QKeySequence>> {
            {QStringLiteral("New Window"), QKeySequence(Qt::CTRL | Qt::Key_N)}}));

    menus[1]->menu()->actions()[0]->trigger();
    EXPECT_EQ(registry.mainWindows().size(), 2u);
}

TEST_F(WindowRegistryTest, OneSettingsWindowAndOneUpdateWindow)
{
    WindowRegistry registry(context);
    QWidget *settings = registry.showSettings();
    EXPECT_NE(qobject_cast<SettingsView *>(settings), nullptr);
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(registry.showSettings(), settings) << "asked again, the same window comes forward";
    context.openSettings();
    EXPECT_EQ(registry.settingsWindow(), settings);

    QWidget *update = registry.showSoftwareUpdate();
    EXPECT_EQ(update->windowTitle(), QStringLiteral("Software Update"));
    EXPECT_EQ(registry.showSoftwareUpdate(), update);

    // "Check for Updates…" and "Check Now" check, then show the one update window; a build
    // without a version says so there.
    update->close();
    MainWindow *window = registry.openMainWindow();
    QAction *checkForUpdates = window->menuBar()->actions()[0]->menu()->actions()[1];
    checkForUpdates->trigger();
    EXPECT_EQ(UpdateController::shared().state(),
        UpdateController::State::failed(UpdateController::developmentBuildMessage));
    QWidget *reopened = nullptr;
    ASSERT_TRUE(nimbrel::test::waitUntil([&] {
        reopened = qobject_cast<SoftwareUpdateView *>(QApplication::activeModalWidget())
            ? QApplication::activeModalWidget()
            : registry.showSoftwareUpdate();
        return reopened != nullptr && reopened->isVisible();
    }));
    Q_EMIT static_cast<SettingsView *>(settings)->checkNowRequested();
    EXPECT_EQ(registry.showSoftwareUpdate(), reopened) << "still the one window";

    // Escape closes either window; the next request makes a fresh one.
    settings->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    QTest::keyClick(settings, Qt::Key_Escape);
    ASSERT_TRUE(nimbrel::test::waitUntil([&] { return registry.settingsWindow() == nullptr; }));
    EXPECT_NE(registry.showSettings(), nullptr);
}

} // namespace
