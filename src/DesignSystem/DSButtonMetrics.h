#pragma once

#include <QtGlobal>

// One row of the size table the three button styles share, indexed by their Size's position
// (sm, md, lg). Lengths are points.
struct DSButtonMetrics
{
    qreal horizontalPadding;
    qreal verticalPadding;
    qreal labelSize;
    // Larger than half the height means fully round ends.
    qreal cornerRadius;

    static const DSButtonMetrics &forIndex(int index)
    {
        static constexpr DSButtonMetrics table[] = {
            {12, 6, 12, 999},
            {16, 10, 13, 999},
            {22, 14, 14.5, 10},
        };
        return table[qBound(0, index, 2)];
    }
};
