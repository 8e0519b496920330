/*
 * Turns a Qt wheel event into the viewport's own event, with the position mapped from the
 * receiving widget to its window and the deltas taken from pixels when there are any, otherwise
 * from the angle.
 */
#include "Views/Map/WheelEventAdapter.h"

#include <QWheelEvent>
#include <QWidget>

std::optional<ScrollWheelEvent> scrollWheelEvent(const QObject *receiver, const QWheelEvent &event)
{
    const auto *widget = qobject_cast<const QWidget *>(receiver);
    if (widget == nullptr)
        return std::nullopt;
    const QWidget *window = widget->window();

    ScrollWheelEvent converted;
    converted.window = window;
    converted.locationInWindow = widget->mapTo(window, event.position());
    converted.zoomModifier = event.modifiers().testFlag(Qt::ControlModifier);
    const QPoint pixels = event.pixelDelta();
    if (!pixels.isNull()) {
        converted.hasPreciseScrollingDeltas = true;
        converted.scrollingDeltaX = pixels.x();
        converted.scrollingDeltaY = pixels.y();
    } else {
        constexpr double eighthsPerLine = 120;
        // Dividing as double keeps partial notches: 120 gives 1.0 line, 30 gives 0.25.
        converted.scrollingDeltaX = event.angleDelta().x() / eighthsPerLine;
        converted.scrollingDeltaY = event.angleDelta().y() / eighthsPerLine;
    }
    return converted;
}
