#pragma once

#include "DesignSystem/DSButtonMetrics.h"
#include "DesignSystem/DSExactFont.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>

class QPainter;

// How a DSButton looks: its size row, label colour, background and border, and what the
// pressed state does. The styles read only the pressed state, never the enabled state, so a
// disabled button keeps its colours.
class DSButtonStyle
{
public:
    virtual ~DSButtonStyle() = default;

    virtual std::unique_ptr<DSButtonStyle> clone() const = 0;
    virtual const DSButtonMetrics &metrics() const = 0;
    virtual QColor textColor() const = 0;

    // Background and border of the button whose body is `body`.
    virtual void paintBackground(QPainter &painter, const QRectF &body, bool pressed) const = 0;

    // Opacity of the whole button.
    virtual qreal opacity(bool pressed) const
    {
        Q_UNUSED(pressed)
        return 1.0;
    }

    // A button that sinks when pressed is drawn at `pressedScale` about its centre and moved
    // `pressedOffset` down, the change eased out over `pressSeconds`.
    struct Press
    {
        qreal pressedScale;
        qreal pressedOffset;
        qreal pressSeconds;
    };
    virtual std::optional<Press> press() const { return std::nullopt; }

    // A shadow cast by the body.
    struct Glow
    {
        QColor color;
        qreal blurRadius;
        QPointF offset;
    };
    virtual std::optional<Glow> glow() const { return std::nullopt; }

    // The label's font: Inter semibold at the size's label size.
    QFont labelFont() const;
    // The same at exactly that size (14.5 points stays 14.5), for measuring and drawing.
    DSExactFont labelText() const;

    // The body's rounded rectangle radius, clamped to round ends at most.
    qreal cornerRadius(const QRectF &body) const;

    // A 1-point border drawn inside the edge of a rounded rectangle.
    static void strokeInside(
        QPainter &painter, const QRectF &shape, qreal radius, const QColor &color);
};
