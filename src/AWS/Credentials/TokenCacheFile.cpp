/*
 * Reads a token file as JSON and writes one back; damaged contents make read() throw, while a
 * failed save is only printed.
 */
#include "AWS/Credentials/TokenCacheFile.h"

#include "AWS/Credentials/CredentialResolutionError.h"
#include "Platform/Diagnostics.h"
#include "Platform/PrivateFile.h"

#include <fstream>
#include <sstream>

namespace AWS::TokenCacheFile {

std::optional<nlohmann::json> read(const std::string &path, const std::string &description)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream contents;
    contents << file.rdbuf();
    // With exceptions turned off, a syntax error comes back as a discarded value, so an empty file
    // and a valid array such as [1] both reach the throw below.
    nlohmann::json token = nlohmann::json::parse(contents.str(), nullptr, false);
    if (token.is_discarded() || !token.is_object())
        throw CredentialResolutionError(
            "The cached " + description + " " + path + " is not a JSON object.");
    return token;
}

void write(const std::string &path, const nlohmann::json &token, const char *tag)
{
    try {
        PrivateFile::replace(path, token.dump(4));
    } catch (const PrivateFile::WriteError &error) {
        Diagnostics::printLine(
            std::string("[") + tag + "] could not save the renewed token: " + error.what());
    }
}

std::string formatTime(Timestamp time)
{
    // The cast drops fractions of a second: 20:00:00.9 is written as 20:00:00.
    return formatISO8601(std::chrono::time_point_cast<std::chrono::seconds>(time));
}

} // namespace AWS::TokenCacheFile
