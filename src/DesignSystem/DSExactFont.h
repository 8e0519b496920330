#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QString>

class QPaintDevice;
class QPainter;

// A font that measures and draws text at exactly the size it is given. Qt's font database
// rounds every size to whole pixels before it loads a face, whatever the hinting preference
// (9.5 is drawn at 10, 14.5 at 15), so a label set at a fractional size comes out up to 5 %
// too large. Here the face is loaded at the nearest whole size, and what it measures and
// draws is scaled by the rest (9.5 / 10); outlines and advances scale exactly.
class DSExactFont
{
public:
    // `font`'s face at `size` logical pixels of `target` (the screen when there is none).
    DSExactFont(const QFont &font, qreal size, const QPaintDevice *target = nullptr);

    // The font as loaded, at a whole size: what it measures is 1 / scale() times the text's.
    const QFont &loadedFont() const { return m_font; }
    qreal scale() const { return m_scale; }

    qreal ascent() const { return m_metrics.ascent() * m_scale; }
    qreal height() const { return m_metrics.height() * m_scale; }
    qreal horizontalAdvance(const QString &text) const
    {
        return m_metrics.horizontalAdvance(text) * m_scale;
    }
    qreal horizontalAdvance(QChar character) const
    {
        return m_metrics.horizontalAdvance(character) * m_scale;
    }

    // One line whose baseline starts at `origin`, in the painter's coordinates. Leaves the
    // painter's font set to loadedFont() and its transform as it was.
    void drawText(QPainter &painter, QPointF origin, const QString &text) const;

private:
    QFont m_font;
    QFontMetricsF m_metrics;
    qreal m_scale;
};
