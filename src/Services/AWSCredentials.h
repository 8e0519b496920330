#pragma once

#include <optional>
#include <string>
#include <string_view>

// A project's AWS access, kept only in the keyring. Holds a secret: never log or show it.
struct AWSCredentials
{
    // Both empty when a profile is used.
    std::string accessKeyID;
    std::string secretAccessKey;
    // The region every service client is made for.
    std::string region;
    // When present and not empty, credentials come from this shared-configuration profile and
    // both keys are ignored.
    std::optional<std::string> profileName;

    // Whether the credentials come from a profile (a present, non-empty profileName).
    bool usesProfile() const { return profileName && !profileName->empty(); }

    // {"accessKeyID", "secretAccessKey", "region"[, "profileName"]}, compact; an absent
    // profileName is left out, an empty one written as "". Throws EncodingError.
    std::string toJSON() const;
    // The three texts are required; profileName may be missing or null; other members are
    // ignored. Throws DecodingError, whose text never quotes the document.
    static AWSCredentials fromJSON(std::string_view json);

    bool operator==(const AWSCredentials &) const = default;
};
