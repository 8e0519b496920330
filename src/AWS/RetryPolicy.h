#pragma once

#include "AWS/AWSError.h"

#include <chrono>
#include <mutex>

namespace AWS {

// The SDKs' standard retry mode: which failures are worth another attempt, how long to wait
// before it, and the retry quota that stops a client from retrying while a service is down.
// One policy is shared by the copies of a client; it is thread-safe.
class RetryPolicy
{
public:
    explicit RetryPolicy(std::chrono::milliseconds baseDelay = std::chrono::seconds(1));

    // Throttling codes, transient codes, HTTP 500/502/503/504, and network failures and
    // time-outs. Never a cancellation, a malformed answer or a client-side error.
    static bool isRetryable(const AWSError &error);
    static bool isThrottling(const AWSError &error);

    // Takes the retry's cost from the quota; false when the quota is spent.
    bool acquireRetry(const AWSError &error);
    // After a successful attempt: gives back the cost of the retry that led to it, or a
    // small increment when there was none.
    void recordSuccess(bool wasRetried);

    // A random wait in [0, min(baseDelay * 2^(retry - 1), 20 s)) before retry number
    // `retry` (1 for the first retry).
    std::chrono::milliseconds backoff(int retry) const;

private:
    std::chrono::milliseconds m_baseDelay;
    std::mutex m_mutex;
    int m_quota = 500;
    int m_lastCost = 0;
};

} // namespace AWS
