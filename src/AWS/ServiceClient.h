#pragma once

#include "AWS/AWSError.h"
#include "AWS/ClientConfiguration.h"
#include "AWS/Endpoint.h"
#include "AWS/HttpTransport.h"
#include "AWS/OperationRequest.h"
#include "AWS/OperationResponse.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace AWS {

class RetryPolicy;

// A client of one AWS service in one region: builds each operation call in the service's
// protocol, signs it with Signature Version 4, sends it, retries what the standard retry
// mode retries, and reads the answer or the error. A refusal for a skewed clock is retried
// once signed by the service's clock (from its Date header), and later calls keep that offset.
//
//   ServiceClient ec2({ServiceDescriptor::ec2(), "eu-west-1", provider});
//   OperationResponse page = ec2.call(OperationRequest::rpc("DescribeVpcs", {{"NextToken", t}}));
//   for (const AnswerNode &vpc : page.body["vpcSet"].items()) ...
//
// call() blocks; run it on a worker thread. It is const and thread-safe, so one client may
// serve several threads. Copies share the retry quota.
class ServiceClient
{
public:
    // Resolves the endpoint (AWS_ENDPOINT_URL_<SERVICE> and AWS_ENDPOINT_URL are read here).
    // Resolves the endpoint (AWS_ENDPOINT_URL_<SERVICE> and AWS_ENDPOINT_URL are read here).
    // Throws AWSError (configuration) for a malformed region, a bad override, or maxAttempts
    // below 1. A client that only makes unsigned calls needs no credentials provider.
    explicit ServiceClient(ClientConfiguration configuration);

    // Throws AWSError for every failure of the call, after the retries it is allowed; what the
    // credentials provider throws passes through unchanged and is not retried.
    OperationResponse call(
        const OperationRequest &request, const CancellationFlag *cancel = nullptr) const;

    const ClientConfiguration &configuration() const noexcept { return m_configuration; }
    const Endpoint &endpoint() const noexcept { return m_endpoint; }

    // The request as call() would send it, before signing.
    HttpRequest buildRequest(const OperationRequest &request) const;

private:
    ClientConfiguration m_configuration;
    Endpoint m_endpoint;
    HttpTransport m_transport;
    bool correctClockSkew(const AWSError &error, const HttpResponse &answer) const;

    std::shared_ptr<RetryPolicy> m_retryPolicy;
    // Service time minus local time in milliseconds, learnt from a clock-skew refusal.
    std::shared_ptr<std::atomic<std::int64_t>> m_clockSkew;
};

} // namespace AWS
