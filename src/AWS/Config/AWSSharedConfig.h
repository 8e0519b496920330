#pragma once

#include "AWS/Config/AWSConfigProfiles.h"
#include "AWS/Config/AWSConfigSection.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

// Reading of the shared AWS configuration files (~/.aws/config and ~/.aws/credentials), for the
// profile list and for the credential resolvers alike, so both see the same profiles.
//
// Parsing rules: lines end at any Unicode line break; each line is trimmed of tabs and spaces;
// empty lines and lines starting with "#" or ";" are skipped; there are no continuation lines
// or inline comments; "[…]" opens a section; "key = value" splits at the first "=", the key
// trimmed and lower-cased, the value trimmed; anything else is skipped. Names and keys are kept
// in composed (NFC) form so that canonically equal spellings are one profile.
namespace AWSSharedConfig {

enum class FileKind { config, credentials };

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
std::vector<AWSConfigSection> parseText(
    std::string_view utf8, FileKind kind, const ValueFilter &filter);

// The same for a file on disk. A missing or unreadable file, or one that is not valid UTF-8,
// has no sections.
std::vector<AWSConfigSection> parseFile(
    const std::string &path, FileKind kind, const ValueFilter &filter);

// Both files read afresh and merged, config file first.
AWSConfigProfiles loadProfiles(const ValueFilter &filter);

} // namespace AWSSharedConfig
