/*
 * Exercises withTimeout and its error type: a value that comes back in time, an exception thrown
 * by the operation itself, and a limit that runs out while the operation is still busy. The last
 * case relies on slowOperation, which ends only after its stop token is set and raises a flag just
 * before it returns, so the test can tell whether the time-out was reported before or after the
 * operation ended.
 */
#include "Services/WithTimeout.h"
#include "Services/ScanTimeoutError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Sleeps in small steps until stopped; counts how long it ran after the stop was asked.
int slowOperation(std::stop_token token, std::atomic<bool> &ended)
{
    while (!token.stop_requested()) {
        std::this_thread::sleep_for(1ms);
    }
    // The flag is raised only after this pause, so a withTimeout that threw right after asking for
    // the stop would find it still false.
    std::this_thread::sleep_for(30ms); // a call that takes a moment to react
    ended = true;
    return 7;
}

} // namespace

TEST(ScanTimeoutError, TextNamesTheLimitInShortestForm)
{
    EXPECT_STREQ(ScanTimeoutError(45).what(), "Operation timed out after 45.0s");
    EXPECT_STREQ(ScanTimeoutError(0.5).what(), "Operation timed out after 0.5s");
    EXPECT_DOUBLE_EQ(ScanTimeoutError(0.5).seconds(), 0.5);
}

TEST(WithTimeout, ReturnsTheValueOfAnOperationThatAnswersInTime)
{
    const int value = withTimeout<int>(5.0, [](std::stop_token) { return 42; });
    EXPECT_EQ(value, 42);
}

TEST(WithTimeout, PassesOnTheOperationsOwnErrorNotATimeout)
{
    const auto start = std::chrono::steady_clock::now();
    try {
        // The explicit int is needed: a body that only throws would be deduced to return void.
        withTimeout<int>(5.0, [](std::stop_token) -> int { throw std::runtime_error("denied"); });
        FAIL() << "no error";
    } catch (const ScanTimeoutError &) {
        FAIL() << "reported as a time-out";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "denied");
    }
    // The timer was cancelled, not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(WithTimeout, TimesOutOnlyAfterTheCancelledOperationHasEnded)
{
    std::atomic<bool> ended = false;
    const auto start = std::chrono::steady_clock::now();
    try {
        withTimeout<int>(0.05, [&](std::stop_token token) { return slowOperation(token, ended); });
        FAIL() << "no time-out";
    } catch (const ScanTimeoutError &error) {
        EXPECT_STREQ(error.what(), "Operation timed out after 0.05s");
        EXPECT_TRUE(ended.load()) << "reported before the operation ended";
        // The limit of 0.05 s is 50 ms and the operation reacts some 30 ms later; an upper bound
        // would depend on the machine's load.
        EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    }
}
