#pragma once

#include "AWS/Credentials/CredentialClock.h"
#include "AWS/Credentials/CredentialsProvider.h"
#include "AWS/Credentials/ProfileChain.h"

#include <string>

namespace AWS {

// Credentials of a console login profile (login_session): the AWS CLI's `aws login` keeps them
// in AWS_LOGIN_CACHE_DIRECTORY or ~/.aws/login/cache, in <SHA-256 of the login_session>.json.
// Credentials with less than five minutes left are renewed at the sign-in token endpoint with
// the cached refresh token, proving possession of the cached key with a DPoP proof; the cache
// file is then rewritten atomically with mode 0600.
class LoginCredentialsProvider final : public CredentialsProvider
{
public:
    static constexpr std::chrono::minutes refreshWindow {5};

    // `region` picks the sign-in endpoint: the profile's region, else this one.
    LoginCredentialsProvider(
        LoginSource source, std::string region, CredentialClock clock = systemCredentialClock());

    Credentials resolve() override;

    static std::string tokenCachePath(const LoginSource &source);

private:
    LoginSource m_source;
    std::string m_region;
    CredentialClock m_clock;
};

} // namespace AWS
