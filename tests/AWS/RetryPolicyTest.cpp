/*
 * Exercises three sides of the retry policy: which errors it calls retryable, how its token quota
 * drains and refills, and the range its random backoff waits fall in. The classification is asked
 * of the class itself, without a policy object. The quota test keeps one policy through all its
 * steps, so each expectation depends on the tokens that earlier steps left behind.
 */
#include "AWS/RetryPolicy.h"

#include <gtest/gtest.h>

using AWS::AWSError;
using AWS::RetryPolicy;

TEST(RetryPolicy, RetriesThrottlingTransientAndServerFailuresOnly)
{
    struct Case
    {
        AWSError error;
        bool retryable;
    };
    // Status alone does not decide: ThrottlingException and ValidationException both arrive with
    // 400 and differ in outcome, and 501 is refused although 500, 502, 503 and 504 are retried.
    const std::vector<Case> cases = {
        {AWSError::serviceError("ThrottlingException", "slow down", 400), true},
        {AWSError::serviceError("Throttling", "", 400), true},
        {AWSError::serviceError("RequestLimitExceeded", "", 503), true},
        {AWSError::serviceError("ProvisionedThroughputExceededException", "", 400), true},
        {AWSError::serviceError("TooManyRequestsException", "", 429), true},
        {AWSError::serviceError("SlowDown", "", 503), true},
        {AWSError::serviceError("RequestTimeout", "", 400), true},
        {AWSError::serviceError("InternalFailure", "", 500), true},
        {AWSError::serviceError("HTTP502", "", 502), true},
        {AWSError::serviceError("ServiceUnavailable", "", 503), true},
        {AWSError::serviceError("HTTP504", "", 504), true},
        {AWSError::serviceError("AccessDenied", "", 403), false},
        {AWSError::serviceError("ValidationException", "", 400), false},
        {AWSError::serviceError("NotImplemented", "", 501), false},
        {AWSError(AWSError::Kind::network, "dropped"), true},
        {AWSError(AWSError::Kind::timeout, "stalled"), true},
        {AWSError(AWSError::Kind::cancelled, "cancelled"), false},
        {AWSError(AWSError::Kind::malformedResponse, "bad XML"), false},
        {AWSError(AWSError::Kind::configuration, "bad region"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error.what());
        EXPECT_EQ(RetryPolicy::isRetryable(c.error), c.retryable);
    }
}

TEST(RetryPolicy, QuotaRunsOutAndSuccessesRefillIt)
{
    RetryPolicy policy;
    const auto failure = AWSError::serviceError("HTTP503", "", 503);
    int granted = 0;
    while (policy.acquireRetry(failure)) {
        ++granted;
        // Bounds the loop in case the quota never runs out.
        ASSERT_LT(granted, 1000);
    }
    EXPECT_EQ(granted, 100); // 500 tokens at 5 a retry
    // The 100 retries spent all 500 tokens, so this success has to give back enough for one retry
    // at 5 tokens, but not for two.
    policy.recordSuccess(true);
    EXPECT_TRUE(policy.acquireRetry(failure));
    EXPECT_FALSE(policy.acquireRetry(failure));
    // Time-outs cost twice as much.
    for (int i = 0; i < 10; ++i) {
        policy.recordSuccess(false);
    }
    EXPECT_TRUE(policy.acquireRetry(AWSError(AWSError::Kind::timeout, "t")));
    EXPECT_FALSE(policy.acquireRetry(AWSError(AWSError::Kind::timeout, "t")));
}

TEST(RetryPolicy, BackoffIsJitteredBelowAGrowingCappedCeiling)
{
    const RetryPolicy policy(std::chrono::milliseconds(100));
    for (int retry = 1; retry <= 12; ++retry) {
        // The ceiling doubles per retry: 100 ms, 200 ms, up to 12.8 s at retry 8. Retry 9 would
        // reach 25.6 s and is held at 20 s.
        const auto ceiling = std::min<std::chrono::milliseconds>(
            std::chrono::milliseconds(100) * (1 << (retry - 1)), std::chrono::seconds(20));
        std::chrono::milliseconds largest {0};
        for (int sample = 0; sample < 200; ++sample) {
            const auto wait = policy.backoff(retry);
            EXPECT_GE(wait.count(), 0);
            EXPECT_LE(wait, ceiling);
            largest = std::max(largest, wait);
        }
        EXPECT_GT(largest, ceiling / 2) << "retry " << retry; // jitter spreads over the range
    }
}
