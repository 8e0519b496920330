/*
 * Gets role credentials in two steps: find a usable access token, then exchange it at the single
 * sign-on portal. resolve() needs an account and a role, calls accessToken() and sends the result
 * with the role request. accessToken() works on the cached JSON file: it returns a token with
 * enough time left, otherwise tries a refresh and rewrites the file, and falls back on the old
 * token until that expires. An AWSError from either service is caught: during a refresh it becomes
 * a reason to report later, during the exchange a CredentialResolutionError.
 */
#include "AWS/Credentials/SsoCredentialsProvider.h"

#include "AWS/AWSError.h"
#include "AWS/Credentials/CredentialResolutionError.h"
#include "AWS/Credentials/CredentialServiceClient.h"
#include "AWS/Credentials/TokenCacheFile.h"
#include "AWS/Timestamp.h"
#include "Platform/HomeDirectory.h"

#include <nlohmann/json.hpp>

#include <QCryptographicHash>

namespace AWS {
namespace {

using nlohmann::json;

// Names the login by session or start URL, the same choice that tokenCachePath() makes for its
// key.
std::string describe(const SsoSource &source)
{
    return source.sessionName ? "the sso-session `" + *source.sessionName + "`"
                              : "the single sign-on start URL " + source.startURL;
}

// A member of the wrong type is treated as missing, so a damaged cache file leads to the caller's
// own error and not to a JSON exception.
std::optional<std::string> textMember(const json &document, const char *key)
{
    const auto found = document.find(key);
    if (found == document.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// The AWS CLI writes "Z"; older versions wrote "UTC" in its place.
std::optional<Timestamp> cacheTime(const json &document, const char *key)
{
    std::optional<std::string> text = textMember(document, key);
    if (!text)
        return std::nullopt;
    // Only the ending changes: "2030-01-01T00:00:00UTC" becomes "2030-01-01T00:00:00Z" before it
    // is parsed.
    if (text->ends_with("UTC"))
        text->replace(text->size() - 3, 3, "Z");
    return parseTimestamp(*text);
}

} // namespace

SsoCredentialsProvider::SsoCredentialsProvider(SsoSource source, CredentialClock clock)
    : m_source(std::move(source))
    , m_clock(std::move(clock))
{ }

// The digest only forms a file name. Key, hash and lower-case hex must match what the AWS CLI
// uses, or its token would not be found.
std::string SsoCredentialsProvider::tokenCachePath(const SsoSource &source)
{
    const std::string key = source.sessionName.value_or(source.startURL);
    const QByteArray digest
        = QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha1)
              .toHex();
    return HomeDirectory::path() + "/.aws/sso/cache/" + digest.toStdString() + ".json";
}

std::string SsoCredentialsProvider::accessToken()
{
    const std::string path = tokenCachePath(m_source);
    std::optional<json> cached = TokenCacheFile::read(path, "single sign-on token");
    if (!cached)
        throw CredentialResolutionError("There is no cached single sign-on token for "
            + describe(m_source) + "; the session was never logged in or has been logged out.");
    json &token = *cached;
    const std::optional<std::string> access = textMember(token, "accessToken");
    const std::optional<Timestamp> expiresAt = cacheTime(token, "expiresAt");
    // An expiry time that cannot be parsed counts as missing, because without it no test below
    // could tell whether the token is still good.
    if (!access || access->empty() || !expiresAt)
        throw CredentialResolutionError("The cached single sign-on token " + path
            + " lacks an accessToken or an expiresAt time.");

    // Read once and used for each test below, and for the new expiry. As it is taken before the
    // request, the stored time errs on the early side by the length of the call.
    const Timestamp now = m_clock();
    // A token that expires at 12:00 is returned directly at 11:40; at 11:50 it goes on to the
    // refresh.
    if (earlierBy(*expiresAt, refreshWindow) > now)
        return *access;

    // Only an sso-session token comes with what a refresh needs.
    std::string refreshProblem = "it holds no refresh token";
    const std::optional<std::string> refreshToken = textMember(token, "refreshToken");
    const std::optional<std::string> clientId = textMember(token, "clientId");
    const std::optional<std::string> clientSecret = textMember(token, "clientSecret");
    const std::optional<Timestamp> registrationExpiresAt
        = cacheTime(token, "registrationExpiresAt");
    // The first obstacle found becomes the reason. It reaches the user only if the old token has
    // expired as well; otherwise that token is returned and the reason dropped.
    if (!m_source.sessionName) {
        refreshProblem = "a profile with its own sso_start_url has no refresh";
    } else if (!refreshToken || !clientId || !clientSecret || !registrationExpiresAt) {
        refreshProblem = "it holds no refresh token and client registration";
    } else if (*registrationExpiresAt <= now) {
        refreshProblem = "its client registration has expired";
    } else {
        try {
            OperationRequest request = OperationRequest::rest("CreateToken", "POST", "/token");
            request.input = {{"clientId", *clientId}, {"clientSecret", *clientSecret},
                {"grantType", "refresh_token"}, {"refreshToken", *refreshToken}};
            // There are no AWS credentials to sign with yet; the client ID and secret in the body
            // identify the caller.
            request.unsignedRequest = true;
            const ServiceClient oidc
                = credentialServiceClient(ServiceDescriptor::ssoOIDC(), m_source.region);
            const OperationResponse answer = oidc.call(request);
            const std::string newAccess = requiredMember(answer.body, "accessToken", "CreateToken");
            const std::optional<std::int64_t> expiresIn = answer.body["expiresIn"].integer();
            // A lifetime of zero or less would store a token that has already expired, so it is
            // handled as a failed refresh.
            if (!expiresIn || *expiresIn <= 0)
                throw AWSError(
                    AWSError::Kind::malformedResponse, "The CreateToken answer has no expiresIn.");
            // `token` refers to the document read from the file, so members not set here, such as
            // the client registration, are written back unchanged for the next refresh.
            token["accessToken"] = newAccess;
            token["expiresAt"] = TokenCacheFile::formatTime(now + std::chrono::seconds(*expiresIn));
            // An answer without a new refresh token leaves the old one in place.
            if (const auto rotated = answer.body["refreshToken"].string())
                token["refreshToken"] = *rotated;
            // Without this write the next call would read the old token again and try to refresh
            // it with the old refresh token, even if the service had replaced that.
            TokenCacheFile::write(path, token, "SSO");
            return newAccess;
        } catch (const AWSError &error) {
            // Not final: control goes on to the test below, where a token with ten minutes left is
            // still returned. Only AWSError is handled this way.
            refreshProblem = std::string("the refresh failed: ") + error.what();
        }
    }

    if (*expiresAt > now)
        return *access;
    throw CredentialResolutionError("The single sign-on session of " + describe(m_source)
        + " has expired and could not be renewed (" + refreshProblem + ").");
}

Credentials SsoCredentialsProvider::resolve()
{
    // Checked first, so a profile that only sets up a token fails before the cache is read or a
    // request is sent.
    if (!m_source.accountID || !m_source.roleName)
        throw CredentialResolutionError(
            "The profile names no sso_account_id and sso_role_name: the selected profile will "
            "resolve an access token instead of credentials, and Nimbrel needs credentials.");

    const std::string token = accessToken();
    OperationRequest request
        = OperationRequest::rest("GetRoleCredentials", "GET", "/federation/credentials");
    request.query = {{"role_name", *m_source.roleName}, {"account_id", *m_source.accountID}};
    request.headers = {{"x-amz-sso_bearer_token", token}};
    // The bearer token in the header takes the place of a signature.
    request.unsignedRequest = true;
    try {
        const ServiceClient portal
            = credentialServiceClient(ServiceDescriptor::sso(), m_source.region);
        const AnswerNode role = portal.call(request).body["roleCredentials"];
        Credentials credentials;
        credentials.accessKeyID = requiredMember(role, "accessKeyId", "GetRoleCredentials");
        credentials.secretAccessKey = requiredMember(role, "secretAccessKey", "GetRoleCredentials");
        // Required here, though optional in credential_process output: role credentials are
        // temporary and do not work without their session token.
        credentials.sessionToken = requiredMember(role, "sessionToken", "GetRoleCredentials");
        const std::optional<std::int64_t> expiration = role["expiration"].integer();
        if (!expiration)
            throw AWSError(AWSError::Kind::malformedResponse,
                "The GetRoleCredentials answer has no expiration.");
        // This time is in milliseconds since the epoch, whereas expiresIn above is a lifetime in
        // seconds: 1700000000000 here means second 1700000000. The cast converts it to the tick of
        // Timestamp.
        credentials.expiration = Timestamp(std::chrono::duration_cast<Timestamp::duration>(
            std::chrono::milliseconds(*expiration)));
        return credentials;
    } catch (const AWSError &error) {
        // Adds the role and account to the service's error. Errors from accessToken() are thrown
        // outside this try block and keep their own text.
        throw CredentialResolutionError("Could not get the credentials of role "
            + *m_source.roleName + " in account " + *m_source.accountID
            + " from single sign-on: " + error.what());
    }
}

} // namespace AWS
