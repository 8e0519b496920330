#pragma once

#include "AWS/Credentials/CredentialClock.h"
#include "AWS/Credentials/CredentialsProvider.h"
#include "AWS/Credentials/ProfileChain.h"

#include <memory>

namespace AWS {

// Assumes one role of a profile chain with STS AssumeRole, signed with the credentials of the
// step before it.
class AssumeRoleCredentialsProvider final : public CredentialsProvider
{
public:
    AssumeRoleCredentialsProvider(AssumeRoleStep step, std::shared_ptr<CredentialsProvider> source,
        std::string region, CredentialClock clock = systemCredentialClock());

    Credentials resolve() override;

private:
    AssumeRoleStep m_step;
    std::shared_ptr<CredentialsProvider> m_source;
    std::string m_region;
    CredentialClock m_clock;
};

// Exchanges the token in a profile's web_identity_token_file for a role's credentials with STS
// AssumeRoleWithWebIdentity (an unsigned call: the token is the authorisation).
class WebIdentityCredentialsProvider final : public CredentialsProvider
{
public:
    WebIdentityCredentialsProvider(WebIdentitySource source, std::string region,
        CredentialClock clock = systemCredentialClock());

    Credentials resolve() override;

private:
    WebIdentitySource m_source;
    std::string m_region;
    CredentialClock m_clock;
};

} // namespace AWS
