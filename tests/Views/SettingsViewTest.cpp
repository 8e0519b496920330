#include "Views/SettingsView.h"

#include "Models/AISettings.h"
#include "Platform/Defaults.h"

#include "support/ShellFixture.h"
#include "support/TemporaryDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include <map>

namespace {

using nimbrel::test::ScriptedUpdates;
using nimbrel::test::TemporaryDefaults;

// A keyring of one entry per provider, in memory.
class SettingsViewTest : public testing::Test
{
protected:
    std::unique_ptr<SettingsView> open()
    {
        auto view = std::make_unique<SettingsView>(updates.controller, [this](AIProviderType type) {
            SettingsView::ProviderDetails details = SettingsView::standardProvider(type);
            details.keys
                = {[this, type] {
                       const auto found = keys.find(type);
                       return found == keys.end() ? std::nullopt : std::optional(found->second);
                   },
                    [this, type](const std::string &key) { keys[type] = key; },
                    [this, type] { keys.erase(type); }};
            return details;
        });
        view->show();
        return view;
    }

    std::optional<QString> stored(const char *key)
    {
        const QVariant value = defaults.raw().value(QString::fromLatin1(key));
        return value.isValid() ? std::optional(value.toString()) : std::nullopt;
    }

    TemporaryDefaults defaults;
    ScriptedUpdates updates;
    std::map<AIProviderType, std::string> keys;
};

TEST_F(SettingsViewTest, FirstRunShowsTheDefaultsAndStoresNothing)
{
    updates.version.reset();
    auto view = open();
    EXPECT_EQ(view->size(), QSize(480, 640));
    EXPECT_EQ(view->regionPicker()->count(), 34);
    EXPECT_EQ(view->regionPicker()->currentData().toString(), QStringLiteral("us-east-1"));
    EXPECT_EQ(view->regionPicker()->itemText(0),
        QStringLiteral("US East (N. Virginia) \u00b7 us-east-1"));
    EXPECT_TRUE(view->updateToggle()->isChecked());
    EXPECT_EQ(view->selectedProvider(), AIProviderType::openAIAPI);
    EXPECT_EQ(view->providerSectionTitle()->text(), QStringLiteral("OpenAI API"));
    EXPECT_EQ(view->versionLine()->text(), QStringLiteral("Version development build"));
    EXPECT_EQ(view->keyField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(view->keyField()->placeholderText(), QStringLiteral("sk-\u2026"));
    EXPECT_TRUE(view->statusLine()->text().startsWith(QStringLiteral("Paste your OpenAI API key")));
    EXPECT_FALSE(view->removeButton()->isVisible());
    EXPECT_FALSE(view->saveButton()->isEnabled());
    view.reset();
    EXPECT_EQ(stored("ai_settings"), std::nullopt);
    EXPECT_EQ(stored("defaultRegion"), std::nullopt);
    EXPECT_EQ(stored("checkForUpdates"), std::nullopt);
}

TEST_F(SettingsViewTest, TheKeyboardStartsAtTheFirstControlAndTabsInReadingOrder)
{
    auto view = open();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    EXPECT_EQ(QApplication::focusWidget(), view->regionPicker());
    std::vector<QWidget *> order {QApplication::focusWidget()};
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget());
    }
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order[1], view->updateToggle());
    EXPECT_EQ(order[2], view->checkNowButton());
    EXPECT_EQ(qobject_cast<QRadioButton *>(order[3])->text(), QStringLiteral("OpenAI API"));
    EXPECT_EQ(order[4], view->keyField());
    // Save is disabled with an empty field, so Tab goes past it.
    EXPECT_NE(order[5], view->saveButton());
}

TEST_F(SettingsViewTest, ControlsWriteThroughAtOnce)
{
    defaults.raw().setValue(QStringLiteral("defaultRegion"), QStringLiteral("mars-north-1"));
    updates.version = "2.0.1";
    auto view = open();
    EXPECT_EQ(view->regionPicker()->currentIndex(), -1) << "no row for a code that is no region";
    EXPECT_EQ(view->versionLine()->text(), QStringLiteral("Version 2.0.1"));

    const int frankfurt = view->regionPicker()->findData(QStringLiteral("eu-central-1"));
    view->regionPicker()->setCurrentIndex(frankfurt);
    Q_EMIT view->regionPicker()->activated(frankfurt);
    EXPECT_EQ(Defaults::defaultRegionCode(), "eu-central-1");

    view->updateToggle()->click();
    EXPECT_FALSE(Defaults::checkForUpdates());

    QSignalSpy checkNow(view.get(), &SettingsView::checkNowRequested);
    view->checkNowButton()->click();
    EXPECT_EQ(checkNow.count(), 1);
}

TEST_F(SettingsViewTest, AProviderChangeStoresTheChoiceWithTheStoredFlagAndShowsItsOwnKey)
{
    AISettings {AIProviderType::claudeAPI, true}.save();
    keys[AIProviderType::claudeAPI] = "sk-ant-stored";
    auto view = open();
    EXPECT_EQ(view->selectedProvider(), AIProviderType::claudeAPI);
    EXPECT_EQ(view->keyField()->text(), QStringLiteral("sk-ant-stored"));
    EXPECT_EQ(view->statusLine()->text(), QStringLiteral("Key on file \u2014 you're good to go."));
    EXPECT_TRUE(view->removeButton()->isVisible());

    // Typing without saving, then another provider: the typing is gone.
    QTest::keyClicks(view->keyField(), QStringLiteral("-typed"));
    EXPECT_TRUE(view->saveButton()->isEnabled());
    view->selectProvider(AIProviderType::deepSeekAPI);
    EXPECT_EQ(AISettings::load(), (AISettings {AIProviderType::deepSeekAPI, true}));
    EXPECT_EQ(view->providerSectionTitle()->text(), QStringLiteral("DeepSeek API"));
    EXPECT_EQ(view->keyField()->text(), QString());
    EXPECT_EQ(keys[AIProviderType::claudeAPI], "sk-ant-stored");

    // Return in the field saves; the Claude key is untouched, and comes back with its card.
    QTest::keyClicks(view->keyField(), QStringLiteral("sk-deep"));
    QTest::keyClick(view->keyField(), Qt::Key_Return);
    EXPECT_EQ(keys[AIProviderType::deepSeekAPI], "sk-deep");
    EXPECT_EQ(view->statusLine()->text(), QStringLiteral("Saved"));
    view->selectProvider(AIProviderType::claudeAPI);
    EXPECT_EQ(view->keyField()->text(), QStringLiteral("sk-ant-stored"));
    EXPECT_EQ(AISettings::load(), (AISettings {AIProviderType::claudeAPI, true}));
}

} // namespace
