#pragma once

#include "Models/AWSServiceType.h"
#include "ViewModels/InfrastructureViewModel.h"
#include "Views/Map/InfrastructureMapModel.h"
#include "Views/Map/ScrollEventMonitor.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class MapAssessmentModel;
class MapAssessmentPresenter;
class MapBottomBar;
class MapCanvas;
class MapLegend;
class MapZoomControls;
class QStackedLayout;

// The map screen, the detail column of a project's workspace: the open project's graph as a
// map that pans, zooms and selects, or a placeholder when there is nothing to draw, with the
// zoom controls, the legend and the bottom bar over the map. What it knows and does lives in
// its InfrastructureMapModel; this widget draws it and feeds it the pointer.
//
// The workspace hands it the open project's model, the kind highlighted in the sidebar and
// the selected resource id; a click on the map writes the selection (selectedResourceIDWritten),
// which the workspace keeps and hands back.
class InfrastructureMapView : public QWidget
{
    Q_OBJECT

public:
    explicit InfrastructureMapView(
        std::shared_ptr<InfrastructureViewModel> viewModel, QWidget *parent = nullptr);
    ~InfrastructureMapView() override;

    void setHighlightedServiceType(std::optional<AWSServiceType> kind);
    void setSelectedResourceID(std::optional<std::string> id);
    const std::optional<std::string> &selectedResourceID() const;

    InfrastructureMapModel &model() { return *m_model; }
    // Where the Export menu and the AI button go.
    MapBottomBar *bottomBar() const { return m_bottomBar; }
    // The AI button's state and analysis, and the sheet and error card it puts up.
    MapAssessmentModel &assessment() const { return *m_assessment; }
    MapAssessmentPresenter &assessmentPresenter() const { return *m_assessmentPresenter; }

    // The parts of the screen, for the workspace's tests and tools.
    MapCanvas *canvas() const { return m_canvas; }
    MapZoomControls *zoomControls() const { return m_zoomControls; }
    MapLegend *legend() const { return m_legend; }
    // The widget on show: one of the two placeholders, or the map with its panels.
    QWidget *currentContent() const;
    const ScrollEventMonitor &scrollMonitor() const { return m_scrollMonitor; }

Q_SIGNALS:
    // A click on the map wrote the selection: a resource's id, or none.
    void selectedResourceIDWritten(const std::optional<std::string> &id);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showContent();
    void zoomAnimated(void (InfrastructureMapModel::*zoom)(), double seconds);
    bool handleScroll(QObject *receiver, const class QWheelEvent &event);

    std::unique_ptr<InfrastructureMapModel> m_model;
    ScrollEventMonitor m_scrollMonitor;
    QStackedLayout *m_stack;
    QWidget *m_emptyState;
    QWidget *m_noResources;
    QWidget *m_mapHost;
    MapCanvas *m_canvas;
    MapZoomControls *m_zoomControls;
    MapLegend *m_legend;
    MapBottomBar *m_bottomBar;
    MapAssessmentModel *m_assessment;
    MapAssessmentPresenter *m_assessmentPresenter;
};
