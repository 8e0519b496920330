#pragma once

#include "Models/AWSResource.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The exports' reading of record values. Values written without quotes are accepted only in
// their plain form, so that no stored text can reach a file as syntax.
namespace ExportValue {

// The value under `key`, or none.
const std::string *property(const AWSResource &resource, const char *key);
// The value under `key`, or `fallback` when the key is absent.
std::string propertyOr(const AWSResource &resource, const char *key, std::string_view fallback);

// The whole number that `text` holds, optionally followed by `unit` ("3s", "128 MB", "20"),
// without leading zeros; nothing for any other text.
std::optional<std::string> wholeNumber(std::string_view text, std::string_view unit = {});

// The entries of a list property (joined by ", "); none for an absent or empty value.
std::vector<std::string> listEntries(const std::string *text);

// "true" or "false" as they stand; nothing for any other text.
std::optional<std::string> boolean(std::string_view text);

// Appends one Unicode scalar value as UTF-8.
void appendUtf8(std::string &out, char32_t scalar);

} // namespace ExportValue
