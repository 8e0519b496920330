/*
 * Runs the new-project sheet on a temporary store and fake services, through its name, credentials
 * and scan steps. Each test opens its own sheet, moves on by keys, clicks or direct calls on the
 * view model, and then compares three places: the widgets, the view model and the stored projects.
 * Entering the scan step starts the scan, so failures and gates must be set on the fake
 * beforehand. Connection tests and scans finish later, which is why their results are awaited.
 */
#include "Views/Wizard/WizardView.h"

#include "DesignSystem/DSPill.h"
#include "DesignSystem/DSPlainText.h"
#include "Platform/ProjectStore.h"
#include "Views/Wizard/DSRegionPicker.h"
#include "Views/Wizard/ScanProgressBar.h"
#include "Views/Wizard/SegmentedControl.h"
#include "Views/Wizard/ServiceTile.h"
#include "Views/Wizard/SpinnerButton.h"
#include "Views/Wizard/WizardButton.h"
#include "Views/Wizard/WizardFooter.h"
#include "Views/Wizard/WizardLabel.h"
#include "Views/Wizard/WizardStepCredentials.h"
#include "Views/Wizard/WizardStepName.h"
#include "Views/Wizard/WizardStepScan.h"
#include "Views/Wizard/WizardTextField.h"

#include "support/FakeWizardServices.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDefaults.h"
#include "support/WidgetTestHelpers.h"

#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using nimbrel::test::waitUntil;
using Mode = WizardViewModel::CredentialMode;

// Gives each test an empty store in a directory of its own. No AWS files exist there at first, so
// the credentials step starts in keys mode unless a test writes a config file before it opens the
// sheet.
class WizardViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its directory.
        ASSERT_TRUE(dir.isValid());
        env.set("AWS_CONFIG_FILE", path("config"));
        env.set("AWS_SHARED_CREDENTIALS_FILE", path("credentials"));
        store = std::make_unique<ProjectStore>(path("projects.sqlite"));
    }

    std::string path(const char *name) const
    {
        return dir.filePath(QString::fromLatin1(name)).toStdString();
    }

    // A sheet on screen with the keyboard in it.
    std::unique_ptr<WizardView> openSheet()
    {
        // The sheet works on the fixture's store. Tests hold it in a local variable, so it is gone
        // before the store is.
        auto sheet = std::make_unique<WizardView>(*store, nullptr, fake.services());
        sheet->show();
        sheet->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        QCoreApplication::processEvents();
        return sheet;
    }

    // Handles the queued events after the key, so the step and the focus are up to date when the
    // next line of a test looks at them.
    static void press(QWidget *target, Qt::Key key)
    {
        QTest::keyClick(target, key);
        QCoreApplication::processEvents();
    }

    // The key goes where the keyboard is, as a person's would.
    static void pressInFocus(Qt::Key key) { press(QApplication::focusWidget(), key); }

    // Returns null when another step is on screen. The pointer belongs to the step shown now, so
    // ask again after each change of step.
    template<typename Step> static Step *step(const WizardView &sheet)
    {
        return qobject_cast<Step *>(sheet.stepView());
    }

    // Waits instead of looking once, because the focus can arrive some time after the step or the
    // button that receives it.
    static bool focusIsOn(const QWidget *widget)
    {
        return waitUntil([widget] { return QApplication::focusWidget() == widget; }, 2000);
    }

    // Fills in the name and goes on to the credentials step.
    void toCredentials(WizardView &sheet)
    {
        sheet.viewModel()->setProjectName("acme-production");
        sheet.viewModel()->setCurrentStep(1);
        QCoreApplication::processEvents();
    }

    nimbrel::test::TemporaryDefaults defaults;
    nimbrel::test::ScopedEnvironment env;
    nimbrel::test::FakeWizardServices fake;
    QTemporaryDir dir;
    // Declared after dir and so destroyed before it: the store goes away before the directory that
    // holds its file.
    std::unique_ptr<ProjectStore> store;
};

