#pragma once

#include <string>
#include <string_view>

namespace AWS {

// Percent-encodes every byte except the unreserved A-Z a-z 0-9 - _ . ~ (and "/" when
// keepSlash), with upper-case hex digits: the encoding AWS signs and expects.
std::string uriEncode(std::string_view text, bool keepSlash = false);

// Decodes %XX sequences; "+" stays "+". Malformed sequences are kept as they are.
std::string uriDecode(std::string_view text);

} // namespace AWS
