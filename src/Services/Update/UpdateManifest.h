#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One release announced by the update feed, read from its JSON object:
//
//   {"version": "1.4.0", "notes": "...", "url": "https://.../Nimbrel-1.4.0.zip",
//    "sha256": "<64 hexadecimal digits>", "size": 48213004, "minimum_macos": "6.1"}
//
// "version", "url" and "sha256" are required; "notes" and "size" default to empty and 0;
// "minimum_macos" (the lowest operating-system version the release runs on; the key keeps the
// feed's historical name) is optional. Nothing is trimmed or normalised.
struct UpdateManifest
{
    std::string version;
    std::string notes;
    std::string url;
    std::string sha256;
    std::int64_t size = 0;
    std::optional<std::string> minimumMacOS;

    bool operator==(const UpdateManifest &) const = default;

    // None for anything but one JSON object with the required keys and every known key of the
    // right type (null counts as missing). Whole numbers are whole numbers: a "size" of 1.5 or a
    // number beyond the 64-bit range makes the feed invalid; other keys are ignored.
    static std::optional<UpdateManifest> fromJSON(std::string_view json);
};
