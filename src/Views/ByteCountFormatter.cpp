/*
 * Turns a byte count into a short text by dividing by 1000 until the rounded number is under 1000
 * or the units run out.
 */
#include "Views/ByteCountFormatter.h"

#include <array>
#include <cmath>

namespace ByteCountFormatter {

QString fileSize(std::int64_t bytes)
{
    const bool negative = bytes < 0;
    // Converted to double before abs, since the smallest 64-bit integer has no positive
    // counterpart and an integer abs would overflow.
    const double magnitude = std::abs(double(bytes));
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (magnitude < 1000) {
        return sign + QString::number(std::int64_t(magnitude))
            + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }
    struct Unit
    {
        const char *name;
        int decimals;
    };
    static constexpr std::array<Unit, 6> units {
        {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    double value = magnitude / 1000;
    std::size_t unit = 0;
    for (;;) {
        const double scale = std::pow(10.0, units[unit].decimals);
        // The limit is tested on the rounded number, with the unit's own decimals: 1,250,000 bytes
        // is too large as 1250 KB, so it becomes 1.25 and is given as 1.3 MB.
        const double rounded = std::round(value * scale) / scale;
        // 999,999 bytes rounds to 1,000 KB, which reads better as 1 MB.
        if (rounded < 1000 || unit + 1 == units.size()) {
            QString text = QString::number(rounded, 'f', units[unit].decimals);
            // Only zeros after a point may go: 120 KB keeps its zero, while 2.0 shrinks to "2."
            // and then to "2".
            if (text.contains(QLatin1Char('.'))) {
                while (text.endsWith(QLatin1Char('0')))
                    text.chop(1);
                if (text.endsWith(QLatin1Char('.')))
                    text.chop(1);
            }
            return sign + text + QLatin1Char(' ') + QLatin1String(units[unit].name);
        }
        value /= 1000;
        ++unit;
    }
}

} // namespace ByteCountFormatter