TEST_F(WizardViewTest, RegionMenuListsEveryRegionAndMarksTheOptInOnes)
{
    auto sheet = openSheet();
    DSRegionPicker *picker = step<WizardStepName>(*sheet)->regionPicker();
    const QList<QAction *> items = picker->menu()->actions();
    // The counts cover the whole menu: 34 entries, 17 of them opt-in. A region added to the list
    // or moved to the other group needs new numbers here.
    ASSERT_EQ(items.size(), 34);
    int marked = 0;
    for (QAction *item : items)
        marked += item->text().endsWith(QStringLiteral("  (opt-in)")) ? 1 : 0;
    EXPECT_EQ(marked, 17);
    EXPECT_EQ(items[0]->text(), QStringLiteral("US East (N. Virginia) · us-east-1"));
    EXPECT_EQ(picker->button()->text(), QStringLiteral("US East (N. Virginia) · us-east-1"));
    // Null and not just hidden: the hint exists only while an opt-in region is selected.
    EXPECT_EQ(picker->hint(), nullptr);

    // Choosing an opt-in region shows the hint; a standard one takes it away.
    QAction *capeTown = *std::find_if(items.begin(), items.end(),
        [](QAction *item) { return item->data().toString() == QStringLiteral("af-south-1"); });
    // Chooses the entry without opening the menu. It was found by the region code in its data, so
    // its position and label don't matter.
    capeTown->trigger();
    EXPECT_EQ(sheet->viewModel()->selectedRegion(), "af-south-1");
    EXPECT_EQ(picker->button()->text(), QStringLiteral("Africa (Cape Town) · af-south-1"));
    ASSERT_NE(picker->hint(), nullptr);
    EXPECT_EQ(picker->hint()->plainText(),
        QStringLiteral("Africa (Cape Town) is an opt-in region. Make sure it's enabled in your AWS "
                       "account (Account → AWS Regions)."));
    // This one is chosen by position, and the next line checks that the ninth entry is eu-west-1;
    // reordering the menu breaks it.
    items[8]->trigger();
    EXPECT_EQ(sheet->viewModel()->selectedRegion(), "eu-west-1");
    EXPECT_EQ(picker->hint(), nullptr);
}

