// The new-project sheet as the main window presents it: from an empty store to the created
// project's workspace, with the keyboard alone.
#include "Views/ContentView.h"
#include "Views/MainView.h"
#include "Views/Map/InfrastructureMapView.h"
#include "Views/Map/MapCanvas.h"
#include "Views/WelcomeView.h"
#include "Views/Wizard/WizardView.h"

#include "DesignSystem/DSButton.h"

#include "support/FakeWizardServices.h"
#include "support/ScopedEnvironment.h"
#include "support/ShellFixture.h"

namespace {

using nimbrel::test::waitUntil;

class WizardInWindowTest : public nimbrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        // Both paths point into the fixture's directory, so AWS profiles on the machine that runs
        // the test cannot change which form the wizard shows.
        env.set("AWS_CONFIG_FILE", dir.filePath(QStringLiteral("config")).toStdString());
        env.set("AWS_SHARED_CREDENTIALS_FILE",
            dir.filePath(QStringLiteral("credentials")).toStdString());
        // Has to be in place before a test builds its ContentView from the context.
        context.wizardServices = fake.services();
    }

    // Keys go to whatever has the focus, so a wrong tab order fails the test. The focus must not
    // be null here.
    static void type(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    static void press(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
    }

    nimbrel::test::ScopedEnvironment env;
    nimbrel::test::FakeWizardServices fake;
};

TEST_F(WizardInWindowTest, FromTheWelcomeScreenToTheNewProjectsWorkspaceByKeyboard)
{
    ContentView view(context);
    view.resize(1200, 800);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_EQ(view.screen(), RootScreen::welcome);

    view.welcomeView()->newProjectButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    auto *sheet = qobject_cast<WizardView *>(view.newProjectSheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    // An active window may not have a focused widget yet, and the typing below needs one.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != nullptr; }));

    type(QStringLiteral("acme-production"));
    press(Qt::Key_Return);
    ASSERT_EQ(sheet->viewModel()->currentStep(), 1);
    // No click or Tab comes first: the step must put the keyboard into the access key field by
    // itself.
    type(QStringLiteral("AKIAEXAMPLE"));
    press(Qt::Key_Tab);
    type(QStringLiteral("secret"));
    press(Qt::Key_Return);
    ASSERT_EQ(sheet->viewModel()->currentStep(), 2);
    ASSERT_TRUE(waitUntil([&] { return sheet->viewModel()->scanComplete(); }));
    // Fetched before Return, because the sheet goes away with the next step and its view model
    // can't be asked afterwards.
    const auto created = sheet->viewModel()->createdProject();
    press(Qt::Key_Return);

    ASSERT_TRUE(waitUntil([&] { return view.newProjectSheet() == nullptr; }));
    EXPECT_EQ(view.screen(), RootScreen::workspace);
    ASSERT_NE(view.workspace(), nullptr);
    EXPECT_EQ(view.workspace()->project(), created);
    EXPECT_EQ(view.title(), QStringLiteral("acme-production"));
    ASSERT_TRUE(view.workspace()->viewModel()->graph());
    EXPECT_EQ(view.workspace()->viewModel()->graph()->resources.size(), 2u);
    EXPECT_TRUE(view.workspace()->map()->canvas()->isVisibleTo(&view));
    // The credentials were stored once, under the ID that the created project refers to.
    EXPECT_EQ(fake.keychain.count(created->credentialKeychainID()), 1u);
}

} // namespace
