/*
 * Drives a whole workspace window through its own buttons and rows and checks what its parts show
 * in answer. The first test calls static functions of WorkspaceModel; the others build a MainView
 * on a project from the shell fixture and click it. The fixture holds the far ends: a rescan stays
 * pending until the test fails or delivers it by index, and counters record which windows were
 * asked for. A finished rescan reaches the view through the event loop, so tests wait for the
 * rescan button to be enabled again before they look at the outcome.
 */
#include "Views/MainView.h"

#include "DesignSystem/DSAlertModifier.h"
#include "DesignSystem/DSAlertView.h"
#include "DesignSystem/DSButton.h"
#include "Services/AI/AIAnalysisError.h"
#include "Views/Map/InfrastructureMapView.h"
#include "Views/Map/MapAssessmentControls.h"
#include "Views/Map/MapAssessmentModel.h"
#include "Views/Map/ResourceDetailView.h"

#include "ViewModels/InfrastructureViewModel.h"
#include "Views/Sidebar/SidebarRow.h"
#include "Views/Sidebar/SidebarView.h"
#include "Views/WorkspaceModel.h"

#include "support/SampleRecords.h"
#include "support/ShellFixture.h"

#include <QLabel>
#include <QPromise>
#include <QToolButton>

namespace {

using Kind = AWSServiceType;
using Status = WorkspaceModel::Status;
using nimbrel::test::sampleGraph;
using nimbrel::test::waitUntil;

using nimbrel::test::graphOf;

TEST(WorkspaceModel, StatusItemAndInspectedResource)
{
    const InfrastructureGraph empty;
    const InfrastructureGraph one = graphOf({{"b-1", Kind::s3}});
    const InfrastructureGraph four = sampleGraph();
    // A running scan wins over the count: the graph holds 4 resources, yet the status is the
    // scanning text. The next check shows that this needs no graph at all.
    EXPECT_EQ(WorkspaceModel::status(true, &four),
        (Status {Status::Kind::scanning, QStringLiteral("Scanning\u2026")}));
    EXPECT_EQ(WorkspaceModel::status(true, nullptr).kind, Status::Kind::scanning);
    EXPECT_EQ(WorkspaceModel::status(false, &four),
        (Status {Status::Kind::count, QStringLiteral("4 resources")}));
    EXPECT_EQ(WorkspaceModel::status(false, &one).text, QStringLiteral("1 resources"));
    // An empty graph and a missing graph give the same status, so no "0 resources" text appears.
    EXPECT_EQ(WorkspaceModel::status(false, &empty).kind, Status::Kind::none);
    EXPECT_EQ(WorkspaceModel::status(false, nullptr).kind, Status::Kind::none);

    // The result must equal what find gives on the same graph, so it is the graph's own entry that
    // gets inspected. An unknown id, no id and no graph all end in nullptr rather than in an
    // error.
    EXPECT_EQ(
        WorkspaceModel::inspectedResource(std::string("i-1"), &four), four.resources.find("i-1"));
    EXPECT_EQ(WorkspaceModel::inspectedResource(std::string("gone"), &four), nullptr);
    EXPECT_EQ(WorkspaceModel::inspectedResource(std::nullopt, &four), nullptr);
    EXPECT_EQ(WorkspaceModel::inspectedResource(std::string("i-1"), nullptr), nullptr);
}

// Adds nothing to the shell fixture; it gives these tests a suite name of their own.
class MainViewTest : public nimbrel::test::ShellFixture
{ };

TEST_F(MainViewTest, OpeningShowsTheStoredGraphWithoutScanning)
{
    const auto project = addProject("prod", 0, sampleGraph());
    MainView view(project, context);
    view.resize(1200, 760);
    view.show();
    // Opening must touch neither the scanner nor the keychain; what is shown comes from the graph
    // stored with the project.
    EXPECT_TRUE(rescans.scans.empty() && rescans.keychainReads.empty());
    EXPECT_EQ(view.statusItem()->findChild<QLabel *>()->text(), QStringLiteral("4 resources"));
    EXPECT_TRUE(view.rescanButton()->isEnabled());
    EXPECT_FALSE(view.rescanErrorBanner()->isVisible());
    EXPECT_FALSE(view.inspector()->isVisible());
    EXPECT_GE(view.sidebar()->width(), 200);
    EXPECT_LE(view.sidebar()->width(), 320);
}

TEST_F(MainViewTest, ARescanShowsItsProgressAndAFailureUntilTheNextRescan)
{
    const auto project = addProject("prod", 0, sampleGraph());
    MainView view(project, context);
    view.resize(1200, 760);
    view.show();
    // Set before the rescans so that the end of the test can tell whether a new graph resets the
    // highlight.
    view.setSelectedServiceType(Kind::vpc);
    // The same label pointer is read after each rescan, so the status item has to change its
    // label's text and not replace the label.
    QLabel *status = view.statusItem()->findChild<QLabel *>();

    view.rescanButton()->click();
    // Checked straight after the click with no wait: the scanning state has to be set before
    // click() returns.
    EXPECT_EQ(status->text(), QStringLiteral("Scanning\u2026"));
    EXPECT_FALSE(view.rescanButton()->isEnabled());
    // Comparing the whole vector proves two things: the project's own keychain item was read, and
    // it was read once.
    EXPECT_EQ(rescans.keychainReads, std::vector<std::string> {"credentials-of-prod"});

    rescans.fail(0, "UnauthorizedOperation: You are not authorized (HTTP 403)");
    // The button is enabled again when the rescan has ended, whether it failed or succeeded, which
    // makes it the signal to wait for.
    ASSERT_TRUE(waitUntil([&] { return view.rescanButton()->isEnabled(); }));
    EXPECT_EQ(status->text(), QStringLiteral("4 resources")) << "the old graph stays";
    EXPECT_TRUE(view.rescanErrorBanner()->isVisible());
    // The scanner's message reaches the banner word for word.
    EXPECT_EQ(view.rescanErrorText(),
        QStringLiteral("UnauthorizedOperation: You are not authorized (HTTP 403)"));

    view.rescanButton()->click();
    EXPECT_FALSE(view.rescanErrorBanner()->isVisible()) << "cleared as the next rescan starts";
    // Index 1 is the second scan; the failed one keeps index 0.
    rescans.deliver(1, graphOf({{"q-1", Kind::sqs}, {"q-2", Kind::sqs}}));
    ASSERT_TRUE(waitUntil([&] { return view.rescanButton()->isEnabled(); }));
    EXPECT_EQ(status->text(), QStringLiteral("2 resources"));
    EXPECT_FALSE(view.rescanErrorBanner()->isVisible());
    EXPECT_EQ(view.selectedServiceType(), Kind::vpc) << "a rescan leaves the highlight alone";
    EXPECT_EQ(view.sidebar()->bannerText(), QStringLiteral("Filtered: VPC"));

    // A keychain without the project's item is a failure like any other.
    rescans.keychainFailure = KeychainError::itemNotFound();
    // Nothing is delivered or failed by hand here: the keychain error alone has to end the rescan
    // and enable the button again.
    view.rescanButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view.rescanButton()->isEnabled(); }));
    EXPECT_EQ(view.rescanErrorText(), QStringLiteral("No credentials found for this project."));
}

