#pragma once

#include "AWS/Credentials/CredentialsProvider.h"

namespace AWS {

// Hands back the keys it was made with, unchanged (no trimming) and without contacting AWS.
// Wrong or revoked keys show up at the first service call, not here.
class StaticCredentialsProvider final : public CredentialsProvider
{
public:
    StaticCredentialsProvider(std::string accessKeyID, std::string secretAccessKey,
        std::optional<std::string> sessionToken = std::nullopt);
    explicit StaticCredentialsProvider(Credentials credentials);

    Credentials resolve() override;

private:
    Credentials m_credentials;
};

} // namespace AWS
