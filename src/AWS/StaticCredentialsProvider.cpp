/*
 * Holds one fixed set of credentials, given in parts or ready made, and returns a copy on each
 * resolve; nothing is looked up or refreshed.
 */
#include "AWS/StaticCredentialsProvider.h"

#include <utility>

namespace AWS {

StaticCredentialsProvider::StaticCredentialsProvider(
    std::string accessKeyId, std::string secretAccessKey, std::optional<std::string> sessionToken)
    : m_credentials {
        std::move(accessKeyId), std::move(secretAccessKey), std::move(sessionToken), std::nullopt}
{ }

StaticCredentialsProvider::StaticCredentialsProvider(Credentials credentials)
    : m_credentials(std::move(credentials))
{ }

Credentials StaticCredentialsProvider::resolve()
{
    return m_credentials;
}

} // namespace AWS