TEST_F(MainViewTest, AWorkspaceClosedDuringARescanIsLeftAlone)
{
    const auto project = addProject("prod", 0, sampleGraph());
    // Held by pointer so that the view can be destroyed in the middle of the test, while its
    // rescan is still pending.
    auto view = std::make_unique<MainView>(project, context);
    view->show();
    view->rescanButton()->click();
    view.reset();
    // The model outlives its workspace and stores what its rescan found.
    rescans.deliver(0, graphOf({{"b-1", Kind::s3}}));
    // The project started with the sample graph of 4 resources, so a size of 1 can come only from
    // the delivered graph. The project is asked because the view is gone by now.
    ASSERT_TRUE(waitUntil(
        [&] { return project->loadGraph() && project->loadGraph()->resources.size() == 1; }));
}

TEST_F(MainViewTest, TheInspectorIsOpenExactlyWhileAResourceIsSelected)
{
    const auto project = addProject("prod", 0, sampleGraph());
    MainView view(project, context);
    view.resize(1200, 760);
    view.show();

    view.setSelectedResourceID("i-1");
    EXPECT_TRUE(view.inspector()->isVisible());
    // The cast doubles as a type check: it gives null when the panel holds some other widget,
    // which is how the placeholder is recognised further down.
    const auto *detail = qobject_cast<ResourceDetailView *>(view.inspectorContent());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(view.map()->model().selectedResourceID(), "i-1") << "the map marks it too";
    // An id the graph does not hold keeps the panel, with its placeholder.
    view.setSelectedResourceID("i-gone");
    EXPECT_TRUE(view.inspector()->isVisible());
    EXPECT_EQ(qobject_cast<ResourceDetailView *>(view.inspectorContent()), nullptr);

    // Closing the panel clears the selection.
    QToolButton *close = nullptr;
    // The button is found by its accessible name, so renaming that for screen readers also breaks
    // this lookup.
    for (QToolButton *button : view.inspector()->findChildren<QToolButton *>()) {
        if (button->accessibleName() == QStringLiteral("Close"))
            close = button;
    }
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_EQ(view.selectedResourceID(), std::nullopt);
    EXPECT_FALSE(view.inspector()->isVisible());
}

