#pragma once

#include <QWidget>

class DSButton;
class QLabel;
class WizardLabel;

// The sheet's footer: the step text (or the keyring note on the credentials step) at the left,
// the navigation buttons at the right. It shows what WizardPresentation::footerLayout() says
// and reports which button was pressed.
class WizardFooter : public QWidget
{
    Q_OBJECT

public:
    explicit WizardFooter(QWidget *parent = nullptr);

    void setState(int currentStep, bool canAdvance, bool scanComplete, bool isScanning);

    DSButton *cancelButton() const { return m_cancel; }
    DSButton *backButton() const { return m_back; }
    DSButton *continueButton() const { return m_continue; }
    DSButton *doneButton() const { return m_done; }
    // What Return presses: "Continue" or "Done", whichever is shown.
    DSButton *defaultButton() const;
    QString leftText() const;
    bool showsKeyringNote() const;

    QList<QWidget *> tabOrder() const;

Q_SIGNALS:
    void backRequested();
    void continueRequested();
    void doneRequested();
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_keyringNote;
    WizardLabel *m_stepText;
    DSButton *m_cancel;
    DSButton *m_back;
    DSButton *m_continue;
    DSButton *m_done;
};
