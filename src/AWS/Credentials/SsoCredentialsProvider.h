#pragma once

#include "AWS/Credentials/CredentialClock.h"
#include "AWS/Credentials/CredentialsProvider.h"
#include "AWS/Credentials/ProfileChain.h"

#include <string>

namespace AWS {

// Credentials of an IAM Identity Center (single sign-on) profile: the access token that
// `aws sso login` left in ~/.aws/sso/cache is exchanged for the role's credentials with the
// portal's GetRoleCredentials.
//
// A token of an sso-session that is expired or about to expire is refreshed with the token
// service's CreateToken (refresh grant) when the cache holds a refresh token and a client
// registration that is still valid; the cache file is then rewritten atomically with mode 0600.
// A token that cannot be refreshed is still used while it lasts; an expired one is an error
// that tells the user to log in again. A profile that carries sso_start_url itself (the legacy
// form) has no refresh.
class SsoCredentialsProvider final : public CredentialsProvider
{
public:
    // Tokens with less than this left are refreshed when they can be.
    static constexpr std::chrono::minutes refreshWindow {15};

    explicit SsoCredentialsProvider(
        SsoSource source, CredentialClock clock = systemCredentialClock());

    Credentials resolve() override;

    // ~/.aws/sso/cache/<SHA-1 of the session name, or of the start URL for a legacy profile>.json
    static std::string tokenCachePath(const SsoSource &source);

private:
    std::string accessToken();

    SsoSource m_source;
    CredentialClock m_clock;
};

} // namespace AWS
