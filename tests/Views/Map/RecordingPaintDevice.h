#pragma once

// A paint device that records what a painter draws (paths with their pen and brush, texts,
// images) instead of rasterising it, so that tests can check colours, widths, dashes, text
// positions and drawing order exactly.

#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QTextItem>
#include <QTransform>

#include <memory>
#include <vector>

namespace nimbrel::test {

struct PaintOp
{
    enum class Kind { path, text, image };
    Kind kind = Kind::path;
    // Paths: the path in painter coordinates, and its bounds after the painter's transform.
    QPainterPath path;
    QRectF deviceBounds;
    QPen pen;
    QBrush brush;
    QTransform transform;
    // Texts: the string, its font and the baseline origin in painter coordinates.
    QString text;
    QFont font;
    QPointF origin;
    // Images: the target rectangle in painter coordinates.
    QRectF target;
    QImage image;

    bool isFill() const { return kind == Kind::path && brush.style() != Qt::NoBrush; }
    bool isStroke() const { return kind == Kind::path && pen.style() != Qt::NoPen; }
    QColor fillColor() const { return brush.color(); }
    QColor strokeColor() const { return pen.color(); }
};

class RecordingPaintEngine : public QPaintEngine
{
public:
    RecordingPaintEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    { }

    std::vector<PaintOp> ops;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &changed) override
    {
        const auto flags = changed.state();
        if (flags & DirtyPen)
            m_pen = changed.pen();
        if (flags & DirtyBrush)
            m_brush = changed.brush();
        if (flags & DirtyTransform)
            m_transform = changed.transform();
        if (flags & DirtyFont)
            m_font = changed.font();
    }

    void drawPath(const QPainterPath &path) override
    {
        PaintOp op;
        op.kind = PaintOp::Kind::path;
        op.path = path;
        op.deviceBounds = m_transform.map(path).boundingRect();
        op.pen = m_pen;
        op.brush = m_brush;
        op.transform = m_transform;
        ops.push_back(std::move(op));
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        if (mode != PolylineMode)
            path.closeSubpath();
        drawPath(path);
    }

    void drawTextItem(const QPointF &origin, const QTextItem &item) override
    {
        PaintOp op;
        op.kind = PaintOp::Kind::text;
        op.text = item.text();
        op.font = item.font();
        op.origin = origin;
        op.pen = m_pen;
        op.transform = m_transform;
        ops.push_back(std::move(op));
    }

    void drawPixmap(const QRectF &target, const QPixmap &pixmap, const QRectF &) override
    {
        drawImage(target, pixmap.toImage(), {}, Qt::AutoColor);
    }

    void drawImage(const QRectF &target, const QImage &image, const QRectF &,
        Qt::ImageConversionFlags) override
    {
        PaintOp op;
        op.kind = PaintOp::Kind::image;
        op.target = target;
        op.image = image;
        op.transform = m_transform;
        ops.push_back(std::move(op));
    }

private:
    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
    QFont m_font;
};

class RecordingPaintDevice : public QPaintDevice
{
public:
    explicit RecordingPaintDevice(QSize size = {1200, 800})
        : m_size(size)
    { }

    QPaintEngine *paintEngine() const override { return &m_engine; }
    std::vector<PaintOp> &ops() { return m_engine.ops; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return 1 << 24;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable RecordingPaintEngine m_engine;
};

} // namespace nimbrel::test
