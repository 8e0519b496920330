/*
 * Converts between the text forms of a time and the system clock. The text parsers move a cursor,
 * pos, through small readers that report failure by returning false, and the calendar forms end in
 * makeTime, which checks the fields and applies the zone offset. Epoch numbers take a separate
 * path through a double. Times outside the clock's range are held at its ends instead of wrapping.
 */
#include "AWS/Timestamp.h"

#include <array>
#include <charconv>
#include <cmath>

namespace AWS {

namespace {

using namespace std::chrono;

// Reads exactly count digits, with no sign or blank allowed. pos moves only on success, but value
// may already hold a partial number after a failure.
bool readDigits(std::string_view text, size_t &pos, size_t count, int &value)
{
    if (pos + count > text.size()) {
        return false;
    }
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

// Leaves pos alone on a mismatch, so alternatives can be chained with "||".
bool expect(std::string_view text, size_t &pos, char c)
{
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// An optional ".ddd..." part; false when the dot has no digits after it.
bool readFraction(std::string_view text, size_t &pos, nanoseconds &fraction)
{
    if (!expect(text, pos, '.')) {
        return true;
    }
    // The first digit counts 100,000,000 ns, so ".123" adds 123,000,000. After nine digits the
    // scale is 0: further digits are consumed but add nothing. The sum goes onto fraction, which
    // the caller must start at zero.
    long long scale = 100000000;
    size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        fraction += nanoseconds((text[pos] - '0') * scale);
        scale /= 10;
        ++pos;
        ++digits;
    }
    return digits > 0;
}

// "hh:mm:ss" with an optional fraction.
bool readClock(
    std::string_view text, size_t &pos, int &hour, int &minute, int &second, nanoseconds &fraction)
{
    // Only the shape is checked here; the ranges are left to makeTime.
    return readDigits(text, pos, 2, hour) && expect(text, pos, ':')
        && readDigits(text, pos, 2, minute) && expect(text, pos, ':')
        && readDigits(text, pos, 2, second) && readFraction(text, pos, fraction);
}

std::optional<Timestamp> makeTime(int year, int month, int day, int hour, int minute, int second,
    nanoseconds fraction, minutes offset)
{
    const year_month_day date {std::chrono::year(year),
        std::chrono::month(static_cast<unsigned>(month)),
        std::chrono::day(static_cast<unsigned>(day))};
    // ok() rejects days such as 30 February. Second 60 is let through for leap seconds and rolls
    // over, so 23:59:60 becomes midnight of the next day. Negative fields cannot come from the
    // digit readers, so only upper bounds are tested.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    // Whole seconds first: in the clock's nanoseconds a date after 2262 (token caches hold
    // "3025-09-14T04:05:45Z") would overflow, so such dates saturate instead.
    const sys_seconds whole
        = sys_days(date) + hours(hour) + std::chrono::minutes(minute) + seconds(second) - offset;
    // ">=" also saturates the clock's last whole second, so adding a fraction below one second in
    // the return cannot overflow.
    if (whole >= time_point_cast<seconds>(Timestamp::max()))
        return Timestamp::max();
    if (whole <= time_point_cast<seconds>(Timestamp::min()))
        return Timestamp::min();
    return time_point_cast<system_clock::duration>(whole) + fraction;
}

std::optional<Timestamp> parseISO8601(std::string_view text)
{
    size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, pos, 4, year) || !expect(text, pos, '-')
        || !readDigits(text, pos, 2, month) || !expect(text, pos, '-')
        || !readDigits(text, pos, 2, day)) {
        return std::nullopt;
    }
    if (!(expect(text, pos, 'T') || expect(text, pos, 't') || expect(text, pos, ' '))) {
        return std::nullopt;
    }
    nanoseconds fraction {0};
    if (!readClock(text, pos, hour, minute, second, fraction)) {
        return std::nullopt;
    }
    std::chrono::minutes offset {0};
    // "Z" leaves the offset at zero, so there is nothing to do in this branch.
    if (expect(text, pos, 'Z') || expect(text, pos, 'z')) {
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int offsetHours = 0, offsetMinutes = 0;
        if (!readDigits(text, pos, 2, offsetHours)) {
            return std::nullopt;
        }
        // The colon is optional, so "+0100" and "+01:00" read alike and the result is ignored.
        expect(text, pos, ':');
        if (!readDigits(text, pos, 2, offsetMinutes)) {
            return std::nullopt;
        }
        // makeTime subtracts this offset: 08:00 at "+01:00" becomes 07:00 UTC.
        offset = std::chrono::minutes(sign * (offsetHours * 60 + offsetMinutes));
    } else {
        // A time without a zone is refused rather than taken as UTC or local time.
        return std::nullopt;
    }
    if (pos != text.size()) {
        return std::nullopt;
    }
    return makeTime(year, month, day, hour, minute, second, fraction, offset);
}

std::optional<Timestamp> parseRFC822(std::string_view text)
{
    // "Sun, 25 Jan 2015 08:00:00 GMT"; the weekday is optional and not checked.
    size_t pos = 0;
    const size_t comma = text.find(',');
    if (comma != std::string_view::npos) {
        pos = comma + 1;
    }
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
    int day = 0;
    size_t dayDigits = 0;
    // Takes one or two digits, so "5 Jan" and "05 Jan" both work.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && dayDigits < 2) {
        day = day * 10 + (text[pos] - '0');
        ++pos;
        ++dayDigits;
    }
    // The length test guards the three-letter month read and the step past it below.
    if (dayDigits == 0 || !expect(text, pos, ' ') || pos + 3 > text.size()) {
        return std::nullopt;
    }
    static constexpr std::array<std::string_view, 12> months
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int month = 0;
    for (size_t i = 0; i < months.size(); ++i) {
        // The match is case-sensitive; an unknown name leaves month at 0, which is refused below.
        if (text.substr(pos, 3) == months[i]) {
            month = static_cast<int>(i) + 1;
        }
    }
    pos += 3;
    int year = 0, hour = 0, minute = 0, second = 0;
    nanoseconds fraction {0};
    if (month == 0 || !expect(text, pos, ' ') || !readDigits(text, pos, 4, year)
        || !expect(text, pos, ' ') || !readClock(text, pos, hour, minute, second, fraction)) {
        return std::nullopt;
    }
    // The zone is compared with its leading blank and must be the whole rest of the text. Each
    // accepted form means UTC, hence the zero offset.
    const std::string_view zone = pos < text.size() ? text.substr(pos) : std::string_view();
    if (zone != " GMT" && zone != " UTC" && zone != " +0000" && zone != " Z") {
        return std::nullopt;
    }
    return makeTime(year, month, day, hour, minute, second, fraction, std::chrono::minutes(0));
}

