#include "Views/Map/MapCanvas.h"

#include "DesignSystem/DSEasing.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// Frames closer together than this belong to one interaction (a drag, a stream of wheel
// steps), in which a slow map is previewed instead of drawn afresh.
constexpr int interactionGapMs = 60;
// A view that has not changed for this long has settled and gets its exact frame.
constexpr int settleDelayMs = 80;
// A map that draws faster than this is always drawn afresh, previews are for slower ones.
constexpr double previewAboveMs = 8;
// A pinch whose platform sends no end is taken as ended after this long without a step.
constexpr int pinchTimeoutMs = 400;

MapFrameCache::Transform interpolated(
    const MapFrameCache::Transform &from, const MapFrameCache::Transform &to, double progress)
{
    return {from.scale + (to.scale - from.scale) * progress,
        from.offset + (to.offset - from.offset) * progress};
}

} // namespace

MapCanvas::MapCanvas(InfrastructureMapModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_animation(new QVariantAnimation(this))
{
    // Every pixel comes from the frame, which is opaque.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_settle.setSingleShot(true);
    m_settle.setInterval(settleDelayMs);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        m_settling = true;
        update();
    });

    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(DSEasing::easeInOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_settling = true;
        update();
    });

    m_pinchEnd.setSingleShot(true);
    m_pinchEnd.setInterval(pinchTimeoutMs);
    connect(&m_pinchEnd, &QTimer::timeout, this, [this] { m_model.pinchEnded(); });

    MapViewport &viewport = m_model.viewport();
    connect(&viewport, &MapViewport::scaleChanged, this, &MapCanvas::viewChanged);
    connect(&viewport, &MapViewport::offsetChanged, this, &MapCanvas::viewChanged);
    connect(&m_model, &InfrastructureMapModel::layoutChanged, this, qOverload<>(&QWidget::update));
    connect(&m_model, &InfrastructureMapModel::drawingChanged, this, qOverload<>(&QWidget::update));
}

MapFrameCache::Transform MapCanvas::viewportTransform() const
{
    return {m_model.viewport().scale(), m_model.viewport().offset()};
}

MapFrameCache::Transform MapCanvas::presentedTransform() const
{
    if (m_animation->state() != QAbstractAnimation::Running)
        return viewportTransform();
    return interpolated(
        m_animationFrom, viewportTransform(), m_animation->currentValue().toDouble());
}

bool MapCanvas::showsSettledFrame() const
{
    return m_cache.isExact() && m_cache.transform() == viewportTransform()
        && m_animation->state() != QAbstractAnimation::Running;
}

void MapCanvas::animateFrom(MapFrameCache::Transform from, double seconds)
{
    m_animation->stop();
    if (from == viewportTransform())
        return;
    m_animationFrom = from;
    m_animation->setDuration(static_cast<int>(seconds * 1000));
    m_animation->start();
}

void MapCanvas::viewChanged()
{
    // A change of the view while an animation runs ends the animation where the view now is.
    m_animation->stop();
    update();
}

void MapCanvas::paintEvent(QPaintEvent *)
{
    const bool animating = m_animation->state() == QAbstractAnimation::Running;
    const bool interacting = animating || m_model.pinchStart() || m_model.dragStartOffset()
        || (m_sinceLastFrame.isValid() && m_sinceLastFrame.elapsed() < interactionGapMs);
    const bool allowPreview = !m_settling && interacting && m_lastDrawMs > previewAboveMs;
    m_settling = false;

    const MapFrameCache::Scene scene {&m_model.layout(), m_model.layoutGeneration(),
        m_model.highlightedServiceType(), m_model.selectedResourceID()};
    QElapsedTimer timer;
    timer.start();
    m_lastResult
        = m_cache.update(scene, presentedTransform(), size(), devicePixelRatioF(), allowPreview);
    if (m_lastResult == MapFrameCache::Result::drawn)
        m_lastDrawMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (m_cache.isExact())
        m_settle.stop();
    else if (!animating)
        m_settle.start();

    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_cache.frame());
    m_sinceLastFrame.restart();
}

void MapCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_model.viewport().canvasSizeChanged(QSizeF(size()));
}

void MapCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_model.pointerPressed(event->position());
}

void MapCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!event->buttons().testFlag(Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    m_model.pointerMoved(event->position());
}

void MapCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_model.pointerReleased(event->position());
    update(); // the end of a drag settles the preview
}

bool MapCanvas::event(QEvent *event)
{
    if (event->type() != QEvent::NativeGesture)
        return QWidget::event(event);
    const auto *gesture = static_cast<QNativeGestureEvent *>(event);
    switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
        m_pinchMagnification = 1;
        break;
    case Qt::ZoomNativeGesture:
        // The platform reports each step's change; the pinch works with the total so far.
        if (!m_model.pinchStart() && !m_pinchEnd.isActive())
            m_pinchMagnification = 1;
        m_pinchMagnification *= 1 + gesture->value();
        m_model.pinchChanged(m_pinchMagnification);
        m_pinchEnd.start();
        break;
    case Qt::EndNativeGesture:
        m_pinchEnd.stop();
        m_model.pinchEnded();
        m_pinchMagnification = 1;
        update();
        break;
    default:
        return QWidget::event(event);
    }
    event->accept();
    return true;
}
