#pragma once

#include "AWS/Credentials/CredentialClock.h"
#include "AWS/Credentials/CredentialConfig.h"
#include "AWS/Credentials/CredentialsProvider.h"
#include "AWS/Credentials/ProfileChain.h"

#include <memory>
#include <string>

namespace AWS {

// The named-profile resolver: obtains credentials the way a profile of the shared
// configuration files describes, the way the AWS CLI does for each kind (keys, roles chained
// through source_profile or credential_source = Environment, web identity, single sign-on,
// credential_process, console login). Each resolve() reads both files afresh; wrap it in a
// CachingCredentialsProvider so the work is not repeated per request.
class ProfileCredentialsProvider final : public CredentialsProvider
{
public:
    // `region` is where STS is called and, unless the profile names its own, where the
    // sign-in endpoint is.
    ProfileCredentialsProvider(std::string profileName, std::string region,
        CredentialClock clock = systemCredentialClock());

    Credentials resolve() override;

    // The provider for one already-read configuration, for tests of the chain's behaviour.
    static std::shared_ptr<CredentialsProvider> forChain(
        const ProfileChain &chain, const std::string &region, const CredentialClock &clock);

private:
    std::string m_profileName;
    std::string m_region;
    CredentialClock m_clock;
};

} // namespace AWS
