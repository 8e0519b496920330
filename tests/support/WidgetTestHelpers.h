#pragma once

// Helpers for widget tests on the offscreen platform. Only test folders that link
// nimbrel_ui (DesignSystem, ViewModels, Views, App) may include this header.

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QPoint>
#include <QTest>
#include <QWidget>

#include <functional>

namespace nimbrel::test {

// Lays the widget out at the given size and draws it into an image, as the screen would.
inline QImage renderWidget(QWidget &widget, QSize size = {})
{
    if (size.isValid())
        widget.resize(size);
    widget.ensurePolished();
    if (widget.layout() != nullptr)
        widget.layout()->activate();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

// Runs the event loop until the condition holds or the time is up; returns the condition.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A left click at a point of the widget (its centre by default).
inline void click(QWidget &widget, QPoint at = {-1, -1})
{
    const QPoint pos = at.x() < 0 ? widget.rect().center() : at;
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, pos);
}

} // namespace nimbrel::test
