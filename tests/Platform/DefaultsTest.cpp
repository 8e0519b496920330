/*
 * Checks what missing, valid and wrongly typed settings read as, and that writes reach the
 * settings file. A TemporaryDefaults comes first in each test, since it has to be in place before
 * Defaults is used. Its raw() gives a separate QSettings, with which a test reads or plants values
 * without going through Defaults.
 */
#include "Platform/Defaults.h"

#include "support/TemporaryDefaults.h"

#include <gtest/gtest.h>

namespace {

TEST(Defaults, MissingValuesReadAsTheirDefaults)
{
    nimbrel::test::TemporaryDefaults defaults;
    EXPECT_EQ(Defaults::defaultRegion(), AWSRegion::usEast1);
    EXPECT_TRUE(Defaults::checkForUpdates());
    EXPECT_EQ(Defaults::updateCheckedAt(), std::nullopt);
    EXPECT_EQ(Defaults::data(Defaults::aiSettingsKey), std::nullopt);
}

TEST(Defaults, WrittenValuesReadBackFromTheFile)
{
    nimbrel::test::TemporaryDefaults defaults;
    Defaults::setDefaultRegion(AWSRegion::euWest1);
    Defaults::setCheckForUpdates(false);
    // The fraction 0.125 is exact in binary, so the value can be compared with plain equality
    // below.
    Defaults::setUpdateCheckedAt(1766102400.125);
    // The length is passed because the data starts with a zero byte, where a C string would
    // already end.
    Defaults::setData("blob", QByteArray("\0\x01{}", 4));

    // A settings object of its own sees them: they reached the file, not only a cache.
    QSettings raw = defaults.raw();
    EXPECT_EQ(raw.value(QStringLiteral("defaultRegion")).toString(), QStringLiteral("eu-west-1"));
    EXPECT_EQ(raw.value(QStringLiteral("checkForUpdates")).toBool(), false);

    EXPECT_EQ(Defaults::defaultRegion(), AWSRegion::euWest1);
    EXPECT_FALSE(Defaults::checkForUpdates());
    EXPECT_EQ(Defaults::updateCheckedAt(), 1766102400.125);
    EXPECT_EQ(Defaults::data("blob"), QByteArray("\0\x01{}", 4));

    Defaults::remove("blob");
    EXPECT_EQ(Defaults::data("blob"), std::nullopt);
}

TEST(Defaults, ValuesOfTheWrongKindReadAsDefaults)
{
    nimbrel::test::TemporaryDefaults defaults;
    {
        // QSettings writes pending changes when it is destroyed, so the block ends before Defaults
        // reads the file.
        QSettings raw = defaults.raw();
        raw.setValue(QStringLiteral("defaultRegion"), QStringLiteral("mars-north-1"));
        raw.setValue(QStringLiteral("updateCheckedAt"), QStringLiteral("yesterday"));
        raw.setValue(QStringLiteral("ai_settings"), QStringLiteral("{}"));
    }
    EXPECT_EQ(Defaults::defaultRegion(), AWSRegion::usEast1);
    EXPECT_EQ(Defaults::updateCheckedAt(), std::nullopt);
    EXPECT_EQ(Defaults::data(Defaults::aiSettingsKey), std::nullopt) << "a string is no data value";

    Defaults::setDefaultRegion(AWSRegion::usEast1);
    EXPECT_EQ(Defaults::defaultRegion(), AWSRegion::usEast1);
}

} // namespace
