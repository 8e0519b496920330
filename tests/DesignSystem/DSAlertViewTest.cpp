#include "DesignSystem/DSAlertView.h"
#include "DesignSystem/Color.h"
#include "DesignSystem/DSAlertModifier.h"
#include "DesignSystem/DSButton.h"
#include "DesignSystem/DSFontRegistrar.h"
#include "DesignSystem/DSPlainText.h"
#include "support/WidgetTestHelpers.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nimbrel::test::click;
using nimbrel::test::renderWidget;
using nimbrel::test::waitUntil;

class DSAlertViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { DSFontRegistrar::registerBundledFonts(); }

    // A card laid out at its own size, as the sheet shows it.
    static void layOut(DSAlertView &card)
    {
        card.setAttribute(Qt::WA_DontShowOnScreen);
        card.show();
        card.adjustSize();
    }
};

QString bodyText(const DSAlertView &card)
{
    return card.findChild<DSPlainText *>(QStringLiteral("body"))->plainText();
}

TEST_F(DSAlertViewTest, RowsFollowTheContent)
{
    // 3e: no raw text; the card's buttons follow its header directly.
    DSAlertView plain(
        DSAlertContent::from("Received an invalid response from the AI service."), [] {}, [] {});
    layOut(plain);
    EXPECT_EQ(plain.rawToggle(), nullptr);
    ASSERT_NE(plain.primaryButton(), nullptr);
    EXPECT_EQ(plain.primaryButton()->text(), QStringLiteral("Copy error"));
    const QWidget *body = plain.findChild<DSPlainText *>(QStringLiteral("body"));
    EXPECT_EQ(plain.dismissButton()->geometry().top(), body->geometry().bottom() + 1 + 14);
    EXPECT_EQ(plain.width(), 420);
    EXPECT_EQ(body->width(), 328);

    // 2c without a retry callback: Dismiss alone, at the trailing edge.
    DSAlertView alone(
        DSAlertContent::from("OpenAI API (429): Rate limit reached"), [] {}, [] {});
    layOut(alone);
    EXPECT_EQ(alone.primaryButton(), nullptr);
    EXPECT_EQ(alone.dismissButton()->geometry().right() + 1, 420 - 22);
    EXPECT_NE(alone.rawToggle(), nullptr);

    // The primary button takes the trailing edge, Dismiss 8 points before it.
    DSAlertView both(
        DSAlertContent::from("OpenAI API (401): Incorrect API key"), [] {}, [] {});
    layOut(both);
    EXPECT_EQ(both.primaryButton()->text(), QStringLiteral("Open Settings"));
    EXPECT_EQ(both.primaryButton()->geometry().right() + 1, 420 - 22);
    EXPECT_EQ(
        both.dismissButton()->geometry().right() + 1 + 8, both.primaryButton()->geometry().left());
}

TEST_F(DSAlertViewTest, RawTextOpensUnalteredAndStartsCollapsed)
{
    const std::string raw = "DeepSeek API (500): <b>upstream</b> &amp; failed";
    for (int card = 0; card < 2; ++card) {
        DSAlertView view(
            DSAlertContent::from(raw, [] {}), [] {}, [] {});
        layOut(view);
        EXPECT_FALSE(view.showRaw());
        EXPECT_FALSE(view.rawText()->isVisible());
        auto *toggle = static_cast<QAbstractButton *>(view.rawToggle());
        EXPECT_EQ(toggle->text(), QStringLiteral("Show raw error"));

        click(*toggle);
        EXPECT_TRUE(view.showRaw());
        EXPECT_EQ(toggle->text(), QStringLiteral("Hide raw error"));
        ASSERT_TRUE(
            waitUntil([&] { return view.rawText()->isVisible() && view.rawText()->height() > 0; }));
        // Markup in provider text is shown as written, never interpreted.
        EXPECT_EQ(view.rawText()->plainText().toStdString(), raw);
        EXPECT_EQ(view.rawText()->document()->toPlainText().toStdString(), raw);
        EXPECT_TRUE(view.rawText()->textInteractionFlags() & Qt::TextSelectableByMouse);

        click(*toggle);
        EXPECT_FALSE(view.showRaw());
        EXPECT_TRUE(waitUntil([&] { return !view.rawText()->isVisible(); }));
    }
}

