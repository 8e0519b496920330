/*
 * Formats typed property values as text without consulting the user's locale or time zone, so
 * equal values give equal strings wherever a scan runs.
 */
#include "Models/PropertyText.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace PropertyText {

std::string boolean(bool value)
{
    return value ? "true" : "false";
}

std::string integer(std::int64_t value)
{
    return std::to_string(value);
}

std::string floatingPoint(double value)
{
    std::array<char, 64> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // to_chars writes no terminator, so result.ptr marks the end. 3.0 arrives as "3" and becomes
    // "3.0" below; 1e+22, inf and nan each contain one of the listed characters and stay as they
    // are.
    std::string text(buffer.data(), result.ptr);
    // to_chars gives the shortest round-trip form but writes whole values without a point.
    if (text.find_first_of(".eEn") == std::string::npos)
        text += ".0";
    return text;
}

std::string date(std::chrono::system_clock::time_point instant)
{
    using namespace std::chrono;
    // Flooring keeps instants before 1970 on the right second instead of rounding toward zero.
    const auto seconds = floor<std::chrono::seconds>(instant);
    const auto day = floor<days>(seconds);
    const year_month_day calendar {day};
    // Never negative, because the day was floored: one second before 1970 gives the day 1969-12-31
    // and 86399 seconds, printed as 23:59:59.
    const hh_mm_ss time {seconds - day};
    std::array<char, 48> buffer {};
    const int length
        = std::snprintf(buffer.data(), buffer.size(), "%04d-%02u-%02u %02lld:%02lld:%02lld +0000",
            static_cast<int>(calendar.year()), static_cast<unsigned>(calendar.month()),
            static_cast<unsigned>(calendar.day()), static_cast<long long>(time.hours().count()),
            static_cast<long long>(time.minutes().count()),
            static_cast<long long>(time.seconds().count()));
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string joined(const std::vector<std::string> &items, std::string_view separator)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Separators go between entries only, and empty entries keep theirs: "a", "", "b" gives
        // "a, , b".
        if (i > 0)
            text += separator;
        text += items[i];
    }
    return text;
}

} // namespace PropertyText
