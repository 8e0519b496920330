#pragma once

#include "Services/ScanTimeoutError.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

// Races `operation` against a timer of `seconds`. The operation runs on a thread of its own
// and receives a stop token that is triggered when the timer wins; it should pass the token
// on to whatever can abort its network call.
//
// Whichever finishes first decides: the operation's value or error, or ScanTimeoutError when
// the time runs out. Either way this returns only after the operation has ended, so nothing
// it touches outlives the call; what it produces after losing the race is discarded.
template<typename Result>
Result withTimeout(double seconds, std::function<Result(std::stop_token)> operation)
{
    struct Outcome
    {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::optional<Result> value;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    std::stop_source operationStop;

    // The fraction of a nanosecond is dropped, as the timer counts whole nanoseconds.
    const auto limit = std::chrono::nanoseconds(static_cast<std::uint64_t>(seconds * 1e9));
    const auto deadline = std::chrono::steady_clock::now() + limit;

    std::jthread worker([outcome, op = std::move(operation), token = operationStop.get_token()] {
        std::optional<Result> value;
        std::exception_ptr error;
        try {
            value.emplace(op(token));
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(outcome->mutex);
        outcome->value = std::move(value);
        outcome->error = error;
        outcome->done = true;
        outcome->finished.notify_all();
    });

    bool operationFirst = false;
    {
        std::unique_lock lock(outcome->mutex);
        operationFirst
            = outcome->finished.wait_until(lock, deadline, [&] { return outcome->done; });
    }
    if (!operationFirst) {
        operationStop.request_stop();
    }
    worker.join();

    if (operationFirst) {
        if (outcome->error) {
            std::rethrow_exception(outcome->error);
        }
        return std::move(*outcome->value);
    }
    throw ScanTimeoutError(seconds);
}
