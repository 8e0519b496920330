/*
 * Stores one set of credentials when it is built and returns a copy of that same set from
 * resolve().
 */
#include "AWS/Credentials/StaticCredentialsProvider.h"

#include <utility>

namespace AWS {

// The fourth member stays empty here; the other constructor keeps whatever its argument holds.
StaticCredentialsProvider::StaticCredentialsProvider(
    std::string accessKeyID, std::string secretAccessKey, std::optional<std::string> sessionToken)
    : m_credentials {
        std::move(accessKeyID), std::move(secretAccessKey), std::move(sessionToken), std::nullopt}
{ }

StaticCredentialsProvider::StaticCredentialsProvider(Credentials credentials)
    : m_credentials(std::move(credentials))
{ }

Credentials StaticCredentialsProvider::resolve()
{
    return m_credentials;
}

} // namespace AWS