TEST_F(WizardViewTest, ReturnPressesContinueOnlyWhileItIsEnabledAndEscapeCloses)
{
    auto sheet = openSheet();
    auto *name = step<WizardStepName>(*sheet)->nameField();
    ASSERT_TRUE(focusIsOn(name));

    pressInFocus(Qt::Key_Return);
    EXPECT_EQ(sheet->viewModel()->currentStep(), 0);
    // Spaces alone don't count as a name, so Continue stays disabled and Return has nothing to
    // press.
    QTest::keyClicks(name, QStringLiteral("   "));
    EXPECT_FALSE(sheet->footer()->continueButton()->isEnabled());
    pressInFocus(Qt::Key_Return);
    EXPECT_EQ(sheet->viewModel()->currentStep(), 0);

    QTest::keyClicks(name, QStringLiteral("acme"));
    // The name follows the three spaces typed before, and the model keeps them as typed.
    EXPECT_EQ(sheet->viewModel()->projectName(), "   acme");
    pressInFocus(Qt::Key_Return);
    EXPECT_EQ(sheet->viewModel()->currentStep(), 1);

    // The credentials step is incomplete: Return does nothing there either.
    auto *credentials = step<WizardStepCredentials>(*sheet);
    ASSERT_NE(credentials, nullptr);
    ASSERT_TRUE(focusIsOn(credentials->accessKeyField()));
    pressInFocus(Qt::Key_Return);
    EXPECT_EQ(sheet->viewModel()->currentStep(), 1);

    // The spy must exist before the key is pressed, or the signal would be missed.
    QSignalSpy rejected(sheet.get(), &QDialog::rejected);
    pressInFocus(Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_FALSE(sheet->isVisible());
    // Typing a name stores nothing; up to here no scan step has been reached to create a project.
    EXPECT_TRUE(store->projects().empty());
}

TEST_F(WizardViewTest, FocusLandsInTheFirstFieldOfEachStepAndTabRunsInReadingOrder)
{
    auto sheet = openSheet();
    auto *name = step<WizardStepName>(*sheet);
    ASSERT_TRUE(focusIsOn(name->nameField()));
    QTest::keyClicks(name->nameField(), QStringLiteral("acme"));
    // The list starts after the name field and ends with it, so the loop also proves that Tab
    // wraps around within the sheet.
    const std::vector<QWidget *> projectOrder = {name->regionPicker()->button(),
        sheet->footer()->cancelButton(), sheet->footer()->continueButton(), name->nameField()};
    for (QWidget *next : projectOrder) {
        pressInFocus(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }

    pressInFocus(Qt::Key_Return);
    auto *credentials = step<WizardStepCredentials>(*sheet);
    ASSERT_TRUE(focusIsOn(credentials->accessKeyField()));
    QTest::keyClicks(credentials->accessKeyField(), QStringLiteral("AKIAEXAMPLE"));
    pressInFocus(Qt::Key_Tab);
    // Typed wherever Tab led; the next line proves that this was the secret field.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret"));
    EXPECT_EQ(sheet->viewModel()->secretAccessKey(), "secret");
    // Both fields are filled by now, and that matters: Tab skips disabled widgets, so with an
    // empty form the test and Continue buttons would drop out of this order. It begins after the
    // secret field and wraps round to the access key field.
    const std::vector<QWidget *> credentialsOrder = {credentials->testButton(),
        sheet->footer()->backButton(), sheet->footer()->continueButton(), credentials->policyLink(),
        credentials->modeControl(), credentials->accessKeyField()};
    for (QWidget *next : credentialsOrder) {
        pressInFocus(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
    // A keyboard focus ring is drawn on a focused button.
    pressInFocus(Qt::Key_Backtab);
    // Three steps back from the access key field: over the mode control and the policy link to
    // Continue, the reverse of the order above.
    pressInFocus(Qt::Key_Backtab);
    pressInFocus(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), sheet->footer()->continueButton());
    EXPECT_TRUE(static_cast<WizardButton *>(sheet->footer()->continueButton())->showsFocusRing());

    // The scan step: "Retry scan" after a failure, "Done" once a scan completes.
    fake.scanFailures = 1;
    // Continue has the focus, so Return enters the scan step, which starts the scan that is set to
    // fail once.
    pressInFocus(Qt::Key_Return);
    auto *scan = step<WizardStepScan>(*sheet);
    ASSERT_NE(scan, nullptr);
    ASSERT_TRUE(waitUntil([&] { return scan->showsFailure(); }));
    ASSERT_TRUE(focusIsOn(scan->retryButton()));
    // Space presses the focused retry button. The one failure is used up, so this scan completes.
    pressInFocus(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return sheet->viewModel()->scanComplete(); }));
    EXPECT_TRUE(focusIsOn(sheet->footer()->doneButton()));
}

TEST_F(WizardViewTest, ProfilesOnScreenPutAnUntouchedFormInProfileModeWithThePickerFocused)
{
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the sheet opens and reads the profiles. One profile uses SSO and the other a role,
    // which gives the hint a case for and a case against.
    std::ofstream(path("config")) << "[profile corp & co]\nsso_session = corp\n"
                                     "[profile ops]\nrole_arn = arn:aws:iam::1:role/r\n";
    auto sheet = openSheet();
    toCredentials(*sheet);
    auto *credentials = step<WizardStepCredentials>(*sheet);
    // With profiles to choose from and nothing typed yet, the step switches to profile mode on its
    // own.
    EXPECT_EQ(sheet->viewModel()->credentialMode(), Mode::profile);
    EXPECT_EQ(credentials->modeControl()->selectedIndex(), 0);
    ASSERT_TRUE(focusIsOn(credentials->profilePicker()));
    ASSERT_EQ(credentials->profilePicker()->count(), 2);
    // Profile names are text, "&" included.
    EXPECT_EQ(credentials->profilePicker()->itemText(0),
        QStringLiteral("corp & co  ·  IAM Identity Center (SSO)"));
    EXPECT_TRUE(credentials->signInHint()->isVisibleTo(sheet.get()));
    EXPECT_EQ(credentials->signInHint()->plainText(),
        QStringLiteral("SSO sessions expire. If the test fails, run aws sso login --profile corp "
                       "& co in a terminal and try again."));

    credentials->profilePicker()->setCurrentIndex(1);
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user,
    // so the test sends it by hand.
    Q_EMIT credentials->profilePicker()->activated(1);
    EXPECT_EQ(sheet->viewModel()->selectedProfileName(), "ops");
    EXPECT_FALSE(credentials->signInHint()->isVisibleTo(sheet.get()));
    // A selected profile is enough to continue; no connection test has run.
    EXPECT_TRUE(sheet->footer()->continueButton()->isEnabled());
}

TEST_F(WizardViewTest, ResultPillShowsFailuresUpToSixtyCharactersAndLongerOnesBelowIt)
{
    auto sheet = openSheet();
    toCredentials(*sheet);
    auto *credentials = step<WizardStepCredentials>(*sheet);
    auto model = sheet->viewModel();
    EXPECT_FALSE(credentials->resultPill()->isVisibleTo(sheet.get()));

    // Exactly at the limit: 60 characters still fit in the pill, while 61 move below it and leave
    // a general text in their place.
    const std::string sixty(60, 'x');
    // Puts the result straight into the model, so no connection test runs and the length is under
    // the test's control.
    model->setConnectionTestResult(ConnectionTestResult::failure(sixty));
    EXPECT_TRUE(credentials->resultPill()->isVisibleTo(sheet.get()));
    EXPECT_EQ(
        credentials->resultPill()->text(), QStringLiteral("✕ ") + QString::fromStdString(sixty));
    EXPECT_EQ(credentials->resultPill()->kind(), DSPill::Kind::crit);
    EXPECT_FALSE(credentials->errorDetail()->isVisibleTo(sheet.get()));

    model->setConnectionTestResult(ConnectionTestResult::failure(sixty + "!"));
    EXPECT_EQ(credentials->resultPill()->text(), QStringLiteral("✕ Connection failed"));
    EXPECT_TRUE(credentials->errorDetail()->isVisibleTo(sheet.get()));
    EXPECT_EQ(credentials->errorDetail()->plainText(), QString::fromStdString(sixty + "!"));

    // A mode change clears the result, and switching back does not bring it back.
    credentials->modeControl()->setFocus();
    // Profile mode is the segment on the left. No config file was written, so it shows the box for
    // an empty profile list.
    press(credentials->modeControl(), Qt::Key_Left);
    EXPECT_EQ(model->credentialMode(), Mode::profile);
    EXPECT_FALSE(credentials->resultPill()->isVisibleTo(sheet.get()));
    EXPECT_TRUE(credentials->emptyProfilesBox()->isVisibleTo(sheet.get()));
    press(credentials->modeControl(), Qt::Key_Right);
    EXPECT_FALSE(credentials->resultPill()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(credentials->errorDetail()->isVisibleTo(sheet.get()));
}

TEST_F(WizardViewTest, AConnectedTestWhoseProbeCouldNotTellSaysSoUnderThePill)
{
    // The connection itself succeeds and only the check for write access fails, with a network
    // error that says nothing about the permissions.
    fake.probeFailure
        = std::make_exception_ptr(AWS::AWSError(AWS::AWSError::Kind::network, "Connection reset."));
    auto sheet = openSheet();
    toCredentials(*sheet);
    auto *credentials = step<WizardStepCredentials>(*sheet);
    sheet->viewModel()->setAccessKeyID("AKIAEXAMPLE");
    sheet->viewModel()->setSecretAccessKey("secret");
    ASSERT_TRUE(credentials->testButton()->isEnabled());
    credentials->testButton()->setFocus(Qt::TabFocusReason);
    press(credentials->testButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !sheet->viewModel()->isTestingConnection(); }));
    // The button was disabled while it ran; the keyboard is back on it.
    EXPECT_TRUE(focusIsOn(credentials->testButton()));
    EXPECT_EQ(credentials->resultPill()->text(), QStringLiteral("✓ Connected (17 regions)"));
    EXPECT_EQ(credentials->resultPill()->kind(), DSPill::Kind::good);
    EXPECT_TRUE(credentials->writeCheckNote()->isVisibleTo(sheet.get()));
    EXPECT_EQ(credentials->writeCheckNote()->text(),
        QStringLiteral("Write access could not be checked."));
    // An unknown answer is not treated as write access found: it gives a note and no alert.
    EXPECT_EQ(credentials->writePermissionAlert(), nullptr);
}