TEST_F(MainViewTest, SidebarRowsToggleTheWorkspacesHighlight)
{
    const auto project = addProject("prod", 0, sampleGraph());
    MainView view(project, context);
    view.show();
    SidebarView *sidebar = view.sidebar();
    // The order counts as well as the content: the list is compared as a whole.
    EXPECT_EQ(sidebar->sectionHeaders(),
        (QStringList {QStringLiteral("NETWORKING"), QStringLiteral("COMPUTE")}));
    EXPECT_EQ(sidebar->bannerText(), QString()) << "no banner, no space for one";

    SidebarRow *ec2 = sidebar->rowFor(Kind::ec2);
    ASSERT_NE(ec2, nullptr);
    ec2->click();
    EXPECT_EQ(view.selectedServiceType(), Kind::ec2);
    EXPECT_EQ(view.map()->model().highlightedServiceType(), Kind::ec2);
    EXPECT_TRUE(ec2->selected());
    EXPECT_EQ(sidebar->bannerText(), QStringLiteral("Filtered: EC2"));

    // One kind is highlighted at a time, so picking another row deselects the first without a
    // click on it.
    sidebar->rowFor(Kind::vpc)->click();
    EXPECT_EQ(view.selectedServiceType(), Kind::vpc);
    EXPECT_FALSE(ec2->selected());
    // A second click on the selected row clears the highlight in the view, the map and the banner
    // together.
    sidebar->rowFor(Kind::vpc)->click();
    EXPECT_EQ(view.selectedServiceType(), std::nullopt);
    EXPECT_EQ(view.map()->model().highlightedServiceType(), std::nullopt);
    EXPECT_EQ(sidebar->bannerText(), QString());

    sidebar->rowFor(Kind::subnet)->click();
    sidebar->showAllButton()->click();
    EXPECT_EQ(view.selectedServiceType(), std::nullopt);
    EXPECT_FALSE(sidebar->rowFor(Kind::subnet)->selected());
}

