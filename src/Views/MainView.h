#pragma once

#include "Models/AWSServiceType.h"
#include "Models/Project.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class InfrastructureMapView;
class InfrastructureViewModel;
class QLabel;
class QToolButton;
class QSplitter;
class SidebarView;
struct ShellContext;

// The workspace of one open project: the sidebar of resource kinds, the map, and the
// inspector of the selected resource, with "Rescan" and the status item for the window's
// toolbar. It owns the project's open-project model and the two choices its views share: the
// kind highlighted from the sidebar and the resource selected on the map. A workspace belongs
// to one project; another project gets a new workspace.
class MainView : public QWidget
{
    Q_OBJECT

public:
    MainView(std::shared_ptr<Project> project, ShellContext &context, QWidget *parent = nullptr);
    ~MainView() override;

    const std::shared_ptr<Project> &project() const { return m_project; }
    const std::shared_ptr<InfrastructureViewModel> &viewModel() const { return m_viewModel; }

    std::optional<AWSServiceType> selectedServiceType() const { return m_selectedServiceType; }
    void setSelectedServiceType(std::optional<AWSServiceType> serviceType);
    std::optional<std::string> selectedResourceID() const { return m_selectedResourceID; }
    void setSelectedResourceID(std::optional<std::string> resourceID);

    // The workspace's items of the window toolbar, shown while the workspace is.
    QToolButton *rescanButton() const { return m_rescanButton; }
    QWidget *statusItem() const { return m_statusItem; }

    SidebarView *sidebar() const { return m_sidebar; }
    InfrastructureMapView *map() const { return m_map; }
    // The inspector panel, shown exactly while a resource is selected, and what it shows: the
    // resource's details, or the placeholder.
    QWidget *inspector() const { return m_inspector; }
    QWidget *inspectorContent() const { return m_inspectorContent; }
    // The error of the last rescan, shown over the map until the next rescan starts.
    QWidget *rescanErrorBanner() const { return m_errorBanner; }
    QString rescanErrorText() const;

Q_SIGNALS:
    void selectedServiceTypeChanged();
    void selectedResourceIDChanged();

private:
    void rescan();
    void updateStatus();
    void updateRescanError();
    void updateInspector();

    std::shared_ptr<Project> m_project;
    std::shared_ptr<InfrastructureViewModel> m_viewModel;
    std::optional<AWSServiceType> m_selectedServiceType;
    std::optional<std::string> m_selectedResourceID;

    QSplitter *m_splitter;
    SidebarView *m_sidebar;
    QWidget *m_errorBanner;
    QLabel *m_errorText;
    InfrastructureMapView *m_map;
    QWidget *m_inspector;
    QWidget *m_inspectorContent = nullptr;

    QToolButton *m_rescanButton;
    QWidget *m_statusItem;
    QWidget *m_spinner;
    QLabel *m_statusText;
};
