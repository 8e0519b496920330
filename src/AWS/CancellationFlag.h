#pragma once

#include <atomic>

namespace AWS {

// Set from any thread to end the calls that watch it. A call in flight notices within
// about a tenth of a second, also while it waits to retry, and fails with
// AWSError::Kind::cancelled. Once set, it stays set.
class CancellationFlag
{
public:
    void cancel() noexcept { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const noexcept { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancelled {false};
};

} // namespace AWS
