#pragma once

#include "Models/AWSServiceType.h"

#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class InfrastructureViewModel;
class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class SidebarRow;
class UpdateController;

// The workspace's left column: the open graph's resource kinds by category with their counts,
// the banner of the highlighted kind, the update button while an update has been found, and
// the Settings button. It writes the workspace's highlighted kind only through a row's toggle
// and the banner's "Show all".
class SidebarView : public QWidget
{
    Q_OBJECT

public:
    SidebarView(std::shared_ptr<InfrastructureViewModel> viewModel, UpdateController &updates,
        QWidget *parent = nullptr);
    ~SidebarView() override;

    std::optional<AWSServiceType> selectedServiceType() const { return m_selectedServiceType; }
    // The workspace's highlighted kind, as the workspace holds it.
    void setSelectedServiceType(std::optional<AWSServiceType> serviceType);

    // The row of a kind, while the graph holds the kind.
    SidebarRow *rowFor(AWSServiceType serviceType) const;
    // The section headers in the order shown.
    QStringList sectionHeaders() const;
    // The banner's text, or an empty text while no kind is highlighted.
    QString bannerText() const;
    QAbstractButton *showAllButton() const { return m_showAll; }
    QAbstractButton *updateButton() const { return m_updateButton; }
    QAbstractButton *settingsButton() const { return m_settingsButton; }

    // The column opens at 240 points; it can be narrowed to 200 and widened to 320.
    QSize sizeHint() const override;

Q_SIGNALS:
    // The user changed the highlighted kind.
    void selectedServiceTypeChanged(std::optional<AWSServiceType> serviceType);
    void settingsRequested();
    void softwareUpdateRequested();

private:
    void rebuildList();
    void updateFooter();
    void choose(std::optional<AWSServiceType> serviceType);

    std::shared_ptr<InfrastructureViewModel> m_viewModel;
    UpdateController &m_updates;
    std::optional<AWSServiceType> m_selectedServiceType;

    QScrollArea *m_scrollArea;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QWidget *m_banner;
    QLabel *m_bannerText;
    QAbstractButton *m_showAll;
    std::map<AWSServiceType, SidebarRow *> m_rows;
    std::vector<QLabel *> m_headers;
    QWidget *m_updateDivider;
    QAbstractButton *m_updateButton;
    QAbstractButton *m_settingsButton;
};
