#pragma once

#include "Views/Map/ScrollWheelEvent.h"

#include <optional>

class QObject;
class QWheelEvent;

// The viewport's view of a Qt wheel event as an application-wide event filter receives it.
// Pixel deltas (trackpads, smooth devices) count as precise points; otherwise the angle delta
// is read in wheel lines (120 eighths of a degree to a notch). Control is the zoom modifier.
// Only a delivery to a widget has a window position: for any other receiver (the window-level
// stage of delivery) the result is empty and the event should be passed on; the filter sees
// it again when it reaches the widget.
std::optional<ScrollWheelEvent> scrollWheelEvent(const QObject *receiver, const QWheelEvent &event);
