#pragma once

#include "ViewModels/WizardViewModel.h"

#include <QDialog>

#include <memory>

class Project;
class ProjectStore;
class QScrollArea;
class SheetHeightSync;
class WizardFooter;
class WizardStepper;

// The new-project sheet: the step indicator, the current step in a scroll area no taller than
// 560 points, and the footer. It owns one WizardViewModel for as long as it is open. "Done"
// hands the created project to the window (projectChosen) and closes; "Cancel", Escape or
// closing it otherwise leave the window's selection alone.
//
// Keyboard: focus starts where typing starts on each step, Tab runs in reading order, Return
// presses "Continue" or "Done" while it is enabled and does nothing otherwise.
class WizardView : public QDialog
{
    Q_OBJECT

public:
    WizardView(ProjectStore &store, QWidget *parent = nullptr,
        WizardViewModel::Services services = WizardViewModel::Services::standard());
    ~WizardView() override;

    const std::shared_ptr<WizardViewModel> &viewModel() const { return m_viewModel; }
    // The view of the current step (a WizardStepName, WizardStepCredentials or WizardStepScan).
    QWidget *stepView() const { return m_stepView; }
    WizardStepper *stepper() const { return m_stepper; }
    WizardFooter *footer() const { return m_footer; }
    QScrollArea *stepArea() const { return m_stepArea; }
    // The last measured height of the current step's view.
    int stepHeight() const { return m_stepHeight; }

Q_SIGNALS:
    // "Done": the window selects this project, which opens its workspace.
    void projectChosen(const std::shared_ptr<Project> &project);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showStep();
    void followFooter();
    void followScanEnd();
    void measure();
    void focusFirstField();
    QList<QWidget *> stepTabOrder() const;
    QWidget *stepFirstField() const;

    std::shared_ptr<WizardViewModel> m_viewModel;
    ProjectStore &m_store;
    WizardStepper *m_stepper;
    QScrollArea *m_stepArea;
    WizardFooter *m_footer;
    SheetHeightSync *m_heightSync;
    QWidget *m_stepView = nullptr;
    int m_stepHeight;
    bool m_measurePending = false;
};