TEST_F(DSAlertViewTest, LongTextsWrapInTheColumnAndGrowTheCard)
{
    DSAlertView shortCard(
        DSAlertContent::from("x"), [] {}, [] {});
    layOut(shortCard);
    const std::string longText = "anthropic:" + std::string(600, 'w');
    DSAlertView longCard(
        DSAlertContent::from(longText), [] {}, [] {});
    layOut(longCard);
    EXPECT_EQ(longCard.width(), 420);
    EXPECT_GT(longCard.height(), shortCard.height() + 60);
    EXPECT_EQ(bodyText(longCard).toStdString(), longText);

    // The raw box wraps the same unbroken text inside its 10-point padding.
    auto *toggle = static_cast<QAbstractButton *>(longCard.rawToggle());
    ASSERT_NE(toggle, nullptr);
    click(*toggle);
    ASSERT_TRUE(waitUntil([&] { return longCard.rawText()->height() > 60; }));
    EXPECT_EQ(longCard.rawText()->width(), 328 - 20);
    EXPECT_EQ(longCard.width(), 420);
}

TEST_F(DSAlertViewTest, PrimaryActionsCloseTheCardInTheirOrder)
{
    std::vector<std::string> events;
    const auto dismiss = [&events] { events.push_back("dismiss"); };
    const auto settings = [&events] { events.push_back("settings"); };

    // Retry: closed first, then the callback.
    DSAlertView retry(
        DSAlertContent::from("Throttling: Rate exceeded", [&events] { events.push_back("retry"); }),
        dismiss, settings);
    layOut(retry);
    click(*retry.primaryButton());
    EXPECT_EQ(events, (std::vector<std::string> {"dismiss", "retry"}));

    // Open Settings: closed first, then the Settings window.
    events.clear();
    DSAlertView key(DSAlertContent::from("Anthropic: invalid api key"), dismiss, settings);
    layOut(key);
    click(*key.primaryButton());
    EXPECT_EQ(events, (std::vector<std::string> {"dismiss", "settings"}));

    // Copy error: the raw text replaces the clipboard before the card closes.
    events.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    const std::string failure = "Keychain read failed (OSStatus -25300)";
    DSAlertView copy(
        DSAlertContent::from(failure, [] {}),
        [&events] {
            events.push_back("dismiss with " + QGuiApplication::clipboard()->text().toStdString());
        },
        settings);
    layOut(copy);
    click(*copy.primaryButton());
    EXPECT_EQ(events, (std::vector<std::string> {"dismiss with " + failure}));

    // Dismiss does only that.
    events.clear();
    click(*copy.dismissButton());
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(DSAlertViewTest, BadgeTakesTheSeverityTint)
{
    struct Row
    {
        DSAlertContent::Severity severity;
        QColor tint;
    };
    for (const Row &row : {Row {DSAlertContent::Severity::error, Color::dsCrit},
             Row {DSAlertContent::Severity::warning, Color::dsWarn},
             Row {DSAlertContent::Severity::info, Color::dsAccent2}}) {
        SCOPED_TRACE(static_cast<int>(row.severity));
        DSAlertContent content = DSAlertContent::from("x");
        content.severity = row.severity;
        DSAlertView card(
            content, [] {}, [] {});
        layOut(card);
        const QImage image = renderWidget(card);
        // The badge's 36-point disc sits 22 + 2 points from the top-left corner.
        int tinted = 0;
        for (int y = 24; y < 60; ++y)
            for (int x = 22; x < 58; ++x)
                tinted += QColor(image.pixel(x, y)).rgb() == row.tint.rgb() ? 1 : 0;
        EXPECT_GT(tinted, 20);
    }
}

class DSAlertModifierTest : public DSAlertViewTest
{
protected:
    void SetUp() override
    {
        window.resize(900, 700);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
        view = new QWidget(&window);
    }

    QWidget window;
    QWidget *view = nullptr;
};

TEST_F(DSAlertModifierTest, PresentsTheClassifiedCardAndDismisses)
{
    DSAlertModifier *alert = dsAlert(view, "Network error reaching OpenAI API: offline", [] {});
    std::vector<bool> changes;
    QObject::connect(alert, &DSAlertModifier::isPresentedChanged,
        [&changes](bool presented) { changes.push_back(presented); });
    alert->setPresented(true);
    ASSERT_NE(alert->card(), nullptr);
    EXPECT_TRUE(alert->card()->isVisible());
    EXPECT_EQ(alert->card()->content().title, "Couldn't reach OpenAI");
    // The card sits in the middle of the window, above everything in it.
    EXPECT_EQ(alert->card()->mapTo(&window, QPoint(0, 0)).x(), (900 - 420) / 2);

    click(*alert->card()->dismissButton());
    EXPECT_FALSE(alert->isPresented());
    EXPECT_EQ(alert->card(), nullptr);
    EXPECT_EQ(changes, (std::vector<bool> {true, false}));
}

TEST_F(DSAlertModifierTest, RetryClosesFirstAndANewFailureOpensAFreshCard)
{
    DSAlertModifier *alert = dsAlert(view);
    bool presentedDuringRetry = true;
    int attempts = 0;
    alert->setOnRetry([&] {
        presentedDuringRetry = alert->isPresented();
        ++attempts;
        alert->setErrorText("Claude API did not respond within 90 seconds.");
        alert->setPresented(true);
    });
    alert->setErrorText("OpenAI API (429): rate limit");
    alert->setPresented(true);
    DSAlertView *first = alert->card();
    click(*static_cast<QAbstractButton *>(first->rawToggle()));
    EXPECT_TRUE(first->showRaw());

    click(*first->primaryButton());
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(presentedDuringRetry);
    ASSERT_NE(alert->card(), nullptr);
    EXPECT_NE(alert->card(), first);
    EXPECT_EQ(alert->card()->content().title, "Couldn't reach Anthropic");
    EXPECT_FALSE(alert->card()->showRaw());
}

TEST_F(DSAlertModifierTest, OpenSettingsAndEmptyText)
{
    DSAlertModifier *alert = dsAlert(view, "OpenAI API (401): Incorrect API key provided");
    bool settingsOpened = false;
    bool presentedWhenOpened = true;
    alert->setOpenSettings([&] {
        settingsOpened = true;
        presentedWhenOpened = alert->isPresented();
    });
    alert->setPresented(true);
    click(*alert->card()->primaryButton());
    EXPECT_TRUE(settingsOpened);
    EXPECT_FALSE(presentedWhenOpened);

    // Nothing to show without a text.
    alert->setErrorText(std::string());
    alert->setPresented(true);
    EXPECT_EQ(alert->card(), nullptr);
    alert->setPresented(false);
}

TEST_F(DSAlertModifierTest, ACardMadeByTheCallerIsShownAsItIs)
{
    DSAlertModifier *alert = dsAlert(view, "Network error reaching OpenAI API: offline");
    DSAlertContent content;
    content.title = "Export failed";
    content.body = "“network.pdf” couldn’t be saved: Permission denied.";
    alert->setContent(content);
    alert->setPresented(true);
    ASSERT_NE(alert->card(), nullptr);
    EXPECT_EQ(alert->card()->content().title, "Export failed");
    EXPECT_EQ(alert->card()->content().body, content.body);
    EXPECT_EQ(alert->card()->primaryButton(), nullptr);
}

TEST_F(DSAlertModifierTest, EscapeDismissesAndReturnPressesThePrimaryButton)
{
    struct Case
    {
        Qt::Key key;
        bool withRetry;
        bool retried;
    };
    const Case cases[] = {
        {Qt::Key_Escape, true, false},
        {Qt::Key_Return, true, true},
        {Qt::Key_Enter, true, true},
        // Without a retry the card has no primary button: Return is Dismiss.
        {Qt::Key_Return, false, false},
    };
    // The keyboard goes back to where it was when the card opened.
    auto *field = new QLineEdit(view);
    view->show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        field->setFocus();
        bool retried = false;
        DSAlertModifier *alert = dsAlert(view, "OpenAI API (429): rate limit",
            c.withRetry ? std::function<void()>([&retried] { retried = true; }) : nullptr);
        alert->setPresented(true);
        ASSERT_NE(alert->card(), nullptr);
        // Keys reach the card wherever the keyboard is in it.
        QTest::keyClick(alert->card()->dismissButton(), c.key);
        EXPECT_FALSE(alert->isPresented());
        EXPECT_EQ(retried, c.retried);
        EXPECT_EQ(window.focusWidget(), field);
        delete alert;
    }
}

} // namespace
