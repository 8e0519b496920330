#pragma once

#include <QEasingCurve>

// The timing curves of the design system's animations.
struct DSEasing
{
    DSEasing() = delete;

    // The usual ease-out curve: a cubic Bezier from (0, 0) to (1, 1) with control points
    // (0, 0) and (0.58, 1).
    static QEasingCurve easeOut()
    {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return curve;
    }

    // The usual ease-in-out curve: control points (0.42, 0) and (0.58, 1).
    static QEasingCurve easeInOut()
    {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return curve;
    }
};
