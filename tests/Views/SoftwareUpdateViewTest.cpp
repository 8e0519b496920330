/*
 * Tests the software update window at two levels. The first tests call its static functions with
 * hand-made states and compare titles, progress texts, buttons and notes, with no window on
 * screen. The later ones build a real UpdateController on an Environment of fake lambdas, start a
 * check, wait for the offer and drive the window with key presses. The controller's state links
 * the two sides: keys change it, and the buttons, labels, notes box and keyboard focus must
 * follow. Fake downloads run beside the test, so later states are awaited with waitUntil.
 */
#include "Views/SoftwareUpdateView.h"

#include "Services/Update/UpdateService.h"
#include "support/WidgetTestHelpers.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using State = UpdateController::State;

// Reads the literal as UTF-8, which the expected texts need for characters such as "…". The cast
// is there because Qt counts in a signed type.
QString operator""_q(const char *text, std::size_t size)
{
    return QString::fromUtf8(text, qsizetype(size));
}
using Action = SoftwareUpdateView::Button::Action;

// Version 1.5.0 is newer than the 1.4.0 that the fake environment reports, so it makes a plausible
// offer. Empty notes stand for a release that has nothing to show in the notes box.
UpdateManifest releaseWithNotes(std::string notes)
{
    return UpdateManifest {"1.5.0", std::move(notes), "https://h/N.zip", "ab", 1000, std::nullopt};
}

// A controller that offers a release from its "feed" and whose download runs until it is
// cancelled.
UpdateController::Environment offeringEnvironment(const UpdateManifest &release)
{
    UpdateController::Environment environment;
    environment.currentVersion = [] { return std::optional<std::string>("1.4.0"); };
    // The release is captured by value: the lambda keeps its own copy and does not depend on the
    // caller's object.
    environment.check = [release](const std::string &) { return std::optional(release); };
    environment.currentApp = [] { return std::string("/opt/Nimbrel.app"); };
    environment.download = [](const UpdateManifest &, const auto &progress, std::stop_token stop) {
        // One report and no more, so downloadedBytes() stays at 250 of 1000 while the loop waits
        // and a test can compare the exact number.
        progress(250, 1000);
        while (!stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        throw UpdateCancelled();
        // Not reached, but needed: it gives the lambda std::string as its return type, where a
        // body with just the throw would deduce void.
        return std::string();
    };
    environment.takeInstallFailure = [] { return std::optional<std::string>(); };
    environment.now = [] { return 0.0; };
    // Does nothing, so a controller that asks to quit does not end the test program.
    environment.quit = [] {};
    return environment;
}

// Checks, waits for the offer of `release` and opens the window on it, active.
std::unique_ptr<SoftwareUpdateView> windowOnTheOffer(
    UpdateController &controller, const UpdateManifest &release)
{
    controller.check(false);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so compiles only in
    // functions that return void.
    EXPECT_TRUE(
        nimbrel::test::waitUntil([&] { return controller.state() == State::available(release); }));
    auto view = std::make_unique<SoftwareUpdateView>(controller);
    view->show();
    QApplication::setActiveWindow(view.get());
    return view;
}

std::vector<QString> buttonTitles(const SoftwareUpdateView &view)
{
    std::vector<QString> titles;
    for (const QPushButton *button : view.findChildren<QPushButton *>()) {
        // isHidden() is about the button's own flag, not about whether its window is on screen, so
        // the result does not depend on the view being shown.
        if (!button->isHidden())
            titles.push_back(button->text());
    }
    return titles;
}

} // namespace

// GoogleTest finds this overload through the argument's namespace, and QString lives in the global
// one. Inside the unnamed namespace above it would not be found, and a failed comparison would not
// print the quoted text.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