TEST_F(WizardViewTest, TheWritePermissionAlertsButtonsDoWhatTheySay)
{
    struct Case
    {
        const char *button;
        bool opensPolicy;
        bool clearsTheForm;
    };
    // "Go back" and Escape must act alike and empty the form. The other two keep the keys, and
    // "View minimal policy" also opens one link.
    const std::vector<Case> cases = {
        {"View minimal policy", true, false},
        {"Continue anyway", false, false},
        {"Go back", false, true},
        {"Escape", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        // A new sheet for each case, so the keys and the result of one case cannot reach the next.
        auto sheet = openSheet();
        toCredentials(*sheet);
        auto *credentials = step<WizardStepCredentials>(*sheet);
        std::vector<QUrl> opened;
        // Collects the links instead of opening a browser, which lets the test compare them below.
        credentials->setURLOpener([&opened](const QUrl &url) { opened.push_back(url); });
        auto model = sheet->viewModel();
        model->setAccessKeyID("AKIAEXAMPLE");
        model->setSecretAccessKey("secret");
        nimbrel::test::click(*credentials->testButton());
        ASSERT_TRUE(waitUntil([&] { return credentials->writePermissionAlert() != nullptr; }));
        QMessageBox *alert = credentials->writePermissionAlert();
        // The alert can exist before it is on screen, and the buttons and Escape are tried on the
        // visible one.
        ASSERT_TRUE(waitUntil([&] { return alert->isVisible(); }));
        EXPECT_EQ(alert->text(), QStringLiteral("Write permissions detected"));
        EXPECT_EQ(alert->buttons().size(), 3);
        EXPECT_TRUE(credentials->resultPill()->isVisibleTo(sheet.get()));

        if (std::string(c.button) == "Escape") {
            QTest::keyClick(alert, Qt::Key_Escape);
        } else {
            for (QAbstractButton *button : alert->buttons()) {
                if (button->text() == QString::fromLatin1(c.button))
                    button->click();
            }
        }
        // Once this holds, the step has let go of the alert, and the pointer taken above must not
        // be used again.
        ASSERT_TRUE(waitUntil([&] { return credentials->writePermissionAlert() == nullptr; }));
        EXPECT_FALSE(model->showWritePermissionAlert());
        EXPECT_EQ(opened.size(), c.opensPolicy ? 1u : 0u);
        if (c.opensPolicy) {
            EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://nimbrel.app/iam-policy.json")));
        }
        // A cleared form shows in five places that have to agree: both keys in the model, the
        // pill, Continue and the text of the field.
        EXPECT_EQ(model->accessKeyID().empty(), c.clearsTheForm);
        EXPECT_EQ(model->secretAccessKey().empty(), c.clearsTheForm);
        EXPECT_EQ(credentials->resultPill()->isVisibleTo(sheet.get()), !c.clearsTheForm);
        EXPECT_EQ(sheet->footer()->continueButton()->isEnabled(), !c.clearsTheForm);
        EXPECT_EQ(credentials->accessKeyField()->text().isEmpty(), c.clearsTheForm);
        // Clearing the form does not switch the mode, even though the form now counts as empty.
        EXPECT_EQ(model->credentialMode(), Mode::keys);
    }
}

TEST_F(WizardViewTest, DoneAfterARetryHandsTheSecondProjectToTheWindow)
{
    // One failure: the first scan fails, and the retry then succeeds.
    fake.scanFailures = 1;
    auto sheet = openSheet();
    toCredentials(*sheet);
    auto model = sheet->viewModel();
    model->setAccessKeyID("AKIAEXAMPLE");
    model->setSecretAccessKey("secret");
    nimbrel::test::click(*sheet->footer()->continueButton());
    auto *scan = step<WizardStepScan>(*sheet);
    ASSERT_NE(scan, nullptr);
    ASSERT_TRUE(waitUntil([&] { return scan->showsFailure(); }));
    EXPECT_EQ(scan->errorText()->plainText(),
        QStringLiteral("AuthFailure: AWS was not able to validate the provided access credentials "
                       "(HTTP 401)"));
    EXPECT_TRUE(sheet->footer()->backButton()->isVisible());
    EXPECT_FALSE(sheet->footer()->doneButton()->isEnabled());
    // Kept to show later that the retry made another project and did not reuse this one.
    const auto failed = model->createdProject();

    // Back and Continue again start nothing: the failure stays.
    nimbrel::test::click(*sheet->footer()->backButton());
    nimbrel::test::click(*sheet->footer()->continueButton());
    // Fetched again, because going back and forth may have replaced the step's view.
    scan = step<WizardStepScan>(*sheet);
    QCoreApplication::processEvents();
    EXPECT_TRUE(scan->showsFailure());
    // Still one project: entering the step a second time did not create another or start a new
    // scan.
    EXPECT_EQ(store->projects().size(), 1u);

    nimbrel::test::click(*scan->retryButton());
    ASSERT_TRUE(waitUntil([&] { return model->scanComplete(); }));
    EXPECT_EQ(scan->title()->text(), QStringLiteral("Scan complete"));
    EXPECT_EQ(scan->percentage()->text(), QStringLiteral("100%"));
    // The total and the single tile tell the same story: both resources that the fake scan finds
    // are of one kind, VPC.
    EXPECT_EQ(scan->stepLine()->text(), QStringLiteral("2 resources discovered"));
    ASSERT_EQ(scan->tiles().size(), 1);
    EXPECT_EQ(scan->tiles()[0]->label(), QStringLiteral("VPC"));
    EXPECT_EQ(scan->tiles()[0]->countLabel(), QStringLiteral("2"));

    std::shared_ptr<Project> chosen;
    QObject::connect(sheet.get(), &WizardView::projectChosen,
        [&chosen](const std::shared_ptr<Project> &project) { chosen = project; });
    ASSERT_TRUE(sheet->footer()->doneButton()->isEnabled());
    nimbrel::test::click(*sheet->footer()->doneButton());
    ASSERT_TRUE(chosen);
    // The window gets the project of the successful scan. The failed one stays in the store, so
    // the count below is 2.
    EXPECT_NE(chosen, failed);
    EXPECT_EQ(chosen, model->createdProject());
    EXPECT_TRUE(chosen->loadGraph());
    EXPECT_EQ(store->projects().size(), 2u);
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
}

TEST_F(WizardViewTest, WhileAScanRunsOnlyADisabledDoneIsShownAndTheAreaFitsTheStep)
{
    nimbrel::test::Gate gate;
    // The scan waits at the gate until the test releases it, which leaves time to look at the
    // sheet while it runs. It has to be set before the scan step is entered.
    fake.scanGate = &gate;
    auto sheet = openSheet();
    EXPECT_EQ(sheet->footer()->leftText(), QStringLiteral("Step 1 of 3"));
    toCredentials(*sheet);
    EXPECT_TRUE(sheet->footer()->showsKeyringNote());
    sheet->viewModel()->setAccessKeyID("AKIAEXAMPLE");
    sheet->viewModel()->setSecretAccessKey("secret");
    sheet->viewModel()->setCurrentStep(2);
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return sheet->viewModel()->scanner().isScanning(); }));
    EXPECT_EQ(sheet->footer()->leftText(), QStringLiteral("Step 3 of 3"));
    // Back is hidden while the scan runs and returns once it has completed, as checked below.
    EXPECT_FALSE(sheet->footer()->backButton()->isVisible());
    EXPECT_TRUE(sheet->footer()->doneButton()->isVisible());
    EXPECT_FALSE(sheet->footer()->doneButton()->isEnabled());
    // Done is disabled, so Return must not close the sheet in the middle of a scan.
    pressInFocus(Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    auto *scan = step<WizardStepScan>(*sheet);
    EXPECT_EQ(scan->title()->text(), QStringLiteral("Scanning infrastructure"));
    EXPECT_EQ(scan->percentage()->text(), QStringLiteral("0%"));
    // Even at 0% the bar keeps a fill of 4 points, so there is something to see from the start.
    EXPECT_DOUBLE_EQ(scan->bar()->fillWidth(), 4);
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return sheet->viewModel()->scanComplete(); }));
    EXPECT_TRUE(sheet->footer()->backButton()->isVisible());

    // The area is exactly as tall as the measured step, up to 560 points.
    ASSERT_TRUE(waitUntil(
        [&] { return sheet->stepArea()->height() == std::min(sheet->stepHeight(), 560); }));
    // Rules out a step that was not measured: a height of 0 would also satisfy the check above.
    EXPECT_GT(sheet->stepHeight(), 100);
}

