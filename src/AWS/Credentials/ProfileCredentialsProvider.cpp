/*
 * Turns a profile's chain into nested credential providers and asks the outermost one for
 * credentials. resolve() loads the configuration, builds the chain and hands it to forChain(),
 * which picks a provider for the base source and wraps it once per role. Nothing is kept between
 * calls apart from the profile name, region and clock. An unusable credential_source is found
 * while the providers are being built, before any of them resolves.
 */
#include "AWS/Credentials/ProfileCredentialsProvider.h"

#include "AWS/Credentials/AssumeRoleCredentialsProvider.h"
#include "AWS/Credentials/CredentialResolutionError.h"
#include "AWS/Credentials/LoginCredentialsProvider.h"
#include "AWS/Credentials/ProcessCredentialsProvider.h"
#include "AWS/Credentials/SsoCredentialsProvider.h"
#include "AWS/Credentials/StaticCredentialsProvider.h"

#include <cstdlib>

namespace AWS {
namespace {

// A variable set to an empty text counts as unset. The value is copied because the pointer from
// getenv() can become invalid when the environment changes.
std::optional<std::string> environment(const char *name)
{
    const char *value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

// credential_source = Environment: the standard variables of the process environment.
class EnvironmentCredentialsProvider final : public CredentialsProvider
{
public:
    // Reads the variables on each call, so a later change to the environment is picked up. The two
    // keys are required, while the session token may be absent.
    Credentials resolve() override
    {
        const auto key = environment("AWS_ACCESS_KEY_ID");
        const auto secret = environment("AWS_SECRET_ACCESS_KEY");
        if (!key || !secret)
            throw CredentialResolutionError(
                "credential_source = Environment needs AWS_ACCESS_KEY_ID and "
                "AWS_SECRET_ACCESS_KEY in Nimbrel's environment, and at least one is not set.");
        return {*key, *secret, environment("AWS_SESSION_TOKEN"), std::nullopt};
    }
};

// The match is exact, so "environment" in lower case is an unknown source. The two metadata
// sources have their own branch so that the error can say they are recognised but not used here.
std::shared_ptr<CredentialsProvider> namedSource(const std::string &name)
{
    if (name == "Environment")
        return std::make_shared<EnvironmentCredentialsProvider>();
    if (name == "Ec2InstanceMetadata" || name == "EcsContainer")
        throw CredentialResolutionError("credential_source = " + name
            + " takes credentials from the metadata service of an EC2 instance or ECS "
              "container, which Nimbrel does not use. Use source_profile, or "
              "credential_source = Environment, instead.");
    throw CredentialResolutionError("credential_source = " + name
        + " is not a known source; the sources are Environment, Ec2InstanceMetadata and "
          "EcsContainer.");
}

} // namespace

ProfileCredentialsProvider::ProfileCredentialsProvider(
    std::string profileName, std::string region, CredentialClock clock)
    : m_profileName(std::move(profileName))
    , m_region(std::move(region))
    , m_clock(std::move(clock))
{ }

std::shared_ptr<CredentialsProvider> ProfileCredentialsProvider::forChain(
    const ProfileChain &chain, const std::string &region, const CredentialClock &clock)
{
    // The lambda needs its explicit return type because the branches make different pointer types,
    // and std::visit wants one for all. The last branch has no test and serves LoginSource; a new
    // kind of source needs its own branch before it.
    std::shared_ptr<CredentialsProvider> provider = std::visit(
        [&](const auto &source) -> std::shared_ptr<CredentialsProvider> {
            using T = std::decay_t<decltype(source)>;
            if constexpr (std::is_same_v<T, StaticKeysSource>)
                return std::make_shared<StaticCredentialsProvider>(
                    source.accessKeyID, source.secretAccessKey, source.sessionToken);
            else if constexpr (std::is_same_v<T, NamedCredentialSource>)
                return namedSource(source.name);
            else if constexpr (std::is_same_v<T, WebIdentitySource>)
                return std::make_shared<WebIdentityCredentialsProvider>(source, region, clock);
            else if constexpr (std::is_same_v<T, SsoSource>)
                return std::make_shared<SsoCredentialsProvider>(source, clock);
            else if constexpr (std::is_same_v<T, ProcessSource>)
                return std::make_shared<ProcessCredentialsProvider>(source,
                    ProcessRunner::Limits {ProcessCredentialsProvider::timeout,
                        ProcessCredentialsProvider::maxOutputBytes},
                    clock);
            else
                return std::make_shared<LoginCredentialsProvider>(source, region, clock);
        },
        chain.base);
    // Each round passes the provider built so far to the next role. With roles {B, A} the result
    // is A around B around the base, so the selected profile's role is outermost. An empty list
    // returns the base provider itself.
    for (const AssumeRoleStep &role : chain.roles)
        provider = std::make_shared<AssumeRoleCredentialsProvider>(role, provider, region, clock);
    return provider;
}

Credentials ProfileCredentialsProvider::resolve()
{
    // The loaded configuration is a temporary that is gone after this statement. That works
    // because ProfileChain owns its strings and holds no reference into it.
    const ProfileChain chain = buildProfileChain(CredentialConfig::load(), m_profileName);
    return forChain(chain, m_region, m_clock)->resolve();
}

} // namespace AWS