TEST(SoftwareUpdateView, TitlesAndSubtitlesPerState)
{
    const UpdateManifest release = releaseWithNotes("");
    // Taken from the service, so the expected subtitle follows the host that is really asked.
    const QString host = QString::fromStdString(UpdateService::updateHost());
    struct Case
    {
        State state;
        std::optional<std::string> version;
        QString title;
        QString subtitle;
    };
    // Idle reads the same as checking, so a window opened just before a check starts does not
    // change its text. Without a version number the subtitle says "development build" instead, and
    // a failure's message becomes the subtitle word for word.
    const std::vector<Case> cases {
        {State::idle(), "1.4.0", "Checking for updates…"_q, "Looking at "_q + host + "."_q},
        {State::checking(), "1.4.0", "Checking for updates…"_q, "Looking at "_q + host + "."_q},
        {State::upToDate(), "1.4.0", "Nimbrel is up to date"_q,
            "Version 1.4.0 is the newest version."_q},
        {State::upToDate(), std::nullopt, "Nimbrel is up to date"_q,
            "Version development build is the newest version."_q},
        {State::available(release), "1.4.0", "Nimbrel 1.5.0 is available"_q,
            "You have version 1.4.0. Your projects and saved keys are kept."_q},
        {State::downloading(release), "1.4.0", "Downloading Nimbrel 1.5.0…"_q,
            "You can keep working while it downloads."_q},
        {State::installing(release), "1.4.0", "Installing Nimbrel 1.5.0…"_q,
            "Checking the download's signature. Nimbrel will quit and reopen."_q},
        {State::failed("The update is not Nimbrel."), "1.4.0", "The update didn't go through"_q,
            "The update is not Nimbrel."_q},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SoftwareUpdateView::title(c.state), c.title);
        EXPECT_EQ(SoftwareUpdateView::subtitle(c.state, c.version), c.subtitle);
    }
}

TEST(SoftwareUpdateView, ProgressFollowsTheByteCounts)
{
    struct Case
    {
        std::int64_t downloaded;
        std::int64_t total;
        double fraction;
        QString label;
    };
    // A total of 0 means the size is not known: the fraction stays 0 instead of dividing by zero,
    // and the label drops its "of" part. More bytes than announced, 1500 of 1000, give 1.0 and not
    // 1.5, while the label still shows both counts. Units are decimal: 48,213,004 bytes read 48.2
    // MB, and 1500 bytes round to 2 KB.
    const std::vector<Case> cases {
        {0, 0, 0, "0 bytes"_q},
        {512, 0, 0, "512 bytes"_q},
        {500, 1000, 0.5, "500 bytes of 1 KB"_q},
        {1'200'000, 48'213'004, 1'200'000.0 / 48'213'004, "1.2 MB of 48.2 MB"_q},
        {1500, 1000, 1.0, "2 KB of 1 KB"_q},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(SoftwareUpdateView::fraction(c.downloaded, c.total), c.fraction);
        EXPECT_EQ(SoftwareUpdateView::progressLabel(c.downloaded, c.total), c.label);
    }
}

// Compares whole lists, so the left-to-right order counts too. The first flag marks the button
// that Return presses and the second the one that Escape presses, as the keyboard test further
// down shows; "OK" carries just the first.
TEST(SoftwareUpdateView, ButtonsPerState)
{
    using Button = SoftwareUpdateView::Button;
    const UpdateManifest release = releaseWithNotes("");
    EXPECT_EQ(SoftwareUpdateView::buttons(State::available(release)),
        (std::vector<Button> {{"Later"_q, Action::close, false, true},
            {"Install Update"_q, Action::install, true, false, true}}));
    EXPECT_EQ(SoftwareUpdateView::buttons(State::downloading(release)),
        (std::vector<Button> {{"Cancel"_q, Action::cancelDownload, false, true}}));
    EXPECT_EQ(SoftwareUpdateView::buttons(State::failed("x")),
        (std::vector<Button> {{"Close"_q, Action::close, false, true},
            {"Try Again"_q, Action::tryAgain, true, false}}));
    EXPECT_EQ(SoftwareUpdateView::buttons(State::upToDate()),
        (std::vector<Button> {{"OK"_q, Action::close, true, false}}));
    // While it checks or installs, the window offers nothing to press, not even a way to cancel.
    for (const State &state : {State::idle(), State::checking(), State::installing(release)})
        EXPECT_TRUE(SoftwareUpdateView::buttons(state).empty());
}

// Two things decide: the state must carry a release, and that release's notes must not be empty. A
// failed state carries a message instead, so even a non-empty text there opens no box.
TEST(SoftwareUpdateView, TheNotesBoxShowsOnlyForAReleaseWithNotes)
{
    EXPECT_FALSE(SoftwareUpdateView::showsNotes(State::available(releaseWithNotes(""))));
    EXPECT_TRUE(SoftwareUpdateView::showsNotes(State::available(releaseWithNotes("x"))));
    EXPECT_TRUE(SoftwareUpdateView::showsNotes(State::installing(releaseWithNotes("x"))));
    EXPECT_FALSE(SoftwareUpdateView::showsNotes(State::failed("x")));
}

