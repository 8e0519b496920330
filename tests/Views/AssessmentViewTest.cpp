/*
 * Drives the assessment sheet through clicks, key presses, the clipboard and the save dialog, then
 * reads back what its widgets show. One sample review feeds all the tests; its repeated entries,
 * unsorted ranks and markup each provoke a particular rule of the display. The copy test runs
 * against real time, because the feedback ends by itself. The export tests look for the dialog
 * among the application's top-level windows and emit its signal themselves, in place of a user
 * choosing a file.
 */
#include "Views/AssessmentView.h"
#include "Views/AssessmentPrintout.h"
#include "Views/AssessmentText.h"

#include "support/WidgetTestHelpers.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Severity = AIAssessment::Finding::Severity;
using nimbrel::test::waitUntil;

// Holds equal findings and equal recommendations, which must not be merged, and leaves performance
// empty to show a pillar without content.
AIAssessment review()
{
    AIAssessment a;
    // As rich text this would lose its tags and turn bold, so finding it unchanged in a plain text
    // label proves that it is not interpreted.
    a.executiveSummary = "<b>Not bold</b> & plain.";
    a.security.findings = {
        {Severity::critical, "One", "a"},
        {Severity::critical, "Two", "b"},
        {Severity::critical, "Two", "b"},
    };
    a.costOptimization.findings = {{Severity::info, "Only info", "c"}};
    a.costOptimization.recommendations = {"Same", "Same"};
    a.reliability.findings = {
        {Severity::warning, "W", "w"},
        {Severity::critical, "C", "c"},
        {Severity::info, "I", "i"},
    };
    a.priorityActions
        = {{3, "Third", "x"}, {1, "First", "y"}, {3, "Also third", "z"}, {-2, "Before all", "w"}};
    return a;
}

// Matches the whole text and searches all descendants, hidden ones included, so it can look into a
// collapsed group.
QList<QLabel *> labelsWithText(const QWidget &root, const QString &text)
{
    QList<QLabel *> found;
    for (QLabel *label : root.findChildren<QLabel *>()) {
        if (label->text() == text)
            found.push_back(label);
    }
    return found;
}

TEST(AssessmentView, PillarsInOrderWithTheirBadgesAllCollapsed)
{
    AssessmentView view(review(), "prod");
    const auto &groups = view.pillarGroups();
    // The checks below index the four groups, so a wrong count has to end the test here.
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0]->title(), QStringLiteral("Security"));
    EXPECT_EQ(groups[1]->title(), QStringLiteral("Cost Optimization"));
    EXPECT_EQ(groups[2]->title(), QStringLiteral("Reliability"));
    EXPECT_EQ(groups[3]->title(), QStringLiteral("Performance"));

    using Badges = std::vector<std::pair<int, Severity>>;
    EXPECT_EQ(groups[0]->badges(), (Badges {{3, Severity::critical}})) << "one red badge";
    EXPECT_EQ(groups[1]->badges(), Badges {}) << "info findings are counted nowhere";
    EXPECT_EQ(groups[2]->badges(), (Badges {{1, Severity::critical}, {1, Severity::warning}}))
        << "red before orange";
    EXPECT_EQ(groups[3]->badges(), Badges {});

    // A child of a window that is not shown is never visible, so without this the check for
    // collapsed groups would pass whatever their state.
    view.show();
    for (const auto *group : groups)
        EXPECT_FALSE(group->content()->isVisible()) << group->title().toStdString();
    nimbrel::test::click(*groups[1]->header());
    EXPECT_TRUE(groups[1]->content()->isVisible());
    // Either key toggles the group: Space opens it and Return closes it again.
    QTest::keyClick(groups[2]->header(), Qt::Key_Space);
    EXPECT_TRUE(groups[2]->isExpanded());
    QTest::keyClick(groups[2]->header(), Qt::Key_Return);
    EXPECT_FALSE(groups[2]->isExpanded());
    // Equal entries are all shown; a section without recommendations has no heading for them.
    EXPECT_EQ(labelsWithText(*groups[1]->content(), QStringLiteral("Same")).size(), 2);
    EXPECT_EQ(labelsWithText(*groups[0]->content(), QStringLiteral("Two")).size(), 2);
    EXPECT_TRUE(labelsWithText(*groups[0]->content(), QStringLiteral("Recommendations")).empty());
    EXPECT_EQ(labelsWithText(*groups[1]->content(), QStringLiteral("Recommendations")).size(), 1);
    // Read while the second group is still open, so expanding a group must not make the sheet
    // grow.
    EXPECT_EQ(view.size(), QSize(600, 680));
}

