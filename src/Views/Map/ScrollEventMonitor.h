#pragma once

#include <functional>
#include <memory>

class QObject;
class QWheelEvent;

// An application-wide monitor of scroll-wheel events: while started, its handler sees the
// wheel events of every window of this application before their receivers do, and a handler
// that returns true consumes the event. One monitor holds at most one installation; destroying
// it removes what it installed.
class ScrollEventMonitor
{
public:
    // The receiver the event is on its way to, and the event; true consumes it.
    using Handler = std::function<bool(QObject *receiver, const QWheelEvent &event)>;

    ScrollEventMonitor() = default;
    ScrollEventMonitor(const ScrollEventMonitor &) = delete;
    ScrollEventMonitor &operator=(const ScrollEventMonitor &) = delete;
    ~ScrollEventMonitor();

    // Stops any earlier installation first. Without an application object nothing is installed.
    void start(Handler handler);
    void stop();
    bool isInstalled() const { return m_token != nullptr; }

private:
    // The installed filter; none while nothing is installed.
    std::unique_ptr<QObject> m_token;
};
