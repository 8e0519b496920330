#pragma once

#include "Models/AIAssessment.h"
#include "Models/AWSServiceType.h"
#include "ViewModels/InfrastructureViewModel.h"
#include "Views/Map/LayoutEngine.h"
#include "Views/Map/MapViewport.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

// What the map screen knows and does, without a display: the current layout of the open
// project's graph and when it is laid out anew, the viewport, which content the screen shows,
// what a click selects, how a drag pans and a pinch zooms, and the stored assessment. The
// screen's widgets draw this state and hand it their pointer input. Main thread only.
class InfrastructureMapModel : public QObject
{
    Q_OBJECT

public:
    // The viewport as a pinch found it at its first update.
    struct PinchStart
    {
        double scale;
        QSizeF offset;
        double magnification;
    };

    enum class Content {
        noGraph, // "No infrastructure data"
        noResources, // "No Resources Found"
        map,
    };

    // A pointer that moves less than this from where it went down is still a click.
    static constexpr double minimumDragDistance = 10;
    // A pinch starts once its magnification has changed by this much.
    static constexpr double minimumPinchChange = 0.01;
    static constexpr double zoomInFactor = 1.3;
    static constexpr double zoomOutFactor = 0.77;

    explicit InfrastructureMapModel(
        std::shared_ptr<InfrastructureViewModel> viewModel, QObject *parent = nullptr);

    const std::shared_ptr<InfrastructureViewModel> &viewModel() const { return m_viewModel; }

    // Inputs the workspace keeps: the kind highlighted in the sidebar, and the selected id,
    // which a click on the map writes (selectedResourceIDWritten) and the workspace may clear.
    std::optional<AWSServiceType> highlightedServiceType() const { return m_highlighted; }
    void setHighlightedServiceType(std::optional<AWSServiceType> kind);
    const std::optional<std::string> &selectedResourceID() const { return m_selectedID; }
    void setSelectedResourceID(std::optional<std::string> id);

    MapViewport &viewport() { return m_viewport; }
    const MapViewport &viewport() const { return m_viewport; }
    // The current layout; replaced as a whole by each relayout, never changed in place, so a
    // worker may keep the shared one (an export) while the map moves on.
    const LayoutEngine::Result &layout() const { return *m_layout; }
    const std::shared_ptr<const LayoutEngine::Result> &sharedLayout() const { return m_layout; }
    // Counts relayouts, so that whoever keeps a drawing of the map can tell it is outdated.
    std::uint64_t layoutGeneration() const { return m_layoutGeneration; }
    Content content() const;

    // The assessment the AI button shows, loaded from the project when the screen appears.
    const std::optional<AIAssessment> &assessment() const { return m_assessment; }
    bool hasCachedAssessment() const { return m_hasCachedAssessment; }
    void setAssessment(AIAssessment assessment);
    // While the assessment sheet is shown the map does not scroll.
    bool showAssessment() const { return m_showAssessment; }
    void setShowAssessment(bool shown);

    // The screen came into view: lays the graph out and loads the stored assessment. While the
    // screen is out of view a new graph is only noted; it is laid out when the screen returns.
    void appeared();
    void disappeared();
    bool isOnScreen() const { return m_onScreen; }

    // Lays out the current graph, refits the view and recomputes the scroll permission.
    void recomputeLayout();
    // Fits the bounds of the current layout into the canvas (the fit button's action).
    void fitToView();
    void zoomIn();
    void zoomOut();

    // Pointer input in canvas points. A release that ends no drag is a click.
    void pointerPressed(QPointF point);
    void pointerMoved(QPointF point);
    void pointerReleased(QPointF point);
    void pointerCancelled();
    const std::optional<QSizeF> &dragStartOffset() const { return m_dragStartOffset; }

    // A pinch's magnification so far (1 at its start), then its end.
    void pinchChanged(double magnification);
    void pinchEnded();
    const std::optional<PinchStart> &pinchStart() const { return m_pinchStart; }

    // Selects the resource box under the canvas point, or nothing.
    void handleTap(QPointF canvasPoint);

    // The first resource box in pre-order that holds the map point (minimum edges inside,
    // maximum edges outside); VPC and subnet boxes are never hit.
    static const LayoutNode *hit(std::span<const LayoutNode> nodes, QPointF mapPoint);

Q_SIGNALS:
    void contentChanged();
    void layoutChanged();
    // The highlight or the selection changed, so the drawing did.
    void drawingChanged();
    // Every click writes the selection, also when it stays the same.
    void selectedResourceIDWritten(const std::optional<std::string> &id);
    void assessmentChanged();
    void showAssessmentChanged();
    void pinchingChanged();

private:
    void updateScrollPermission();
    void setPinchStart(std::optional<PinchStart> start);

    std::shared_ptr<InfrastructureViewModel> m_viewModel;
    std::optional<AWSServiceType> m_highlighted;
    std::optional<std::string> m_selectedID;
    MapViewport m_viewport;
    std::shared_ptr<const LayoutEngine::Result> m_layout
        = std::make_shared<const LayoutEngine::Result>();
    std::uint64_t m_layoutGeneration = 0;
    bool m_onScreen = false;
    bool m_layoutOutdated = true;

    std::optional<AIAssessment> m_assessment;
    bool m_hasCachedAssessment = false;
    bool m_showAssessment = false;

    std::optional<QPointF> m_pressPoint;
    std::optional<QSizeF> m_dragStartOffset;
    std::optional<PinchStart> m_pinchStart;
};
