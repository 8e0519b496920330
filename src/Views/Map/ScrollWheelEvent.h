#pragma once

#include <QPointF>

class QObject;

// What the viewport needs to know of one scroll-wheel event, independent of the toolkit's
// event type (see WheelEventAdapter.h for the Qt one).
struct ScrollWheelEvent
{
    // The top-level window the event was delivered to; compared by identity only.
    const QObject *window = nullptr;
    // The pointer in the window's content coordinates, origin top left.
    QPointF locationInWindow;
    // True for trackpads and other smooth devices, whose deltas are in points; line-based
    // wheels report lines.
    bool hasPreciseScrollingDeltas = false;
    // The modifier that turns scrolling into zooming.
    bool zoomModifier = false;
    // Positive deltas move the map right and down.
    double scrollingDeltaX = 0;
    double scrollingDeltaY = 0;
};
