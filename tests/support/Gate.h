#pragma once

#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace nimbrel::test {

// Holds a worker thread at one point until the test lets it go on.
class Gate
{
public:
    // On the worker: notes that the point was reached, then waits until released.
    void pass()
    {
        m_reached = true;
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [&] { return m_open; });
    }

    // On the main thread, which keeps handling events meanwhile.
    void waitUntilReached() const
    {
        while (!m_reached)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
    std::atomic<bool> m_reached = false;
};

} // namespace nimbrel::test
