/*
 * Drives a window's root view through its screens: the welcome page with no projects, the list
 * once there are some, and the workspace of the selected one. The tests add projects through the
 * fixture, then act on the view by clicks, keys or direct calls. Screen changes are asserted right
 * after the action that causes them, while the cards in the grid are polled for. Deleting goes
 * through a message box, which the tests answer by picking a button by its role.
 */
#include "Views/ContentView.h"

#include "Views/MainView.h"
#include "Views/NewProjectCard.h"
#include "Views/ProjectCard.h"
#include "Views/ProjectPickerView.h"
#include "Views/WelcomeView.h"
#include "Views/Wizard/WizardView.h"

#include "DesignSystem/DSButton.h"

#include "support/SampleRecords.h"
#include "support/ShellFixture.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

using nimbrel::test::click;
using nimbrel::test::sampleGraph;
using nimbrel::test::waitUntil;

// The store, the context, removedCredentials and keychainFailure come from the base fixture, so a
// test can see which credentials were removed and make their removal fail.
class ContentViewTest : public nimbrel::test::ShellFixture
{
protected:
    // A window's content at the default size, on screen (offscreen).
    std::unique_ptr<ContentView> openWindow()
    {
        // Each view is built from the fixture's context, which is how two windows in one test come
        // to show the same projects.
        auto view = std::make_unique<ContentView>(context);
        view->resize(1200, 800);
        view->show();
        return view;
    }

    // Polls until the grid has a visible card for the project. On a timeout it returns what the
    // last poll found: null, or a card that is not visible yet.
    static ProjectCard *card(ContentView &view, const std::shared_ptr<Project> &project)
    {
        ProjectCard *found = nullptr;
        waitUntil([&] {
            found = view.projectPicker()->grid()->cardFor(project.get());
            return found != nullptr && found->isVisible();
        });
        return found;
    }

    // The names on the cards in reading order: row by row, left to right.
    static std::vector<std::string> namesInReadingOrder(ContentView &view)
    {
        std::vector<ProjectCard *> cards;
        for (ProjectCard *card : view.projectPicker()->grid()->findChildren<ProjectCard *>()) {
            // A widget counts as visible only if its parents are shown too, so the result is empty
            // while the list is not on screen.
            if (card->isVisible())
                cards.push_back(card);
        }
        // Pairs compare y first and x second: a card at x 236, y 0 comes before one at x 0, y 100.
        // Positions are relative to the parent, so this relies on the cards sharing one.
        std::sort(cards.begin(), cards.end(), [](ProjectCard *a, ProjectCard *b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        std::vector<std::string> names;
        for (ProjectCard *card : cards)
            names.push_back(card->project()->name());
        return names;
    }

    // Clicks the first button with the role. ASSERT_NE and FAIL need a void function and leave
    // only this helper, so after a failure here the calling test still runs on.
    static void answer(QMessageBox *box, QMessageBox::ButtonRole role)
    {
        ASSERT_NE(box, nullptr);
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) == role) {
                button->click();
                return;
            }
        }
        FAIL() << "no button of that role";
    }
};

TEST_F(ContentViewTest, WelcomeThenListThenWorkspaceAndBack)
{
    auto view = openWindow();
    EXPECT_EQ(view->screen(), RootScreen::welcome);
    EXPECT_TRUE(view->welcomeView()->isVisible());
    EXPECT_FALSE(view->allProjectsButton()->isVisible());
    EXPECT_TRUE(view->newProjectButton()->isVisible());
    EXPECT_EQ(view->title(), QStringLiteral("Nimbrel"));

    // A project stored from anywhere shows at once.
    const auto project = addProject("production", 0, sampleGraph());
    EXPECT_EQ(view->screen(), RootScreen::projectList);
    EXPECT_TRUE(view->projectPicker()->isVisible());
    EXPECT_EQ(view->projectPicker()->headerText(), QStringLiteral("YOUR PROJECTS \u00b7 1"));

    ProjectCard *opened = card(*view, project);
    ASSERT_NE(opened, nullptr);
    click(*opened);
    ASSERT_EQ(view->screen(), RootScreen::workspace);
    EXPECT_EQ(view->workspace()->project(), project);
    EXPECT_TRUE(view->workspace()->isVisible());
    EXPECT_EQ(view->title(), QStringLiteral("production"));
    EXPECT_TRUE(view->allProjectsButton()->isVisible());
    EXPECT_TRUE(view->newProjectButton()->isVisible());
    QToolButton *rescan = view->workspace()->rescanButton();
    ASSERT_NE(rescan, nullptr);
    EXPECT_TRUE(rescan->isVisible());

    view->allProjectsButton()->click();
    EXPECT_EQ(view->screen(), RootScreen::projectList);
    EXPECT_FALSE(view->allProjectsButton()->isVisible());
    EXPECT_EQ(view->title(), QStringLiteral("Nimbrel"));

    // From the keyboard: Tab reaches the card, Return opens it.
    ProjectCard *again = card(*view, project);
    ASSERT_NE(again, nullptr);
    // Gives the card the focus with the reason Tab would give, without sending the key; Return
    // then goes straight to the card.
    again->setFocus(Qt::TabFocusReason);
    QTest::keyClick(again, Qt::Key_Return);
    EXPECT_EQ(view->screen(), RootScreen::workspace);
}