TEST(AssessmentView, ModelTextsArePlainAndActionsByRank)
{
    AssessmentView view(review(), "prod");
    const QList<QLabel *> summary
        = labelsWithText(view, QStringLiteral("<b>Not bold</b> & plain."));
    ASSERT_EQ(summary.size(), 1);
    EXPECT_EQ(summary.front()->textFormat(), Qt::PlainText);
    // Covers every label that has text, not just those filled from the review, so a new label must
    // set its format explicitly.
    for (const QLabel *label : view.findChildren<QLabel *>()) {
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }

    using Rows = std::vector<std::pair<QString, QString>>;
    // Stored as 3, 1, 3, -2 and shown as -2, 1, 3, 3; "Third" stays ahead of "Also third" because
    // equal ranks keep their order.
    EXPECT_EQ(view.shownActions(),
        (Rows {{QStringLiteral("#-2"), QStringLiteral("Before all")},
            {QStringLiteral("#1"), QStringLiteral("First")},
            {QStringLiteral("#3"), QStringLiteral("Third")},
            {QStringLiteral("#3"), QStringLiteral("Also third")}}));

    AIAssessment none = review();
    none.priorityActions.clear();
    AssessmentView empty(none, "prod");
    EXPECT_TRUE(empty.shownActions().empty());
    // The heading remains even when there are no actions to list.
    EXPECT_EQ(labelsWithText(empty, QStringLiteral("Priority Actions")).size(), 1);
}

TEST(AssessmentView, HeaderButtonsAndRefreshClosesFirst)
{
    AssessmentView plain(review(), "prod");
    // A sheet built without a refresh callback has no such button, so callers must expect a null
    // pointer.
    EXPECT_EQ(plain.refreshButton(), nullptr);
    plain.show();
    // Positions are mapped to the sheet because a widget's own coordinates are relative to its
    // direct parent and might not be comparable.
    const int copyX = plain.copyButton()->mapTo(&plain, QPoint()).x();
    const int pdfX = plain.pdfButton()->mapTo(&plain, QPoint()).x();
    const int closeX = plain.closeButton()->mapTo(&plain, QPoint()).x();
    EXPECT_LT(copyX, pdfX);
    EXPECT_LT(pdfX, closeX);

    int refreshes = 0;
    // Starts as true, so a false value can only have come from the callback.
    bool visibleAtRefresh = true;
    // Declared before the sheet is built because the callback captures it by reference; it is read
    // on the click, when it has been assigned.
    AssessmentView *view = nullptr;
    view = new AssessmentView(review(), "prod", [&] {
        ++refreshes;
        visibleAtRefresh = view->isVisible();
    });
    view->show();
    ASSERT_NE(view->refreshButton(), nullptr);
    EXPECT_LT(view->refreshButton()->mapTo(view, QPoint()).x(),
        view->copyButton()->mapTo(view, QPoint()).x());
    nimbrel::test::click(*view->refreshButton());
    EXPECT_EQ(refreshes, 1) << "once per press";
    EXPECT_FALSE(visibleAtRefresh) << "the sheet closed before the refresh ran";
    EXPECT_FALSE(view->isVisible());
    // Closing has to hide the sheet without deleting it: it was read after the close, and this is
    // where it is freed.
    delete view;

    // Escape closes the sheet; the close button does too.
    AssessmentView escaped(review(), "prod");
    escaped.show();
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_FALSE(escaped.isVisible());
    AssessmentView closed(review(), "prod");
    closed.show();
    nimbrel::test::click(*closed.closeButton());
    EXPECT_FALSE(closed.isVisible());
}

