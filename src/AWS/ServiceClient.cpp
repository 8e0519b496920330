/*
 * Runs one operation call from request to parsed answer. Each pass of the loop in call() builds
 * the request again, signs it unless it is marked unsigned, sends it and parses the answer; a
 * failure leads to a new pass or is thrown. Two things outlive a call: the retry quota and the
 * clock offset, both held through shared pointers so that copies of a client use the same ones.
 * Cancellation can come from the caller's flag or the client's, and is checked before each attempt
 * and during waits.
 */
#include "AWS/ServiceClient.h"

#include "AWS/RequestSerializer.h"
#include "AWS/ResponseParser.h"
#include "AWS/RetryPolicy.h"
#include "AWS/SigV4Signer.h"
#include "AWS/Timestamp.h"
#include "Platform/UnicodeText.h"

#include <algorithm>
#include <array>
#include <thread>

namespace AWS {

namespace {

// Either flag may be null, which means that nobody can cancel from that side.
bool isCancelled(const CancellationFlag *a, const CancellationFlag *b)
{
    return (a != nullptr && a->isCancelled()) || (b != nullptr && b->isCancelled());
}

// Sleeps in short steps so that a cancellation ends the wait promptly.
void waitBeforeRetry(
    std::chrono::milliseconds delay, const CancellationFlag *a, const CancellationFlag *b)
{
    const auto until = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < until) {
        if (isCancelled(a, b)) {
            throw AWSError(AWSError::Kind::cancelled, "The request was cancelled.");
        }
        // A wait of 120 ms sleeps about 50, 50 and 20 ms. If the time runs out between the loop's
        // test and this line, left is not positive and sleep_for returns at once.
        const auto left = until - std::chrono::steady_clock::now();
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
    }
}

HttpTransport::Settings transportSettings(const ClientConfiguration &configuration)
{
    HttpTransport::Settings settings;
    settings.connectTimeout = configuration.connectTimeout;
    settings.inactivityTimeout = configuration.inactivityTimeout;
    settings.deadline = configuration.attemptDeadline;
    return settings;
}

} // namespace

// Members are initialised in the order they are declared in the class, and the later ones read
// m_configuration, because the parameter has been moved from by then. The endpoint is resolved
// before the check on maxAttempts, so a bad region is reported first.
ServiceClient::ServiceClient(ClientConfiguration configuration)
    : m_configuration(std::move(configuration))
    , m_endpoint(Endpoint::resolve(m_configuration.service, m_configuration.region))
    , m_transport(transportSettings(m_configuration))
    , m_retryPolicy(std::make_shared<RetryPolicy>(m_configuration.retryBaseDelay))
    , m_clockSkew(std::make_shared<std::atomic<std::int64_t>>(0))
{
    if (m_configuration.maxAttempts < 1) {
        throw AWSError(AWSError::Kind::configuration,
            "The " + m_configuration.service.serviceId
                + " client needs at least one attempt per request.");
    }
}

// Returns true only when it has stored a new offset, which tells call() that signing again can
// help.
bool ServiceClient::correctClockSkew(const AWSError &error, const HttpResponse &answer) const
{
    // A request signed by a clock that is minutes off is refused with one of these codes;
    // the SDKs then sign by the service's clock, taken from the answer's Date header.
    static const std::array<std::string_view, 6> skewCodes
        = {"RequestTimeTooSkewed", "RequestExpired", "RequestInTheFuture",
            "InvalidSignatureException", "SignatureDoesNotMatch", "AuthFailure"};
    if (std::find(skewCodes.begin(), skewCodes.end(), error.code()) == skewCodes.end()) {
        return false;
    }
    const auto date = answer.header("Date");
    const auto serverTime = date ? parseTimestamp(*date) : std::nullopt;
    if (!serverTime) {
        return false;
    }
    // Measured against the plain local clock, not the corrected one, so the result is the whole
    // offset: 10:10 at the service and 10:00 here give +600000 ms.
    const auto skew = std::chrono::duration_cast<std::chrono::milliseconds>(
        *serverTime - std::chrono::system_clock::now());
    const auto current = std::chrono::milliseconds(m_clockSkew->load(std::memory_order_relaxed));
    // Some of these codes also stand for a wrong key, so the clocks must differ by at least 4
    // minutes. If the new value is within a minute of the stored one, the offset was already in
    // use and signing again would fail in the same way.
    if (std::chrono::abs(skew) < std::chrono::minutes(4)
        || std::chrono::abs(skew - current) < std::chrono::minutes(1)) {
        return false; // not a clock problem, or already corrected for
    }
    // Relaxed order is enough, since the number stands alone and no other data is published with
    // it.
    m_clockSkew->store(skew.count(), std::memory_order_relaxed);
    return true;
}

