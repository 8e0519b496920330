#include "AWS/ServiceClient.h"

#include "AWS/RequestSerializer.h"
#include "AWS/ResponseParser.h"
#include "AWS/RetryPolicy.h"
#include "AWS/SigV4Signer.h"

#include <thread>

namespace AWS {

namespace {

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
    return settings;
}

} // namespace

ServiceClient::ServiceClient(ClientConfiguration configuration)
    : m_configuration(std::move(configuration))
    , m_endpoint(Endpoint::resolve(m_configuration.service, m_configuration.region))
    , m_transport(transportSettings(m_configuration))
    , m_retryPolicy(std::make_shared<RetryPolicy>(m_configuration.retryBaseDelay))
{
    if (m_configuration.maxAttempts < 1) {
        throw AWSError(AWSError::Kind::configuration,
            "The " + m_configuration.service.serviceId
                + " client needs at least one attempt per request.");
    }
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
    signing.normalizePath = !service.isS3;
    signing.doubleEncodePath = !service.isS3;
    signing.signedBodyHeader = service.isS3;

    for (int attempt = 1;; ++attempt) {
        if (isCancelled(cancel, clientCancel)) {
            throw AWSError(AWSError::Kind::cancelled, "The request was cancelled.");
        }
        HttpRequest http = buildRequest(request);
        if (!request.unsignedRequest) {
            if (!m_configuration.credentialsProvider) {
                throw AWSError(AWSError::Kind::configuration,
                    "The " + service.serviceId
                        + " client has no credentials to sign the request with.");
            }
            const Credentials credentials = m_configuration.credentialsProvider->resolve();
            signing.time = std::chrono::system_clock::now();
            SigV4Signer::sign(http, credentials, signing);
        }

        std::optional<AWSError> failure;
        try {
            HttpResponse answer = m_transport.send(http, cancel, clientCancel);
            if (answer.statusCode >= 200 && answer.statusCode < 300) {
                OperationResponse response = parseSuccess(service, request.name, std::move(answer));
                m_retryPolicy->recordSuccess(attempt > 1);
                return response;
            }
            failure = parseError(service, answer);
        } catch (const AWSError &error) {
            failure = error;
        }

        const bool mayRetry = attempt < m_configuration.maxAttempts
            && RetryPolicy::isRetryable(*failure) && m_retryPolicy->acquireRetry(*failure);
        if (!mayRetry) {
            throw *failure;
        }
        waitBeforeRetry(m_retryPolicy->backoff(attempt), cancel, clientCancel);
    }
}

} // namespace AWS