TEST_F(ContentViewTest, NewestFirstWithTheNewProjectCardLast)
{
    // The number is an age, larger meaning older. The projects are added in neither age order nor
    // its reverse, so the expected order can only come from sorting.
    addProject("oldest", 30);
    addProject("newest", 0);
    addProject("middle", 10);
    auto view = openWindow();
    ASSERT_TRUE(waitUntil([&] { return namesInReadingOrder(*view).size() == 3; }));
    EXPECT_EQ(
        namesInReadingOrder(*view), (std::vector<std::string> {"newest", "middle", "oldest"}));
    EXPECT_EQ(view->projectPicker()->headerText(), QStringLiteral("YOUR PROJECTS \u00b7 3"));

    // Four columns fit 1200 points, so the new-project card ends the first row.
    const NewProjectCard *last = view->projectPicker()->grid()->newProjectCard();
    // Holds only while all four cards share a row: with three columns the new-project card would
    // start a second row at the left edge.
    for (const ProjectCard *card : view->projectPicker()->grid()->findChildren<ProjectCard *>())
        EXPECT_LT(card->x(), last->x());
    EXPECT_EQ(ProjectGrid::columnCount(1200), 4);
    EXPECT_EQ(ProjectGrid::columnCount(300), 1);
    // The width adds up to 64 + 440 + 16 = 520.
    EXPECT_EQ(ProjectGrid::columnCount(2 * 32 + 2 * 220 + 16), 2);

    // A project created later comes first.
    addProject("latest", -1);
    ASSERT_TRUE(waitUntil([&] { return namesInReadingOrder(*view).size() == 4; }));
    EXPECT_EQ(namesInReadingOrder(*view).front(), "latest");
}

TEST_F(ContentViewTest, DeletingAsksFirstAndCanBeCancelled)
{
    const auto project = addProject("prod");
    auto view = openWindow();

    // The call returns with the question still open, and nothing is deleted until it is answered.
    view->deleteProject(project);
    QMessageBox *question = messageBox(*view);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(),
        QStringLiteral("Delete \u201cprod\u201d? Its saved credentials are removed too."));
    // The text contains the project's name, and as plain text any markup in a name is shown
    // literally.
    EXPECT_EQ(question->textFormat(), Qt::PlainText);
    // Return lands on Cancel; Escape cancels too.
    EXPECT_EQ(question->defaultButton(), question->escapeButton());
    QTest::keyClick(question, Qt::Key_Escape);
    // The first question must be gone before the second is asked, or the next lookup could meet
    // the wrong box.
    ASSERT_TRUE(waitUntil([&] { return !question->isVisible(); }));
    EXPECT_EQ(store.projects().size(), 1u);
    EXPECT_TRUE(removedCredentials.empty());

    view->deleteProject(project);
    answer(messageBox(*view), QMessageBox::DestructiveRole);
    // Comparing with a list of one entry also shows that the cancelled attempt removed nothing.
    EXPECT_EQ(removedCredentials, std::vector<std::string> {"credentials-of-prod"});
    EXPECT_TRUE(store.projects().empty());
    // The test's own pointer keeps the object alive after the store has let go of it, so its
    // deleted mark can still be read.
    EXPECT_TRUE(project->isDeleted());
    EXPECT_EQ(view->screen(), RootScreen::welcome) << "the last project gone";
}

TEST_F(ContentViewTest, AKeychainThatCannotDeleteKeepsTheProject)
{
    const auto project = addProject("prod");
    // This failure must stop the whole deletion: the project stays in the store, is not marked
    // deleted and keeps its workspace open. The code returns in the error text checked below.
    keychainFailure = KeychainError::osError(-25308);
    auto view = openWindow();
    view->setSelectedProject(project);

    view->deleteProject(project);
    answer(messageBox(*view), QMessageBox::DestructiveRole);
    EXPECT_EQ(store.projects().size(), 1u);
    EXPECT_FALSE(project->isDeleted());
    EXPECT_EQ(view->screen(), RootScreen::workspace);

    // The question has been answered, so the box found now is the one reporting the failure.
    QMessageBox *error = messageBox(*view);
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->text().contains(QStringLiteral("\u201cprod\u201d was not deleted.")))
        << error->text().toStdString();
    EXPECT_TRUE(error->text().contains(QStringLiteral("Keychain error: -25308")))
        << error->text().toStdString();
}

