#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Values written without quotes, accepted only in their plain form so that no stored text can
// reach the file as syntax.
namespace ExportValue {

// The whole number that `text` holds, optionally followed by `unit` ("3s", "128 MB", "20"),
// without leading zeros; nothing for any other text.
std::optional<std::string> wholeNumber(std::string_view text, std::string_view unit = {});

// The entries of a list property (joined by ", "); none for an absent or empty value.
std::vector<std::string> listEntries(const std::string *text);

// "true" or "false" as they stand; nothing for any other text.
std::optional<std::string> boolean(std::string_view text);

} // namespace ExportValue