TEST(AssessmentView, CopyPutsTheTextOnTheClipboardAndSaysCopiedForTwoSeconds)
{
    AssessmentView view(review(), "prod");
    view.show();
    EXPECT_FALSE(view.copiedFeedback());
    // Started before the click, so the measured time cannot be shorter than the feedback itself.
    QElapsedTimer clock;
    clock.start();
    nimbrel::test::click(*view.copyButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
        AssessmentText::format(review(), "prod"));
    EXPECT_TRUE(view.copiedFeedback());
    EXPECT_EQ(view.copyButton()->text(), QStringLiteral("Copied"));

    // A second press a second later: the feedback still ends two seconds after the first.
    QTest::qWait(1000);
    nimbrel::test::click(*view.copyButton());
    ASSERT_TRUE(waitUntil([&] { return !view.copiedFeedback(); }, 4000));
    const qint64 ended = clock.elapsed();
    // Allows 50 ms for a timer that fires slightly early. The upper limit leaves room for a slow
    // run but stays below the 3 s at which the second press's reset is due.
    EXPECT_GE(ended, 1950);
    EXPECT_LT(ended, 2900) << "the second press's own reset would come at 3 s";
    EXPECT_EQ(view.copyButton()->text(), QStringLiteral("Copy"));
    // The second press's reset changes nothing further.
    QTest::qWait(1200);
    // The feedback ended at about 2 s, so this wait runs past 3 s, when the second reset has come.
    EXPECT_FALSE(view.copiedFeedback());
}

TEST(AssessmentView, ThePrintoutIsWrittenWhereTheUserChoosesEvenAfterTheSheetCloses)
{
    QTemporaryDir dir;
    // Created with new so that it can be destroyed while the save dialog is still open.
    auto *view = new AssessmentView(review(), "prod");
    view->show();
    // Returns with the dialog still open; a call that blocked until the dialog closed would hang
    // the test.
    view->exportPDF();
    QFileDialog *dialog = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // The visibility check passes over file dialogs that are closed but not yet destroyed.
        if (auto *candidate = qobject_cast<QFileDialog *>(top); candidate && candidate->isVisible())
            dialog = candidate;
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), nullptr) << "free-standing, not bound to the sheet";
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // The sheet goes before a path is chosen, so the dialog's handler must have its own hold on
    // whatever it writes and must not reach back into the sheet.
    delete view;

    const QString path = dir.filePath(QStringLiteral("prod-assessment.pdf"));
    // Becomes null when the dialog is destroyed. With no parent to free it, the dialog has to
    // delete itself after closing, and the wait below confirms that.
    QPointer<QFileDialog> guard(dialog);
    Q_EMIT dialog->fileSelected(path);
    dialog->close();
    ASSERT_TRUE(waitUntil([&] { return guard.isNull(); }));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The signature at the start of a PDF file; it shows that a document was written and not just
    // an empty file created.
    EXPECT_TRUE(file.readAll().startsWith("%PDF-"));
}

TEST(AssessmentView, AFailedPrintoutWriteSaysWhy)
{
    QTemporaryDir dir;
    AssessmentView view(review(), "prod");
    view.exportPDF();
    QFileDialog *dialog = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *candidate = qobject_cast<QFileDialog *>(top); candidate && candidate->isVisible())
            dialog = candidate;
    }
    ASSERT_NE(dialog, nullptr);
    // Neither folder in this path exists, so the write must fail.
    const QString path = dir.filePath(QStringLiteral("missing/folder/prod-assessment.pdf"));
    Q_EMIT dialog->fileSelected(path);
    dialog->close();
    QMessageBox *message = nullptr;
    // Polls, because the message may appear only after further events have been processed.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
                message = box;
        }
        return message != nullptr;
    }));
    // The text contains the path, whose characters must not be read as markup.
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_TRUE(message->text().startsWith(path + QStringLiteral(" could not be written: ")))
        << message->text().toStdString();
    EXPECT_FALSE(QFile::exists(path));
    // Closed so that it does not remain as a visible window for later tests that search the
    // top-level widgets.
    message->close();
}

} // namespace
