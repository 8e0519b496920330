#pragma once

#include "Views/Wizard/WizardButton.h"

class QTimer;

// A dimmable design-system button that can show a small spinning progress ring before its title,
// for an action that is under way.
class SpinnerButton : public WizardButton
{
    Q_OBJECT

public:
    SpinnerButton(const QString &text, const DSButtonStyle &style, QWidget *parent = nullptr);

    bool isSpinning() const { return m_spinning; }
    void setSpinning(bool spinning);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal ringSize() const;

    bool m_spinning = false;
    int m_angle = 0;
    QTimer *m_timer = nullptr;
};
