#pragma once

#include <optional>
#include <string>

// The XML property lists of application bundles (Contents/Info.plist): a top-level dictionary
// whose text values are read by key. Other value kinds are kept out of reach: a key whose value
// is not a string reads as missing. The parser never fetches a document type definition.
namespace PropertyList {

// The string under `key` in the top-level dictionary of the file at `path`; none when the file
// cannot be read or parsed, the key is missing, or its value is not a string.
std::optional<std::string> stringValue(const std::string &path, const std::string &key);

} // namespace PropertyList
