#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace AWS {

using Timestamp = std::chrono::system_clock::time_point;

// Reads every form AWS sends a time in: ISO 8601 with or without fractional seconds and
// with "Z" or a numeric offset ("2015-01-25T08:00:00Z", "2015-01-25T08:00:00.123+01:00"),
// RFC 822 / HTTP dates ("Sun, 25 Jan 2015 08:00:00 GMT") and epoch seconds as an integer or
// a fraction ("1422172800", "1422172800.123"). nullopt for anything else.
std::optional<Timestamp> parseTimestamp(std::string_view text);

// Epoch seconds (integer or fraction) as JSON numbers carry them.
Timestamp timestampFromEpochSeconds(double seconds);

// The time `amount` before `time`, held at the clock's earliest time rather than wrapping
// (a cache may hold an expiry in year 1).
Timestamp earlierBy(Timestamp time, Timestamp::duration amount);

// "2015-01-25T08:00:00Z", with ".123" milliseconds only when the time has them.
std::string formatISO8601(Timestamp time);

} // namespace AWS
