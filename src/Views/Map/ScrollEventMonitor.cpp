/*
 * Puts a wheel-only event filter on the application object and returns the handler's answer to Qt
 * as the filter's verdict. Restarting and destruction both go through stop(), so a second filter
 * is never left beside the first.
 */
#include "Views/Map/ScrollEventMonitor.h"

#include <QCoreApplication>
#include <QWheelEvent>

namespace {

class WheelFilter : public QObject
{
public:
    explicit WheelFilter(ScrollEventMonitor::Handler handler)
        : m_handler(std::move(handler))
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        return m_handler(watched, *static_cast<const QWheelEvent *>(event));
    }

private:
    ScrollEventMonitor::Handler m_handler;
};

} // namespace

ScrollEventMonitor::~ScrollEventMonitor()
{
    stop();
}

void ScrollEventMonitor::start(Handler handler)
{
    stop();
    QCoreApplication *application = QCoreApplication::instance();
    if (application == nullptr)
        return;
    m_token = std::make_unique<WheelFilter>(std::move(handler));
    application->installEventFilter(m_token.get());
}

void ScrollEventMonitor::stop()
{
    // A monitor can outlive the application object; its filter is then just freed.
    if (m_token && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(m_token.get());
    m_token.reset();
}
