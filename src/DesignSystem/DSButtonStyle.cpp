/*
 * Works out a style's label font and corner radius from the size row that metrics() returns, which
 * each concrete style supplies.
 */
#include "DesignSystem/DSButtonStyle.h"

#include "DesignSystem/DSFont.h"

#include <algorithm>

QFont DSButtonStyle::labelFont() const
{
    return DSFont::inter(metrics().labelSize, FontWeight::semibold);
}

DSExactFont DSButtonStyle::labelText() const
{
    return DSExactFont(labelFont(), metrics().labelSize);
}

qreal DSButtonStyle::cornerRadius(const QRectF &body) const
{
    // A body 30 high turns 999 into 15, while a row radius of 10 stays 10.
    return std::min(metrics().cornerRadius, std::min(body.width(), body.height()) / 2.0);
}