HttpRequest ServiceClient::buildRequest(const OperationRequest &request) const
{
    return serializeRequest(m_configuration.service, m_endpoint, request);
}

OperationResponse ServiceClient::call(
    const OperationRequest &request, const CancellationFlag *cancel) const
{
    const CancellationFlag *clientCancel = m_configuration.cancellation.get();
    const ServiceDescriptor &service = m_configuration.service;
    SigV4Signer::Parameters signing;
    signing.region = m_endpoint.signingRegion;
    signing.service = m_endpoint.signingName;
    // S3 object keys may hold "//" or "..", which normalising would change, so for S3 the path is
    // signed without normalising or double encoding.
    signing.normalizePath = !service.isS3;
    signing.doubleEncodePath = !service.isS3;
    signing.signedBodyHeader = service.isS3;

    // The loop has no end condition of its own; it is left by a return or a throw.
    for (int attempt = 1;; ++attempt) {
        if (isCancelled(cancel, clientCancel)) {
            throw AWSError(AWSError::Kind::cancelled, "The request was cancelled.");
        }
        // Built anew for each attempt, because signing changes the request and a signature is tied
        // to its time.
        HttpRequest http = buildRequest(request);
        if (!request.unsignedRequest) {
            if (!m_configuration.credentialsProvider) {
                throw AWSError(AWSError::Kind::configuration,
                    "The " + service.serviceId
                        + " client has no credentials to sign the request with.");
            }
            // Resolved per attempt, so a retry can pick up renewed credentials. It stands outside
            // the try block, which is why the provider's exceptions leave call() untouched.
            const Credentials credentials = m_configuration.credentialsProvider->resolve();
            signing.time = std::chrono::system_clock::now()
                + std::chrono::milliseconds(m_clockSkew->load(std::memory_order_relaxed));
            SigV4Signer::sign(http, credentials, signing);
        }

        // Set on both ways out of the try block that reach the code below it, so it can be
        // dereferenced there.
        std::optional<AWSError> failure;
        try {
            HttpResponse answer = m_transport.send(http, cancel, clientCancel);
            // AWS keeps names as they were given, bytes that are not UTF-8 included; read as
            // they are, one such name would make the whole scan's graph impossible to store.
            answer.body = UnicodeText::withValidUTF8(std::move(answer.body));
            if (answer.statusCode >= 200 && answer.statusCode < 300) {
                OperationResponse response = parseSuccess(service, request.name, std::move(answer));
                m_retryPolicy->recordSuccess(attempt > 1);
                return response;
            }
            failure = parseError(service, answer);
            // The attempt is compared first, so the last attempt does not change the offset. This
            // retry costs no quota and has no wait, but it does count as an attempt.
            if (attempt < m_configuration.maxAttempts && correctClockSkew(*failure, answer)) {
                continue; // signed afresh with the service's time
            }
        } catch (const AWSError &error) {
            failure = error;
        }

        // acquireRetry has to come last, since it takes from the quota and must not run when the
        // attempt is not going to be repeated. With maxAttempts at 3, attempts 1 and 2 may be
        // followed by another and a failure of the third is thrown.
        const bool mayRetry = attempt < m_configuration.maxAttempts
            && RetryPolicy::isRetryable(*failure) && m_retryPolicy->acquireRetry(*failure);
        if (!mayRetry) {
            throw *failure;
        }
        // The number of the failed attempt is also the number of the retry that follows it, so the
        // first wait is backoff(1).
        waitBeforeRetry(m_retryPolicy->backoff(attempt), cancel, clientCancel);
    }
}

} // namespace AWS