TEST(SoftwareUpdateView, NotesAreTypesetAsTextWithTheirEmphasisAndWebLinksOnly)
{
    QTextDocument document;
    SoftwareUpdateView::fillNotes(document,
        ReleaseNotesText::formatted("## New\n- See [notes](https://example.org) or "
                                    "[this](javascript:x) <i>tag</i>"));
    // The heading loses its marks, the list dash becomes a bullet with two spaces, and a link
    // leaves its label behind. The tag stays as typed characters, since the notes are not read as
    // HTML.
    EXPECT_EQ(document.toPlainText(), QStringLiteral("New\n\u2022  See notes or this <i>tag</i>"));
    const QTextBlock heading = document.firstBlock();
    // At least DemiBold, not one exact weight, so the heading's style can change without breaking
    // the test.
    EXPECT_GE(heading.begin().fragment().charFormat().fontWeight(), QFont::DemiBold);
    std::vector<QString> links;
    // A link is a property of a text fragment, so each fragment of each block is looked at to
    // collect the targets.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor())
                links.push_back(it.fragment().charFormat().anchorHref());
        }
    }
    // One entry: "this" remained as plain text above, but its javascript target made no anchor.
    EXPECT_EQ(links, std::vector<QString> {QStringLiteral("https://example.org")});
}

TEST(SoftwareUpdateView, ReturnInstallsEscapeCancelsThenClosesAndTheOfferStays)
{
    const UpdateManifest release = releaseWithNotes("Faster scans.");
    // Declared before the window, so the window, which works on this controller, is destroyed
    // first.
    UpdateController controller(offeringEnvironment(release));
    const std::unique_ptr<SoftwareUpdateView> window = windowOnTheOffer(controller, release);
    SoftwareUpdateView &view = *window;
    EXPECT_EQ(buttonTitles(view), (std::vector<QString> {"Later"_q, "Install Update"_q}));
    // A new check while the window is open ("Check for Updates..." again) rebuilds the
    // buttons; the keyboard is back on the default one, not in the notes.
    controller.check(false);
    ASSERT_TRUE(
        nimbrel::test::waitUntil([&] { return controller.state() == State::available(release); }));
    // ASSERT ends the test here, because the next line would follow a null pointer.
    ASSERT_NE(view.focusWidget(), nullptr);
    // Reading "text" as a property works on whatever widget has the focus, without a cast to one
    // button class.
    EXPECT_EQ(view.focusWidget()->property("text").toString(), "Install Update"_q);
    EXPECT_TRUE(view.findChild<QTextBrowser *>()->isVisibleTo(&view));

    // Sent to the window and not to the button, so this also covers how the window passes Return
    // on to its default button. The state has changed by the time the key call returns.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(controller.state(), State::downloading(release));
    ASSERT_TRUE(nimbrel::test::waitUntil([&] { return controller.downloadedBytes() == 250; }));
    EXPECT_EQ(buttonTitles(view), std::vector<QString> {"Cancel"_q});
    const auto labels = view.findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
        [](const QLabel *label) { return label->text() == QStringLiteral("250 bytes of 1 KB"); }));

    // Escape presses "Cancel" now. The fake sees the stop request at its next look, within about
    // 10 ms, and throws UpdateCancelled, which takes the controller back to the same offer.
    QTest::keyClick(&view, Qt::Key_Escape);
    ASSERT_TRUE(
        nimbrel::test::waitUntil([&] { return controller.state() == State::available(release); }));
    EXPECT_TRUE(view.isVisible()) << "cancelling the download keeps the window";

    // Back on the offer the same key means "Later": the window closes, but the release stays on
    // offer for the next time it is opened.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(controller.state(), State::available(release));
}

