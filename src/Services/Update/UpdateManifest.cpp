/*
 * Turns the text of the update feed into a release record, or into nothing when the text can't be
 * used. The text is parsed first, then each known key goes through a type-checking reader, whose
 * false result ends the attempt. The readers let missing keys pass, so the required ones are
 * tested separately before the result is filled.
 */
#include "Services/Update/UpdateManifest.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

using Json = nlohmann::json;

// Reads a text member: absent when missing or null, none (invalid) for another type.
bool readText(const Json &object, const char *key, std::optional<std::string> &value)
{
    const auto member = object.find(key);
    if (member == object.end() || member->is_null()) {
        value.reset();
        return true;
    }
    if (!member->is_string())
        return false;
    value = member->get<std::string>();
    return true;
}

// A missing or null member succeeds and leaves `value` as the caller set it, which is how an
// absent size stays 0.
bool readWholeNumber(const Json &object, const char *key, std::int64_t &value)
{
    const auto member = object.find(key);
    if (member == object.end() || member->is_null())
        return true;
    // The library counts unsigned numbers as integers too, so they are excluded here: -5 takes
    // this branch, 48213004 the next.
    if (member->is_number_integer() && !member->is_number_unsigned()) {
        value = member->get<std::int64_t>();
        return true;
    }
    if (member->is_number_unsigned()) {
        const auto number = member->get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return false;
        value = std::int64_t(number);
        return true;
    }
    if (member->is_number_float()) {
        // 1.0 and 1e3 are whole numbers written another way; 1.5 is not.
        const double number = member->get<double>();
        // The bounds differ because -2^63 fits a signed 64-bit integer and 2^63 doesn't;
        // converting a double outside them would be undefined.
        if (!std::isfinite(number) || std::trunc(number) != number || number < -0x1p63
            || number >= 0x1p63)
            return false;
        value = std::int64_t(number);
        return true;
    }
    return false;
}

} // namespace

std::optional<UpdateManifest> UpdateManifest::fromJSON(std::string_view json)
{
    // With exceptions turned off, malformed text gives a discarded value instead of a throw.
    const Json document = Json::parse(json.begin(), json.end(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;

    std::optional<std::string> version;
    std::optional<std::string> notes;
    std::optional<std::string> url;
    std::optional<std::string> sha256;
    std::optional<std::string> minimum;
    UpdateManifest manifest;
    if (!readText(document, "version", version) || !readText(document, "notes", notes)
        || !readText(document, "url", url) || !readText(document, "sha256", sha256)
        || !readText(document, "minimum_macos", minimum)
        || !readWholeNumber(document, "size", manifest.size))
        return std::nullopt;
    if (!version || !url || !sha256)
        return std::nullopt;
    manifest.version = std::move(*version);
    manifest.notes = notes.value_or(std::string());
    manifest.url = std::move(*url);
    manifest.sha256 = std::move(*sha256);
    manifest.minimumMacOS = std::move(minimum);
    return manifest;
}