TEST_F(MainViewTest, SidebarRowsUpdateInPlace)
{
    const auto project = addProject("prod", 0, graphOf({{"b-1", Kind::s3}, {"q-1", Kind::sqs}}));
    MainView view(project, context);
    view.show();
    SidebarRow *s3 = view.sidebar()->rowFor(Kind::s3);
    ASSERT_NE(s3, nullptr);
    // No real pointer moves in the test, so the hover state is set by a hand-made enter event.
    // sendEvent delivers it before returning.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(s3, &enter);
    ASSERT_TRUE(s3->hovering());

    view.rescanButton()->click();
    rescans.deliver(0, graphOf({{"b-1", Kind::s3}, {"b-2", Kind::s3}, {"t-1", Kind::sns}}));
    ASSERT_TRUE(waitUntil([&] { return view.rescanButton()->isEnabled(); }));
    // Compares addresses. A sidebar that rebuilt its rows would make a new widget, which would get
    // no enter event under a resting pointer and lose its hover state.
    EXPECT_EQ(view.sidebar()->rowFor(Kind::s3), s3) << "the same row, still under the pointer";
    EXPECT_TRUE(s3->hovering());
    EXPECT_EQ(s3->count(), 2);
    // A kind that is gone from the new graph loses its row, and a section left without rows loses
    // its header: only the sections of s3 and sns remain.
    EXPECT_EQ(view.sidebar()->rowFor(Kind::sqs), nullptr);
    ASSERT_NE(view.sidebar()->rowFor(Kind::sns), nullptr);
    EXPECT_EQ(view.sidebar()->sectionHeaders(),
        (QStringList {QStringLiteral("STORAGE & DATABASE"), QStringLiteral("INTEGRATION")}));
}

TEST_F(MainViewTest, SidebarFooterFollowsTheUpdateStateAndOpensItsWindows)
{
    const auto project = addProject("prod");
    MainView view(project, context);
    view.show();
    SidebarView *sidebar = view.sidebar();
    EXPECT_FALSE(sidebar->updateButton()->isVisible());
    EXPECT_TRUE(sidebar->bannerText().isEmpty()) << "a project without a graph lists nothing";
    EXPECT_TRUE(sidebar->sectionHeaders().isEmpty());

    // The button follows the update state while the view is open; nothing is reopened or refreshed
    // in between.
    updates.offer("1.4.0");
    ASSERT_TRUE(sidebar->updateButton()->isVisible());
    EXPECT_EQ(sidebar->updateButton()->text(), QStringLiteral("Update available \u00b7 1.4.0"));
    sidebar->updateButton()->click();
    EXPECT_EQ(updateWindowsOpened, 1);

    updates.nothingNew();
    EXPECT_FALSE(sidebar->updateButton()->isVisible());
    sidebar->settingsButton()->click();
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(MainViewTest, ARejectedAIKeysCardOpensTheSettings)
{
    const auto project = addProject("prod", 0, sampleGraph());
    MainView view(project, context);
    view.resize(1200, 760);
    view.show();
    MapAssessmentModel::Services services;
    services.providerType = [] { return AIProviderType::openAIAPI; };
    services.loadKey = [](AIAPIKeyStore::Provider) { return std::optional<std::string>("sk-x"); };
    services.analyze = [](std::shared_ptr<const InfrastructureGraph>) {
        QPromise<AIAssessment> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(
            AIAnalysisError::apiError(401, "OpenAI API: Incorrect API key provided.")));
        // The promise is local to the lambda, and QPromise cancels a future whose promise is
        // destroyed unfinished. Finishing it first lets the stored exception reach whoever reads
        // the future.
        promise.finish();
        return promise.future();
    };
    // The services must be replaced before the analysis starts, since the run calls them.
    view.map()->assessment().setServices(services);
    view.map()->assessment().runAIAnalysis();
    DSAlertModifier *card = view.map()->assessmentPresenter().errorCard();
    // The error arrives through the event loop; until then the modifier has no card and card() is
    // null.
    ASSERT_TRUE(waitUntil([&] { return card->card() != nullptr; }));
    ASSERT_NE(card->card()->primaryButton(), nullptr);
    // The title is worded for status 401 and differs from the message carried by the error, so
    // this checks the mapping from error to card.
    EXPECT_EQ(card->card()->content().title, "OpenAI API key was rejected");
    card->card()->primaryButton()->click();
    EXPECT_EQ(settingsOpened, 1);
}

} // namespace
