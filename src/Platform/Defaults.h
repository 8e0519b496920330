#pragma once

#include "Models/AWSRegion.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <string_view>

// Typed reads and writes of the user-defaults keys. They live in QSettings' native format
// under the XDG config folder (~/.config/Nimbrel/Nimbrel.conf); every write is flushed at
// once, so a value survives the process ending right after it was set.
class Defaults
{
public:
    static constexpr std::string_view defaultRegionKey = "defaultRegion";
    static constexpr std::string_view checkForUpdatesKey = "checkForUpdates";
    static constexpr std::string_view updateCheckedAtKey = "updateCheckedAt";
    static constexpr std::string_view aiSettingsKey = "ai_settings";

    // The file the defaults are kept in.
    static std::string fileName();

    // The bytes under `key` when a data value is stored there; absent for no value or a value
    // of another type.
    static std::optional<QByteArray> data(std::string_view key);
    static void setData(std::string_view key, const QByteArray &value);
    static void remove(std::string_view key);

    // The text stored under "defaultRegion", whatever it is; absent when nothing is stored.
    static std::optional<std::string> defaultRegionCode();
    static void setDefaultRegionCode(std::string_view code);
    // A missing value or one that is no known region code reads as us-east-1.
    static AWSRegion defaultRegion();
    static void setDefaultRegion(AWSRegion region);

    // Missing means on, and so does any value that is not a Boolean.
    static bool checkForUpdates();
    static void setCheckForUpdates(bool enabled);

    // Seconds since 1970 of the last successful update check; absent when never checked or
    // when the stored value is not a finite number.
    static std::optional<double> updateCheckedAt();
    static void setUpdateCheckedAt(double secondsSince1970);
};
