/*
 * Reads property texts for the exporters, and passes numbers and booleans on only when they have
 * the exact form that may be written unquoted.
 */
#include "Services/Export/ExportValue.h"

#include "Models/ResourceProperties.h"

#include <QString>

#include <algorithm>

namespace ExportValue {

const std::string *property(const AWSResource &resource, const char *key)
{
    return ResourceProperties::value(resource, key);
}

std::string propertyOr(const AWSResource &resource, const char *key, std::string_view fallback)
{
    return ResourceProperties::valueOr(resource, key, fallback);
}

std::optional<std::string> wholeNumber(std::string_view text, std::string_view unit)
{
    if (!unit.empty() && text.ends_with(unit))
        text.remove_suffix(unit.size());
    // The emptiness check is needed because all_of is true for empty text: "s" with unit "s" is
    // reduced to nothing. Signs, decimals and spaces are refused.
    if (text.empty()
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // YAML 1.1 readers take a leading zero as octal.
    const auto first = text.find_first_not_of('0');
    // "007" becomes "7" and "000" becomes "0". The digits stay text, so a long number cannot
    // overflow.
    return std::string(first == std::string_view::npos ? "0" : text.substr(first));
}

std::vector<std::string> listEntries(const std::string *text)
{
    std::vector<std::string> entries;
    if (text == nullptr || text->empty())
        return entries;
    std::string_view rest = *text;
    for (;;) {
        // Only a comma followed by a space separates: "a, b" gives two entries, "a,b" one. For the
        // last entry comma is npos, and substr takes the rest.
        const auto comma = rest.find(", ");
        entries.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            return entries;
        rest.remove_prefix(comma + 2);
    }
}

std::optional<std::string> boolean(std::string_view text)
{
    if (text == "true" || text == "false")
        return std::string(text);
    return std::nullopt;
}

void appendUtf8(std::string &out, char32_t scalar)
{
    out += QString::fromUcs4(&scalar, 1).toStdString();
}

} // namespace ExportValue
