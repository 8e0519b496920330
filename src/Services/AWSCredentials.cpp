/*
 * Turns the credentials record into compact JSON text and back, replacing the JSON library's
 * failures with the project's own EncodingError and DecodingError.
 */
#include "Services/AWSCredentials.h"

#include "Models/DecodingError.h"
#include "Models/EncodingError.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// A missing or null member is reported as valueMissing, one of another type as dataCorrupted. An
// empty string is accepted, which profile records need for their keys.
std::string requiredText(const json &document, const char *key)
{
    const auto member = document.find(key);
    if (member == document.end() || member->is_null())
        throw DecodingError(DecodingError::Kind::valueMissing);
    if (!member->is_string())
        throw DecodingError(DecodingError::Kind::dataCorrupted);
    return member->get<std::string>();
}

} // namespace

std::string AWSCredentials::toJSON() const
{
    // ordered_json keeps insertion order, so profileName, when present, comes last.
    nlohmann::ordered_json document {
        {"accessKeyID", accessKeyID}, {"secretAccessKey", secretAccessKey}, {"region", region}};
    if (profileName)
        document["profileName"] = *profileName;
    try {
        // dump() throws when a string is not valid UTF-8.
        return document.dump();
    } catch (const json::exception &) {
        // The library's message would quote the offending bytes of the secret.
        throw EncodingError();
    }
}

AWSCredentials AWSCredentials::fromJSON(std::string_view text)
{
    // The false argument makes malformed text return a discarded value instead of throwing. Valid
    // JSON such as [] still fails the object check.
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        throw DecodingError(DecodingError::Kind::dataCorrupted);

    AWSCredentials credentials {requiredText(document, "accessKeyID"),
        requiredText(document, "secretAccessKey"), requiredText(document, "region"), std::nullopt};
    if (const auto member = document.find("profileName");
        member != document.end() && !member->is_null()) {
        if (!member->is_string())
            throw DecodingError(DecodingError::Kind::dataCorrupted);
        credentials.profileName = member->get<std::string>();
    }
    return credentials;
}