std::optional<Timestamp> parseEpoch(std::string_view text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    // Keeps out forms that from_chars would accept, such as "1e5", "inf" and "nan". A date like
    // "2015-01-25" passes this filter, but from_chars stops at its second part and the end check
    // refuses it.
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) {
            return std::nullopt;
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return timestampFromEpochSeconds(value);
}

} // namespace

Timestamp timestampFromEpochSeconds(double value)
{
    // The clock counts nanoseconds, which end in 2262: times beyond saturate, like the
    // dates read from text.
    constexpr double limit = 9.2e9;
    // Written as a negation so that NaN, which fails every comparison, is caught here and gives
    // the maximum instead of reaching the integer cast.
    if (!(value < limit)) {
        return Timestamp::max();
    }
    if (!(value > -limit)) {
        return Timestamp::min();
    }
    // floor keeps the remainder from 0 up to 1 for negative values too: -1.25 splits into -2 and
    // 0.75. A remainder rounded up to 1000 ms simply carries into the next second.
    const double whole = std::floor(value);
    const auto wholeSeconds = seconds(static_cast<long long>(whole));
    // Round to milliseconds: AWS sends at most millisecond precision, and doubles such as
    // 1422172800.123 are not exact.
    const auto millis = milliseconds(std::llround((value - whole) * 1000.0));
    return time_point_cast<system_clock::duration>(sys_seconds(wholeSeconds) + millis);
}

std::optional<Timestamp> parseTimestamp(std::string_view text)
{
    // No text fits more than one of the three forms, so the order does not affect the result.
    if (auto iso = parseISO8601(text)) {
        return iso;
    }
    if (auto epoch = parseEpoch(text)) {
        return epoch;
    }
    return parseRFC822(text);
}

std::string formatISO8601(Timestamp time)
{
    // Anything finer than a millisecond is cut off, not rounded.
    const auto millis = time_point_cast<milliseconds>(time);
    // floor rather than a cast, so a time before 1970 falls on its own day: one second before the
    // epoch gives 1969-12-31 and 23:59:59.
    const auto days = floor<std::chrono::days>(millis);
    const year_month_day date(days);
    const hh_mm_ss clock(millis - days);
    char text[40];
    const int ms = static_cast<int>(clock.subseconds().count());
    if (ms != 0) {
        std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
            static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()),
            ms);
    } else {
        std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
            static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
    }
    return text;
}

// amount must not be negative, or the sum in the test would itself overflow.
Timestamp earlierBy(Timestamp time, Timestamp::duration amount)
{
    // Compared on the clock's own side, so the test itself cannot overflow.
    if (time < Timestamp::min() + amount)
        return Timestamp::min();
    return time - amount;
}

} // namespace AWS