TEST(SoftwareUpdateView, AWindowOpenedDuringTheCheckStartsOnTheDefaultButton)
{
    // "Check for Updates..." starts the check and then opens the window, which first shows
    // the check and then the offer: the keyboard is then on "Install Update", not in the notes.
    const UpdateManifest release = releaseWithNotes("Faster scans.");
    UpdateController controller(offeringEnvironment(release));
    controller.check(false);
    SoftwareUpdateView view(controller);
    view.show();
    ASSERT_TRUE(
        nimbrel::test::waitUntil([&] { return controller.state() == State::available(release); }));
    // Lets the window handle whatever the change of state has queued before the focus is read.
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(&view);
    ASSERT_NE(view.focusWidget(), nullptr);
    EXPECT_EQ(view.focusWidget()->property("text").toString(), "Install Update"_q);
}

TEST(SoftwareUpdateView, TheKeyboardMovesWithTheButtonsAndNeverIntoTheNotes)
{
    // The pressed "Install Update" goes away: the keyboard goes to "Cancel" while the release
    // downloads, stays on the window while it is checked, and ends on "Try Again".
    const UpdateManifest release = releaseWithNotes("Faster scans.");
    QTemporaryDir work;
    // Atomic because the fakes read these flags on another thread while the test sets them. They
    // stand before the controller, as the lambdas hold references to them and it must be gone
    // first.
    std::atomic<bool> downloaded = false;
    std::atomic<bool> checked = false;
    UpdateController::Environment environment = offeringEnvironment(release);
    environment.download = [&](const UpdateManifest &, const auto &, std::stop_token) {
        while (!downloaded)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return work.path().toStdString() + "/unpacked/Nimbrel.app";
    };
    // Holds the controller in the installing state until the test sets the flag, then fails with
    // the text that the failed state must carry.
    environment.verify = [&](const std::string &, const std::string &) {
        while (!checked)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        throw UpdateError("The update is not Nimbrel.");
        return CodeSignature::VerifiedBundle();
    };
    UpdateController controller(environment);
    const std::unique_ptr<SoftwareUpdateView> window = windowOnTheOffer(controller, release);
    SoftwareUpdateView &view = *window;
    // Handles pending events first, as focus can move after the state has changed. The names in
    // brackets tell apart the cases that have no button text, so a failure shows where the
    // keyboard really was.
    const auto focusText = [&] {
        QCoreApplication::processEvents();
        const QWidget *focus = view.focusWidget();
        if (focus == nullptr)
            return "(none)"_q;
        if (focus == &view)
            return "(window)"_q;
        if (qobject_cast<const QTextBrowser *>(focus) != nullptr)
            return "(notes)"_q;
        return focus->property("text").toString();
    };

    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(controller.state(), State::downloading(release));
    EXPECT_EQ(focusText(), "Cancel"_q);

    downloaded = true;
    ASSERT_TRUE(
        nimbrel::test::waitUntil([&] { return controller.state() == State::installing(release); }));
    // Installing has no buttons, and the notes box is visible at this moment, so it would be the
    // likely place for the focus to slip into.
    EXPECT_EQ(focusText(), "(window)"_q);
    EXPECT_TRUE(view.findChild<QTextBrowser *>()->isVisibleTo(&view));

    checked = true;
    ASSERT_TRUE(nimbrel::test::waitUntil(
        [&] { return controller.state() == State::failed("The update is not Nimbrel."); }));
    EXPECT_EQ(focusText(), "Try Again"_q);
}

TEST(SoftwareUpdateView, AnOfferWithoutNotesHasNoNotesBoxAndTextsStayPlain)
{
    UpdateManifest release = releaseWithNotes("");
    // Markup in the version shows whether the texts are taken literally: a label that guesses its
    // format would show 1.5 in bold and hide the tags.
    release.version = "<b>1.5</b>";
    UpdateController controller(offeringEnvironment(release));
    controller.check(false);
    ASSERT_TRUE(nimbrel::test::waitUntil(
        [&] { return controller.state().kind() == State::Kind::available; }));
    SoftwareUpdateView view(controller);
    view.show();
    // The box exists even without notes and is merely hidden, so it can be found and asked.
    EXPECT_FALSE(view.findChild<QTextBrowser *>()->isVisibleTo(&view));
    const auto labels = view.findChildren<QLabel *>();
    // Text and format must match on the same label, since the stored text alone looks the same in
    // either format.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel *label) {
        return label->text() == QStringLiteral("Nimbrel <b>1.5</b> is available")
            && label->textFormat() == Qt::PlainText;
    }));
    EXPECT_EQ(view.width(), 460);
}
