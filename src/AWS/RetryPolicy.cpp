/*
 * Decides whether a failed attempt may be repeated and how long to wait first. A caller asks
 * isRetryable, then takes the cost with acquireRetry, then waits for backoff, and reports a
 * success through recordSuccess, which refills the quota. The quota and the last cost are shared
 * by the callers of one policy and change only under the mutex.
 */
#include "AWS/RetryPolicy.h"

#include <algorithm>
#include <array>
#include <random>
#include <string_view>

namespace AWS {

namespace {

// A full quota pays for 100 retries at a cost of 5, or 50 after time-outs at 10, if no success
// refills it in between.
constexpr int maximumQuota = 500;
constexpr int retryCost = 5;
constexpr int timeoutRetryCost = 10;
constexpr int noRetryIncrement = 1;
constexpr auto maximumBackoff = std::chrono::seconds(20);

constexpr std::array<std::string_view, 15> throttlingCodes = {
    "Throttling",
    "ThrottlingException",
    "ThrottledException",
    "RequestThrottledException",
    "TooManyRequestsException",
    "ProvisionedThroughputExceededException",
    "TransactionInProgressException",
    "RequestLimitExceeded",
    "BandwidthLimitExceeded",
    "LimitExceededException",
    "RequestThrottled",
    "SlowDown",
    "PriorRequestNotComplete",
    "EC2ThrottledException",
    "ThrottlingError",
};

constexpr std::array<std::string_view, 4> transientCodes = {
    "RequestTimeout",
    "RequestTimeoutException",
    "InternalError",
    "ServiceUnavailable",
};

} // namespace

RetryPolicy::RetryPolicy(std::chrono::milliseconds baseDelay)
    : m_baseDelay(baseDelay)
{ }

bool RetryPolicy::isThrottling(const AWSError &error)
{
    return error.kind() == AWSError::Kind::service
        && std::find(throttlingCodes.begin(), throttlingCodes.end(), error.code())
        != throttlingCodes.end();
}

bool RetryPolicy::isRetryable(const AWSError &error)
{
    switch (error.kind()) {
    case AWSError::Kind::network:
    case AWSError::Kind::timeout:
        return true;
    case AWSError::Kind::service: {
        // Codes are looked at before the status, so a ThrottlingException sent with HTTP 400 is
        // still retried.
        if (isThrottling(error)) {
            return true;
        }
        if (std::find(transientCodes.begin(), transientCodes.end(), error.code())
            != transientCodes.end()) {
            return true;
        }
        // Without a status the value is 0, which matches none of the retried ones.
        const int status = error.statusCode().value_or(0);
        return status == 500 || status == 502 || status == 503 || status == 504;
    }
    case AWSError::Kind::cancelled:
    case AWSError::Kind::malformedResponse:
    case AWSError::Kind::configuration:
        return false;
    }
    return false;
}

bool RetryPolicy::acquireRetry(const AWSError &error)
{
    const int cost = error.kind() == AWSError::Kind::timeout ? timeoutRetryCost : retryCost;
    std::lock_guard lock(m_mutex);
    // A refusal leaves the quota as it was, so a cheaper retry may still pass: with 7 left, a
    // time-out is refused and another failure gets through, leaving 2.
    if (m_quota < cost) {
        return false;
    }
    m_quota -= cost;
    m_lastCost = cost;
    return true;
}

void RetryPolicy::recordSuccess(bool wasRetried)
{
    std::lock_guard lock(m_mutex);
    // The cap keeps refunds from building up credit: 495 plus a returned cost of 10 gives 500.
    m_quota = std::min(maximumQuota, m_quota + (wasRetried ? m_lastCost : noRetryIncrement));
}

std::chrono::milliseconds RetryPolicy::backoff(int retry) const
{
    // One generator per thread, so drawing a number needs no lock.
    thread_local std::mt19937_64 generator {std::random_device {}()};
    // With a base of 1 s, the ceiling is 1 s for retry 1, 4 s for retry 3 and 20 s from retry 6
    // on, where doubling would give 32 s. The clamp keeps the shift between 0 and 20, so that a
    // large retry number cannot overflow it.
    const auto ceiling = std::min<std::chrono::milliseconds>(
        m_baseDelay * (1LL << std::clamp(retry - 1, 0, 20)), maximumBackoff);
    std::uniform_real_distribution<double> jitter(0.0, 1.0);
    return std::chrono::milliseconds(
        static_cast<long long>(jitter(generator) * static_cast<double>(ceiling.count())));
}

} // namespace AWS
