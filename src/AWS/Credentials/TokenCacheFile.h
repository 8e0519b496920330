#pragma once

#include "AWS/Timestamp.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace AWS {

// The token caches the AWS CLI keeps (single sign-on, console login): one JSON object per file.
namespace TokenCacheFile {

// The file's object; nullopt when the file cannot be opened. Throws CredentialResolutionError,
// naming `description` and the path but nothing of the contents, when it is not a JSON object.
std::optional<nlohmann::json> read(const std::string &path, const std::string &description);

// Rewrites the file atomically, readable by its owner only. A failure is only reported on
// standard output under `tag`: the renewed token still serves the call that renewed it.
void write(const std::string &path, const nlohmann::json &token, const char *tag);

// "2026-03-01T20:00:00Z", to the second, as the AWS CLI writes expiry times.
std::string formatTime(Timestamp time);

} // namespace TokenCacheFile

} // namespace AWS
