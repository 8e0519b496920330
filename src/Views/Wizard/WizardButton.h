#pragma once

#include "DesignSystem/DSButton.h"

#include <memory>

// A design-system button as the wizard uses it: drawn at 45 % of its opacity while it cannot
// be pressed, and ringed in the accent colour while the keyboard is on it. (The design-system
// styles draw the pressed state only, so a plain DSButton looks the same disabled or focused.)
class WizardButton : public DSButton
{
    Q_OBJECT

public:
    static constexpr qreal disabledOpacity = 0.45;

    WizardButton(const QString &text, const DSButtonStyle &style, QWidget *parent = nullptr);

    bool showsFocusRing() const { return m_focusRing; }

protected:
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<DSButtonStyle> m_style;
    bool m_focusRing = false;
};
