#include "Platform/AppDefaults.h"

#include "Platform/Defaults.h"

#include "support/TemporaryDefaults.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using nimbrel::test::TemporaryDefaults;

// Plants a value as the settings file holds it: as text, whatever type it was written with.
void plant(TemporaryDefaults &defaults, const char *key, const std::optional<QString> &text)
{
    QSettings raw = defaults.raw();
    if (text)
        raw.setValue(QString::fromLatin1(key), *text);
    else
        raw.remove(QString::fromLatin1(key));
}

TEST(AppDefaults, DefaultRegionIsAlwaysARegionCode)
{
    TemporaryDefaults defaults;
    const struct
    {
        std::optional<QString> stored;
        std::string expected;
    } cases[] = {
        {std::nullopt, "us-east-1"},
        {QStringLiteral("eu-central-2"), "eu-central-2"},
        {QStringLiteral("ap-southeast-7"), "ap-southeast-7"},
        {QStringLiteral("mars-north-1"), "us-east-1"},
        {QStringLiteral("EU-WEST-1"), "us-east-1"},
        {QString(), "us-east-1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("(absent)")).toStdString());
        plant(defaults, "defaultRegion", c.stored);
        EXPECT_EQ(AppDefaults::defaultRegion(), c.expected);
    }
}

TEST(AppDefaults, TypedValuesSurviveTheSettingsFilesTextForm)
{
    TemporaryDefaults defaults;
    // Written by the program: the Boolean and the fraction come back as they went in.
    Defaults::setCheckForUpdates(false);
    Defaults::setUpdateCheckedAt(1766102400.625);
    EXPECT_FALSE(Defaults::checkForUpdates());
    EXPECT_EQ(Defaults::updateCheckedAt(), 1766102400.625);
    Defaults::setCheckForUpdates(true);
    EXPECT_TRUE(Defaults::checkForUpdates());

    // Planted as text: only "false" is off; a value that is no Boolean counts as on.
    const struct
    {
        std::optional<QString> stored;
        bool on;
    } switches[] = {
        {std::nullopt, true},
        {QStringLiteral("true"), true},
        {QStringLiteral("false"), false},
        {QStringLiteral("0"), true},
        {QStringLiteral("no"), true},
        {QStringLiteral("FALSE"), true},
        {QString(), true},
    };
    for (const auto &c : switches) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("(absent)")).toStdString());
        plant(defaults, "checkForUpdates", c.stored);
        EXPECT_EQ(Defaults::checkForUpdates(), c.on);
    }

    // Seconds are a floating-point number; anything else reads as never checked.
    const struct
    {
        QString stored;
        std::optional<double> seconds;
    } times[] = {
        {QStringLiteral("1766102400.625"), 1766102400.625},
        {QStringLiteral("1766102400"), 1766102400.0},
        {QStringLiteral("1.7661024e9"), 1766102400.0},
        {QStringLiteral("yesterday"), std::nullopt},
        {QStringLiteral("nan"), std::nullopt},
        {QStringLiteral("inf"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &c : times) {
        SCOPED_TRACE(c.stored.toStdString());
        plant(defaults, "updateCheckedAt", c.stored);
        EXPECT_EQ(Defaults::updateCheckedAt(), c.seconds);
    }
}

} // namespace
