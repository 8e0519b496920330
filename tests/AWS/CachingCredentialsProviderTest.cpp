/*
 * Checks when CachingCredentialsProvider asks its source again and when it answers from what it
 * holds. A fake source numbers its answers, so the key ID tells which call produced a result, and
 * a clock moved by hand replaces waiting for the time limits. The tests with threads use the real
 * clock and slow the source down instead, so that callers overlap.
 */
#include "AWS/Credentials/CachingCredentialsProvider.h"
#include "AWS/Timestamp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

namespace {

// Counts how often it is asked and answers with a numbered identity, after a pause that lets
// concurrent callers pile up.
class CountingSource : public AWS::CredentialsProvider
{
public:
    std::atomic<int> calls {0};
    std::chrono::milliseconds pause {0};
    // Without a lifetime the credentials carry no expiry. With one, now must be set as well,
    // because resolve() calls it.
    std::optional<std::chrono::seconds> lifetime;
    std::atomic<bool> failing {false};
    std::function<TimePoint()> now;

    AWS::Credentials resolve() override
    {
        // Counted before the pause and the failure check, so a failed call uses up a number too.
        const int call = ++calls;
        std::this_thread::sleep_for(pause);
        if (failing)
            throw std::runtime_error("source failed");
        AWS::Credentials credentials {"AKID" + std::to_string(call), "secret", "token", {}};
        if (lifetime)
            credentials.expiration = now() + *lifetime;
        return credentials;
    }
};

// Starts 480000 hours after the epoch, far from the clock's limits. The tests that advance it
// share it by pointer, so the cache's copy of the lambda sees each change.
struct ManualClock
{
    TimePoint time = TimePoint(std::chrono::hours(480000));
    TimePoint operator()() const { return time; }
};

} // namespace

TEST(CachingCredentialsProvider, AnswersFromTheCacheForTheRefreshTime)
{
    auto clock = std::make_shared<ManualClock>();
    auto source = std::make_shared<CountingSource>();
    AWS::CachingCredentialsProvider cache(source, 300s, [clock] { return (*clock)(); });

    EXPECT_EQ(cache.resolve().accessKeyID, "AKID1");
    // At 299 seconds the cached answer still holds; at exactly 300 it is fetched again.
    clock->time += 299s;
    EXPECT_EQ(cache.resolve().accessKeyID, "AKID1");
    clock->time += 1s;
    EXPECT_EQ(cache.resolve().accessKeyID, "AKID2");
    EXPECT_EQ(source->calls, 2);
}

TEST(CachingCredentialsProvider, RefreshesBeforeTheCredentialsExpire)
{
    auto clock = std::make_shared<ManualClock>();
    auto source = std::make_shared<CountingSource>();
    source->now = [clock] { return (*clock)(); };
    AWS::CachingCredentialsProvider cache(source, 300s, source->now);

    // Credentials good for seven more minutes may be handed out for two of them only.
    source->lifetime = 420s;
    EXPECT_EQ(cache.resolve().accessKeyID, "AKID1");
    // 420 seconds of life less a margin of 300 leaves 120, so the answer holds at 119 and is
    // replaced at 120, well before the refresh time of 300.
    clock->time += 119s;
    EXPECT_EQ(cache.resolve().accessKeyID, "AKID1");
    clock->time += 1s;
    EXPECT_EQ(cache.resolve().accessKeyID, "AKID2");

    // Credentials already inside the margin are passed on but never kept.
    source->lifetime = 60s;
    // Ages out the second answer so that the short-lived third is fetched. The fourth follows
    // without the clock moving, which shows the third was not stored.
    clock->time += 300s;
    EXPECT_EQ(cache.resolve().accessKeyID, "AKID3");
    EXPECT_EQ(cache.resolve().accessKeyID, "AKID4");
}

TEST(CachingCredentialsProvider, AnExpiryAtTheClocksEarliestTimeIsNeverKept)
{
    // A cache file may say year 1, which the clock holds at its earliest time; the margin
    // arithmetic must not wrap it into the far future.
    class AncientSource : public AWS::CredentialsProvider
    {
    public:
        int calls = 0;
        AWS::Credentials resolve() override
        {
            ++calls;
            return {"AKIDOLD", "secret", "token", AWS::Timestamp::min()};
        }
    };
    auto source = std::make_shared<AncientSource>();
    AWS::CachingCredentialsProvider cache(source, 300s, ManualClock {});
    cache.resolve();
    cache.resolve();
    EXPECT_EQ(source->calls, 2);

    EXPECT_EQ(AWS::earlierBy(AWS::Timestamp::min(), 5min), AWS::Timestamp::min());
    // One minute above the earliest time less five minutes would fall below it, so the result
    // stops at the earliest time.
    EXPECT_EQ(AWS::earlierBy(AWS::Timestamp::min() + 1min, 5min), AWS::Timestamp::min());
    const auto time = TimePoint(std::chrono::hours(480000));
    EXPECT_EQ(AWS::earlierBy(time, 5min), time - 5min);
}

TEST(CachingCredentialsProvider, ConcurrentCallersShareOneRequest)
{
    auto source = std::make_shared<CountingSource>();
    // Holds the first request open long enough for the other seven callers to arrive during it.
    source->pause = 200ms;
    AWS::CachingCredentialsProvider cache(source);

    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes to its own element and the vector never
    // reallocates under them.
    std::vector<std::string> keys(8);
    for (std::size_t i = 0; i < keys.size(); ++i)
        threads.emplace_back([&, i] { keys[i] = cache.resolve().accessKeyID; });
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_EQ(source->calls, 1);
    for (const std::string &key : keys)
        EXPECT_EQ(key, "AKID1");
}

TEST(CachingCredentialsProvider, SharesAFailureWithItsWaitersAndKeepsNone)
{
    auto source = std::make_shared<CountingSource>();
    source->pause = 200ms;
    source->failing = true;
    AWS::CachingCredentialsProvider cache(source);

    std::atomic<int> failures {0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            // Caught inside the thread, because an exception leaving a thread's function ends the
            // process.
            try {
                cache.resolve();
            } catch (const std::runtime_error &) {
                ++failures;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures, 4);
    EXPECT_EQ(source->calls, 1);

    source->failing = false;
    // The pause is a plain member, not an atomic, so it is changed only after the threads have
    // been joined.
    source->pause = 0ms;
    // The second number shows that the failure was not kept: the source was asked again at once.
    EXPECT_EQ(cache.resolve().accessKeyID, "AKID2");
}
