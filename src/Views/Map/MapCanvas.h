#pragma once

#include "Views/Map/InfrastructureMapModel.h"
#include "Views/Map/MapFrameCache.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QVariantAnimation;

// The drawing surface of the map screen. It shows the model's layout through the viewport,
// keeps its last frame (MapFrameCache) so that panning and zooming show a moved or scaled
// preview when drawing afresh would be slow, and draws the exact frame once the view has
// settled. Pointer drags, clicks and pinches go to the model.
class MapCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit MapCanvas(InfrastructureMapModel &model, QWidget *parent = nullptr);

    // Shows the change the model just made to the viewport as an eased animation from `from`.
    void animateFrom(MapFrameCache::Transform from, double seconds);
    // The transform on screen: the viewport's, or the animation's current one.
    MapFrameCache::Transform presentedTransform() const;

    // How the last frame was made, and how long the last fresh drawing took.
    MapFrameCache::Result lastFrameResult() const { return m_lastResult; }
    // Whether the canvas shows the exact frame of the view as it is now.
    bool showsSettledFrame() const;
    double lastDrawMilliseconds() const { return m_lastDrawMs; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void viewChanged();
    MapFrameCache::Transform viewportTransform() const;

    InfrastructureMapModel &m_model;
    MapFrameCache m_cache;
    MapFrameCache::Result m_lastResult = MapFrameCache::Result::drawn;
    double m_lastDrawMs = 0;
    // Since the last frame: frames that follow each other this closely are one interaction.
    QElapsedTimer m_sinceLastFrame;
    // Fires once the view has stopped changing, for the exact frame.
    QTimer m_settle;
    bool m_settling = false;
    QVariantAnimation *m_animation;
    MapFrameCache::Transform m_animationFrom;
    // A pinch's magnification so far, from the platform's steps.
    double m_pinchMagnification = 1;
    QTimer m_pinchEnd;
};
