#pragma once

#include "AWS/Config/AWSConfigProfiles.h"
#include "AWS/Config/AWSConfigSection.h"
#include "Models/UserFacingError.h"

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Reading of the shared AWS configuration files (~/.aws/config and ~/.aws/credentials), for the
// profile list and for the credential resolvers alike, so both see the same profiles.
//
// Parsing rules: lines end at any Unicode line break; each line is trimmed of tabs and spaces;
// empty lines and lines starting with "#" or ";" are skipped; there are no continuation lines;
// a line starting with "[" opens a section named by the text up to its first "]", and whatever
// follows that "]" (a comment) is ignored, while a "[" line without any "]" is an error, as the
// AWS CLI has it; "key = value" splits at the first "=", the key trimmed and lower-cased, the
// value trimmed and kept whole ("#" or ";" inside it is part of it); anything else is skipped.
// Names and keys are kept in composed (NFC) form so that canonically equal spellings are one
// profile.
namespace AWSSharedConfig {

enum class FileKind { config, credentials };

// A file that exists but cannot be used: not a regular file, larger than maxFileBytes,
// unreadable, not UTF-8 text, or with a section header that has no closing "]". The text names
// the file and, for a header, the line; it never quotes the file's contents.
class ReadError : public UserFacingError
{
public:
    using UserFacingError::UserFacingError;
};

// No configuration file is anywhere near this large; a bigger one is refused unread.
constexpr std::size_t maxFileBytes = std::size_t(16) * 1024 * 1024;

// AWS_CONFIG_FILE when set and not empty (tilde expanded), else ~/.aws/config.
std::string configFilePath();
// AWS_SHARED_CREDENTIALS_FILE when set and not empty (tilde expanded), else ~/.aws/credentials.
std::string credentialsFilePath();

// Which values survive parsing. Keys outside `keptKeys` are recorded with an empty value, so a
// reader that needs only presence (the profile list) never holds a secret in memory.
struct ValueFilter
{
    bool keepAll = true;
    std::set<std::string, std::less<>> keptKeys;

    static ValueFilter all() { return {}; }
    static ValueFilter only(std::set<std::string, std::less<>> keys)
    {
        return ValueFilter {false, std::move(keys)};
    }
    bool keeps(std::string_view key) const { return keepAll || keptKeys.contains(key); }
};

// The sections of one file's text in file order (a name may repeat); unnamed sections dropped.
// Throws ReadError for text that is not UTF-8 or has a header without its closing "]"; the
// error names `source` (the file) and the line.
std::vector<AWSConfigSection> parseText(std::string_view utf8, FileKind kind,
    const ValueFilter &filter, std::string_view source = "The text");

// The same for a file on disk. A missing file has no sections; any other file that cannot be
// read throws ReadError. Only a regular file is read (never a pipe or a device, which could
// block or never end), and only up to maxFileBytes.
std::vector<AWSConfigSection> parseFile(
    const std::string &path, FileKind kind, const ValueFilter &filter);

// Both files read afresh and merged, config file first, for the profile list: a file that
// cannot be read contributes no profiles.
AWSConfigProfiles loadProfiles(const ValueFilter &filter);

} // namespace AWSSharedConfig
