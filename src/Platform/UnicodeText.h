#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The few Unicode operations the system relies on, over UTF-8 text. They go through
// QtCore's QString, QCollator and QTextBoundaryFinder rather than hand-rolled tables.
namespace UnicodeText {

// Whether the bytes are well-formed UTF-8.
bool isValidUTF8(std::string_view text);

// The text with every sequence that is not UTF-8 replaced by U+FFFD; valid text unchanged.
std::string withValidUTF8(std::string text);

// Canonical composition (NFC), in time that grows with the text's length. A run of more
// than a few hundred combining marks on one letter is composed in parts.
std::string composed(std::string_view text);

// Plain string order: Unicode scalar values of the composed forms. For ASCII this is byte
// order (capitals before lower case, digits compared as characters, no locale).
bool scalarLess(std::string_view lhs, std::string_view rhs);

// The user's locale's case-insensitive order, as a three-way result (< 0, 0, > 0).
int localizedCaseInsensitiveCompare(std::string_view lhs, std::string_view rhs);

// Strips white space and line breaks of every Unicode kind from both ends.
std::string trimmed(std::string_view text);

// Unicode lower-casing.
std::string lowercased(std::string_view text);

// Unicode upper-casing (full mappings: "ß" becomes "SS"), the same in every locale.
std::string uppercased(std::string_view text);

// Number of user-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view text);

// The first `count` grapheme clusters of the text (the whole text when it has fewer).
std::string graphemePrefix(std::string_view text, std::size_t count);

// The last `count` grapheme clusters of the text (the whole text when it has fewer).
std::string graphemeSuffix(std::string_view text, std::size_t count);

} // namespace UnicodeText
