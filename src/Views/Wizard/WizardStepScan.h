#pragma once

#include <QWidget>

#include <memory>

class DSButton;
class DSPlainText;
class ProjectStore;
class QGridLayout;
class ScanProgressBar;
class ServiceTile;
class WizardLabel;
class WizardViewModel;

// The wizard's last step: it starts the new project's first scan as it comes on screen, shows
// the progress, the step under way and the kinds found so far, then the outcome with the same
// counts, or the failure with its reason and "Retry scan".
class WizardStepScan : public QWidget
{
    Q_OBJECT

public:
    WizardStepScan(
        std::shared_ptr<WizardViewModel> viewModel, ProjectStore &store, QWidget *parent = nullptr);

    QList<QWidget *> tabOrder() const;
    QWidget *firstField() const;

    WizardLabel *title() const { return m_title; }
    WizardLabel *percentage() const { return m_percentage; }
    ScanProgressBar *bar() const { return m_bar; }
    WizardLabel *stepLine() const { return m_stepLine; }
    QList<ServiceTile *> tiles() const;
    DSPlainText *errorText() const { return m_errorText; }
    DSButton *retryButton() const { return m_retryButton; }
    bool showsFailure() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void followState();
    void followScanner();
    void followCounts();

    std::shared_ptr<WizardViewModel> m_viewModel;
    ProjectStore &m_store;
    bool m_appeared = false;

    QWidget *m_progressView = nullptr;
    WizardLabel *m_title = nullptr;
    WizardLabel *m_percentage = nullptr;
    ScanProgressBar *m_bar = nullptr;
    QWidget *m_lineMarker = nullptr;
    WizardLabel *m_stepLine = nullptr;
    QWidget *m_lineRow = nullptr;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;

    QWidget *m_errorView = nullptr;
    DSPlainText *m_errorText = nullptr;
    DSButton *m_retryButton = nullptr;
};