TEST_F(WizardViewTest, AScanStillRunningWhenTheSheetIsCancelledEndsInItsProject)
{
    nimbrel::test::Gate gate;
    fake.scanGate = &gate;
    auto sheet = openSheet();
    toCredentials(*sheet);
    sheet->viewModel()->setAccessKeyID("AKIAEXAMPLE");
    sheet->viewModel()->setSecretAccessKey("secret");
    sheet->viewModel()->setCurrentStep(2);
    QCoreApplication::processEvents();
    // The project has to exist before the sheet is closed, because afterwards the sheet cannot be
    // asked for it.
    ASSERT_TRUE(waitUntil([&] { return sheet->viewModel()->createdProject() != nullptr; }));
    const auto project = sheet->viewModel()->createdProject();
    // A QPointer watches the model without owning it. A shared pointer held here would keep the
    // model alive and make the checks below meaningless.
    QPointer<WizardViewModel> model = sheet->viewModel().get();

    // Escape on the scan step closes the sheet; the scan goes on without it.
    sheet->reject();
    sheet.reset();
    // Carries out the deletions that Qt has put off, so a model that had been left for deletion
    // would be gone by the next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(model);
    gate.release();
    // The scan's result reaches the project although no window is left to show it.
    ASSERT_TRUE(waitUntil([&] { return project->infrastructureJSON().has_value(); }));
    ASSERT_TRUE(waitUntil([&] {
        // The model goes away once the scan has ended, again by a deferred deletion, so each round
        // of the wait has to carry those out itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return model.isNull();
    }));
    // Closing the sheet did not take the project out of the store.
    EXPECT_EQ(store->projects().size(), 1u);
}

} // namespace
