#pragma once

#include "Views/Export/MapExportModel.h"
#include "Views/Wizard/SpinnerButton.h"

#include <QFileDialog>
#include <QPointer>

class DSAlertModifier;
class InfrastructureMapView;
class QMenu;

// The map's Export menu: a small ghost button, "Export" after the share symbol, whose menu
// lists the PDF, a separator, Terraform and CloudFormation. A chosen entry is made and written
// by its MapExportModel; this widget shows the menu, the save dialog the model asks for, its
// busy state (a spinning ring and "Exporting…", the button disabled) and a failed write's
// error card.
class MapExportMenu : public SpinnerButton
{
    Q_OBJECT

public:
    explicit MapExportMenu(const InfrastructureMapModel &map,
        MapExportModel::Services services = MapExportModel::Services::standard(),
        QWidget *parent = nullptr);
    ~MapExportMenu() override;

    MapExportModel &model() { return *m_model; }
    QMenu *menu() const { return m_menu; }
    // The save dialog while it is open.
    QFileDialog *saveDialog() const { return m_dialog; }
    DSAlertModifier *alert() const { return m_alert; }

    // Where the dialog opens when nothing was saved yet in this run.
    static QString defaultFolder();

private:
    void showMenu();
    void showPhase();
    void askForLocation(const MapExportModel::SaveRequest &request);
    void showFailure();

    MapExportModel *m_model;
    QMenu *m_menu;
    QPointer<QFileDialog> m_dialog;
    DSAlertModifier *m_alert;
    // Disabled while busy, a focused button hands the focus on (to `m_focusStandIn`, or to
    // nobody); it takes it back when the export ends unless it has moved on meanwhile.
    bool m_returnFocus = false;
    Qt::FocusReason m_returnFocusReason = Qt::OtherFocusReason;
    QPointer<QWidget> m_focusStandIn;
};
