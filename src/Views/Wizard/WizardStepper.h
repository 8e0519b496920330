#pragma once

#include <QStringList>
#include <QWidget>

// The sheet's step indicator: three numbered discs with their labels, the steps before the
// current one checked off.
class WizardStepper : public QWidget
{
    Q_OBJECT

public:
    explicit WizardStepper(QStringList labels, QWidget *parent = nullptr);

    int currentStep() const { return m_currentStep; }
    void setCurrentStep(int step);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal stepWidth(int index) const;

    QStringList m_labels;
    int m_currentStep = 0;
};
