/*
 * Supplies credentials from a cached login file and renews them when they are close to expiry.
 * resolve() finds the file through a hash of the session name, returns the cached credentials if
 * enough time is left, and otherwise trades the refresh token for new ones, writes them back and
 * returns them. The answer is checked before the file is written, so a refused or partial renewal
 * leaves the cache as it was. Unusable files and failed renewals are reported as
 * CredentialResolutionError.
 */
#include "AWS/Credentials/LoginCredentialsProvider.h"

#include "AWS/AWSError.h"
#include "AWS/Credentials/CredentialResolutionError.h"
#include "AWS/Credentials/CredentialServiceClient.h"
#include "AWS/Credentials/DPoPProof.h"
#include "AWS/Credentials/TokenCacheFile.h"
#include "AWS/Endpoint.h"
#include "AWS/Timestamp.h"
#include "Platform/HomeDirectory.h"

#include <nlohmann/json.hpp>

#include <QCryptographicHash>

#include <cstdlib>

namespace AWS {
namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string &reason)
{
    throw CredentialResolutionError(reason);
}

// Absent, not a string and empty all give nullopt: get_ptr returns null for another type instead
// of throwing, so a malformed file or answer ends in the caller's own message and not in a JSON
// exception.
std::optional<std::string> text(const json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    const std::string *value = found->get_ptr<const std::string *>();
    if (value == nullptr || value->empty())
        return std::nullopt;
    return *value;
}

std::string required(const json &object, const char *key, const std::string &path)
{
    std::optional<std::string> value = text(object, key);
    if (!value)
        fail("The cached console login " + path + " is missing " + key + ".");
    return *value;
}

Credentials credentialsOf(const json &accessToken, const std::string &path)
{
    Credentials credentials;
    credentials.accessKeyID = required(accessToken, "accessKeyId", path);
    credentials.secretAccessKey = required(accessToken, "secretAccessKey", path);
    credentials.sessionToken = required(accessToken, "sessionToken", path);
    credentials.expiration = parseTimestamp(required(accessToken, "expiresAt", path));
    if (!credentials.expiration)
        fail("The cached console login " + path + " has an expiresAt that is not a time.");
    return credentials;
}

} // namespace

LoginCredentialsProvider::LoginCredentialsProvider(
    LoginSource source, std::string region, CredentialClock clock)
    : m_source(std::move(source))
    , m_region(std::move(region))
    , m_clock(std::move(clock))
{ }

std::string LoginCredentialsProvider::tokenCachePath(const LoginSource &source)
{
    const char *configured = std::getenv("AWS_LOGIN_CACHE_DIRECTORY");
    const std::string home = HomeDirectory::path();
    const std::string folder = configured != nullptr && *configured != '\0'
        ? HomeDirectory::expandTilde(configured, home)
        : home + "/.aws/login/cache";
    // The hash gives a file name of 64 hex digits whatever characters the session name holds.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromStdString(source.loginSession), QCryptographicHash::Sha256)
                                  .toHex();
    return folder + "/" + digest.toStdString() + ".json";
}

Credentials LoginCredentialsProvider::resolve()
{
    const std::string path = tokenCachePath(m_source);
    std::optional<json> file = TokenCacheFile::read(path, "console login");
    if (!file)
        fail("There is no cached console login for the session " + m_source.loginSession + ".");
    json &token = *file;
    const auto accessToken = token.find("accessToken");
    if (accessToken == token.end() || !accessToken->is_object())
        fail("The cached console login " + path + " is missing accessToken.");
    const Credentials cached = credentialsOf(*accessToken, path);

    const Timestamp now = m_clock();
    // With a window of five minutes and 12:00 as now, an expiry at 12:06 is still served while one
    // at 12:05 is renewed, because the comparison is strict.
    if (earlierBy(*cached.expiration, refreshWindow) > now)
        return cached;

    // Read only once a renewal is due, so a file without them still serves while its credentials
    // are fresh.
    const std::string clientId = required(token, "clientId", path);
    const std::string refreshToken = required(token, "refreshToken", path);
    const std::string dpopKey = required(token, "dpopKey", path);

    OperationRequest request = OperationRequest::rest("CreateOAuth2Token", "POST", "/v1/token");
    request.input
        = {{"clientId", clientId}, {"grantType", "refresh_token"}, {"refreshToken", refreshToken}};
    request.unsignedRequest = true;
    json refreshed;
    try {
        const ServiceClient signin = credentialServiceClient(
            ServiceDescriptor::signin(), m_source.region.value_or(m_region));
        // The proof is bound to this address and method, so both must match the request set up
        // above; taking the base from the client keeps an endpoint override in step.
        const std::string url = signin.endpoint().baseURL() + "/v1/token";
        request.headers = {{"DPoP", DPoPProof::make(dpopKey, "POST", url, now)}};
        const OperationResponse answer = signin.call(request);
        const json *body = answer.body.jsonValue();
        if (body == nullptr || !body->is_object())
            throw AWSError(AWSError::Kind::malformedResponse,
                "The CreateOAuth2Token answer is not a JSON object.");
        refreshed = *body;
    } catch (const DPoPProof::KeyError &error) {
        fail("The cached console login " + path
            + " holds a key that cannot be used: " + error.what());
    } catch (const AWSError &error) {
        fail("The console login session " + m_source.loginSession
            + " could not be renewed: " + error.what());
    }

    const auto newAccess = refreshed.find("accessToken");
    const auto expiresIn = refreshed.find("expiresIn");
    if (newAccess == refreshed.end() || !newAccess->is_object() || expiresIn == refreshed.end()
        || !expiresIn->is_number_integer() || expiresIn->get<std::int64_t>() <= 0)
        fail("The sign-in service's renewal answer lacks accessToken or expiresIn.");

    // Starts from the old object so that members not renewed here are kept.
    json updated = *accessToken;
    for (const char *key : {"accessKeyId", "secretAccessKey", "sessionToken"}) {
        const std::optional<std::string> value = text(*newAccess, key);
        if (!value)
            fail(std::string("The sign-in service's renewal answer lacks ") + key + ".");
        updated[key] = *value;
    }
    // Counted from the time read before the request, so the recorded expiry errs on the early
    // side: 12:00:00 and an expiresIn of 900 give 12:15:00.
    updated["expiresAt"]
        = TokenCacheFile::formatTime(now + std::chrono::seconds(expiresIn->get<std::int64_t>()));
    token["accessToken"] = updated;
    // A renewal may bring no new refresh token; the old one then stays in the file for the next
    // time.
    if (const auto rotated = text(refreshed, "refreshToken"))
        token["refreshToken"] = *rotated;
    TokenCacheFile::write(path, token, "Login");
    // Parses the expiry back from the text just written, so the caller gets the same time as a
    // later read of the file.
    return credentialsOf(updated, path);
}

} // namespace AWS