TEST_F(ContentViewTest, WindowsFollowEachOthersCreationsAndDeletions)
{
    // The age of 5 places this project behind the one added later with the default age, so front()
    // tells the two apart.
    const auto shared = addProject("shared", 5);
    auto first = openWindow();
    auto second = openWindow();
    first->setSelectedProject(shared);
    EXPECT_EQ(second->screen(), RootScreen::projectList) << "each window has its own selection";

    const auto created = addProject("created in another window");
    ASSERT_TRUE(waitUntil([&] { return namesInReadingOrder(*second).size() == 2; }));
    EXPECT_EQ(namesInReadingOrder(*second).front(), "created in another window");
    // A project created elsewhere refreshes the lists but does not pull a window out of its open
    // workspace.
    EXPECT_EQ(first->screen(), RootScreen::workspace);

    // Deleted in the second window: the first, which shows it, goes back to its list.
    second->deleteProject(shared);
    answer(messageBox(*second), QMessageBox::DestructiveRole);
    EXPECT_EQ(first->screen(), RootScreen::projectList);
    EXPECT_EQ(first->selectedProject(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return namesInReadingOrder(*first).size() == 1; }));

    // With the last project gone there is no list to show, so both windows fall back to the
    // welcome page.
    second->deleteProject(created);
    answer(messageBox(*second), QMessageBox::DestructiveRole);
    EXPECT_EQ(first->screen(), RootScreen::welcome);
    EXPECT_EQ(second->screen(), RootScreen::welcome);
}

TEST_F(ContentViewTest, AnotherProjectGetsAFreshWorkspace)
{
    const auto a = addProject("a", 1, sampleGraph());
    const auto b = addProject("b", 0, sampleGraph("other"));
    auto view = openWindow();
    view->setSelectedProject(a);
    MainView *workspaceA = view->workspace();
    // These two selections serve as marks: they survive if the workspace is kept and are empty in
    // a new one.
    workspaceA->setSelectedServiceType(AWSServiceType::vpc);
    workspaceA->setSelectedResourceID("vpc-1");

    view->setSelectedProject(a);
    EXPECT_EQ(view->workspace(), workspaceA) << "the same project keeps its workspace";
    EXPECT_EQ(workspaceA->selectedServiceType(), AWSServiceType::vpc);

    // As the wizard's Done selects a new project while one is open.
    view->setSelectedProject(b);
    ASSERT_NE(view->workspace(), nullptr);
    // The old workspace may already be destroyed, so from here its pointer is only compared and
    // not followed.
    EXPECT_NE(view->workspace(), workspaceA);
    EXPECT_EQ(view->workspace()->project(), b);
    EXPECT_EQ(view->workspace()->selectedServiceType(), std::nullopt);
    EXPECT_EQ(view->workspace()->selectedResourceID(), std::nullopt);
    EXPECT_EQ(view->title(), QStringLiteral("b"));
}

TEST_F(ContentViewTest, EveryNewProjectButtonPresentsOneSheetWhoseDoneOpensTheProject)
{
    auto view = openWindow();
    // Runs one way of asking for a new project and tells whether a visible wizard came up. It then
    // rejects the sheet and waits until the view has let go of it, so that the next press starts
    // with none open.
    const auto sheetOpens = [&](auto press) {
        press();
        QDialog *sheet = view->newProjectSheet();
        // qobject_cast gives null for a null sheet, so the wait, which dereferences it, is reached
        // only when there is a wizard.
        const bool opened = qobject_cast<WizardView *>(sheet) != nullptr
            && waitUntil([&] { return sheet->isVisible(); });
        if (sheet != nullptr) {
            sheet->reject();
            waitUntil([&] { return view->newProjectSheet() == nullptr; });
        }
        return opened;
    };
    EXPECT_TRUE(sheetOpens([&] { view->welcomeView()->newProjectButton()->click(); }));
    EXPECT_TRUE(sheetOpens([&] { view->newProjectButton()->click(); }));
    // Added only now because the welcome page needs an empty store, while the card in the grid
    // needs the list on screen.
    const auto existing = addProject("existing", 5);
    EXPECT_TRUE(sheetOpens([&] { view->projectPicker()->grid()->newProjectCard()->click(); }));

    // While it is open, asking again brings no second sheet.
    view->setSelectedProject(existing);
    view->newProjectButton()->click();
    QDialog *sheet = view->newProjectSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // click() is a direct call and not a mouse event, so the sheet's modality does not hold it
    // back and the second request really arrives.
    view->newProjectButton()->click();
    EXPECT_EQ(view->newProjectSheet(), sheet);
    // Counting the wizards would also reveal a second one that newProjectSheet() does not return.
    EXPECT_EQ(view->findChildren<WizardView *>().size(), 1);

    // "Done" with the project it created: that project's workspace replaces the open one.
    const auto created = addProject("created");
    // Emitting the signal replaces a walk through the wizard's steps. The cast relies on the sheet
    // being a WizardView, which sheetOpens checked for the same button.
    Q_EMIT static_cast<WizardView *>(sheet)->projectChosen(created);
    EXPECT_EQ(view->screen(), RootScreen::workspace);
    EXPECT_EQ(view->workspace()->project(), created);
}

} // namespace
