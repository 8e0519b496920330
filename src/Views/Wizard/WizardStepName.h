#pragma once

#include <QWidget>

#include <memory>

class DSRegionPicker;
class WizardTextField;
class WizardViewModel;

// The wizard's first step: the project's name and the region its first scan covers. It edits
// those two fields of the wizard and nothing else.
class WizardStepName : public QWidget
{
    Q_OBJECT

public:
    explicit WizardStepName(std::shared_ptr<WizardViewModel> viewModel, QWidget *parent = nullptr);

    WizardTextField *nameField() const { return m_nameField; }
    DSRegionPicker *regionPicker() const { return m_regionPicker; }
    // The step's controls in reading order, for the sheet's tab order.
    QList<QWidget *> tabOrder() const;
    // Where typing starts when the step comes on screen.
    QWidget *firstField() const;

private:
    std::shared_ptr<WizardViewModel> m_viewModel;
    WizardTextField *m_nameField;
    DSRegionPicker *m_regionPicker;
};
