/*
 * Obtains temporary role credentials from STS, either with a call signed by another provider's
 * credentials or with an unsigned call that carries a token read from a file. Both paths build the
 * request input, get a client from credentialServiceClient and hand the answer to credentialsFrom,
 * which accepts it only when complete. An AWSError on the way is rethrown as
 * CredentialResolutionError with the role named. No answer is kept here, so a later resolve() asks
 * STS again.
 */
#include "AWS/Credentials/AssumeRoleCredentialsProvider.h"

#include "AWS/AWSError.h"
#include "AWS/Credentials/CredentialResolutionError.h"
#include "AWS/Credentials/CredentialServiceClient.h"

#include <fstream>
#include <sstream>

namespace AWS {
namespace {

// The role session name when the profile gives none: unique per second, as the AWS CLI's is.
std::string defaultSessionName(const CredentialClock &clock)
{
    return "nimbrel-session-"
        + std::to_string(
            std::chrono::duration_cast<std::chrono::seconds>(clock().time_since_epoch()).count());
}

// An answer without a session token or a usable expiry is refused just like one without a key,
// because role credentials are temporary and callers time their renewal by the expiration.
Credentials credentialsFrom(const OperationResponse &response, const std::string &operation)
{
    const AnswerNode node = response.body["Credentials"];
    Credentials credentials;
    credentials.accessKeyID = requiredMember(node, "AccessKeyId", operation);
    credentials.secretAccessKey = requiredMember(node, "SecretAccessKey", operation);
    credentials.sessionToken = requiredMember(node, "SessionToken", operation);
    credentials.expiration = node["Expiration"].timestamp();
    if (!credentials.expiration)
        throw AWSError(
            AWSError::Kind::malformedResponse, "The " + operation + " answer has no Expiration.");
    return credentials;
}

} // namespace

AssumeRoleCredentialsProvider::AssumeRoleCredentialsProvider(AssumeRoleStep step,
    std::shared_ptr<CredentialsProvider> source, std::string region, CredentialClock clock)
    : m_step(std::move(step))
    , m_source(std::move(source))
    , m_region(std::move(region))
    , m_clock(std::move(clock))
{ }

Credentials AssumeRoleCredentialsProvider::resolve()
{
    // Checked before any request is built, so a profile that cannot succeed fails with an
    // explanation and its source credentials are not asked for.
    if (m_step.mfaSerial)
        throw CredentialResolutionError("Profile `" + m_step.profileName
            + "` sets mfa_serial, so assuming its role needs a one-time MFA code, and Nimbrel has "
              "no way to ask for one. Use a profile without mfa_serial, for example one whose "
              "source credentials come from single sign-on.");

    nlohmann::json input {{"RoleArn", m_step.roleArn},
        {"RoleSessionName", m_step.sessionName.value_or(defaultSessionName(m_clock))}};
    if (m_step.externalID)
        input["ExternalId"] = *m_step.externalID;
    // Left out when the profile sets none, so that STS applies its own default session length.
    if (m_step.durationSeconds)
        input["DurationSeconds"] = *m_step.durationSeconds;

    try {
        // m_source becomes the signer, so its own resolve() runs when the request is signed; in a
        // chain of roles each step pulls in the one before it this way.
        const ServiceClient sts
            = credentialServiceClient(ServiceDescriptor::sts(), m_region, m_source);
        return credentialsFrom(sts.call(OperationRequest::rpc("AssumeRole", input)), "AssumeRole");
    } catch (const AWSError &error) {
        throw CredentialResolutionError("Could not assume the role " + m_step.roleArn
            + " of profile `" + m_step.profileName + "`: " + error.what());
    }
}

WebIdentityCredentialsProvider::WebIdentityCredentialsProvider(
    WebIdentitySource source, std::string region, CredentialClock clock)
    : m_source(std::move(source))
    , m_region(std::move(region))
    , m_clock(std::move(clock))
{ }

Credentials WebIdentityCredentialsProvider::resolve()
{
    // The file is read again on each call, so a token replaced on disk is used at the next
    // resolve().
    std::ifstream file(m_source.tokenFile, std::ios::binary);
    std::ostringstream token;
    if (file)
        token << file.rdbuf();
    if (!file || token.str().empty())
        throw CredentialResolutionError("The web identity token file " + m_source.tokenFile
            + " could not be read or is empty.");

    OperationRequest request = OperationRequest::rpc("AssumeRoleWithWebIdentity",
        {{"RoleArn", m_source.roleArn},
            {"RoleSessionName", m_source.sessionName.value_or(defaultSessionName(m_clock))},
            {"WebIdentityToken", token.str()}});
    // Goes with the client made below without a signer: if the request were to be signed, that
    // client's provider would throw std::logic_error, which the catch does not handle.
    request.unsignedRequest = true;
    try {
        const ServiceClient sts = credentialServiceClient(ServiceDescriptor::sts(), m_region);
        return credentialsFrom(sts.call(request), "AssumeRoleWithWebIdentity");
    } catch (const AWSError &error) {
        throw CredentialResolutionError("Could not assume the role " + m_source.roleArn
            + " with the web identity token: " + error.what());
    }
}

} // namespace AWS
