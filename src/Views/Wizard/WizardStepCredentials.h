#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class DSButton;
class DSPill;
class DSPlainText;
class QComboBox;
class QMessageBox;
class QPushButton;
class QToolButton;
class SegmentedControl;
class SpinnerButton;
class WizardLabel;
class WizardTextField;
class WizardViewModel;

// The wizard's second step: a profile from the shared AWS files or a pasted key pair, the
// optional connection test with its result, and the warning about credentials that can write.
// Every value it shows lives in the wizard's model.
class WizardStepCredentials : public QWidget
{
    Q_OBJECT

public:
    explicit WizardStepCredentials(
        std::shared_ptr<WizardViewModel> viewModel, QWidget *parent = nullptr);

    // The page holding the minimal read-only IAM policy.
    static QUrl policyURL();
    // How the step opens that page; the default browser unless replaced.
    void setURLOpener(std::function<void(const QUrl &)> open) { m_openURL = std::move(open); }

    QList<QWidget *> tabOrder() const;
    QWidget *firstField() const;

    SegmentedControl *modeControl() const { return m_modeControl; }
    WizardTextField *accessKeyField() const { return m_accessKeyField; }
    WizardTextField *secretKeyField() const { return m_secretKeyField; }
    QComboBox *profilePicker() const { return m_profilePicker; }
    QPushButton *policyLink() const { return m_policyLink; }
    SpinnerButton *testButton() const { return m_testButton; }
    DSPill *resultPill() const { return m_resultPill; }
    DSPlainText *errorDetail() const { return m_errorDetail; }
    WizardLabel *writeCheckNote() const { return m_writeCheckNote; }
    DSPlainText *signInHint() const { return m_signInHint; }
    QWidget *emptyProfilesBox() const { return m_emptyBox; }
    // The write-permission alert while it is open.
    QMessageBox *writePermissionAlert() const { return m_alert; }

private:
    void followMode();
    void followProfiles();
    void followSelectedProfile();
    void followTestState();
    void followResult();
    void followAlert();
    void openPolicy();

    std::shared_ptr<WizardViewModel> m_viewModel;
    std::function<void(const QUrl &)> m_openURL;

    DSPlainText *m_explanation = nullptr;
    QPushButton *m_policyLink = nullptr;
    SegmentedControl *m_modeControl = nullptr;
    QWidget *m_keysForm = nullptr;
    WizardTextField *m_accessKeyField = nullptr;
    WizardTextField *m_secretKeyField = nullptr;
    QWidget *m_emptyBox = nullptr;
    DSButton *m_refreshButton = nullptr;
    QWidget *m_profileForm = nullptr;
    QComboBox *m_profilePicker = nullptr;
    QToolButton *m_reloadButton = nullptr;
    DSPlainText *m_signInHint = nullptr;
    SpinnerButton *m_testButton = nullptr;
    DSPill *m_resultPill = nullptr;
    WizardLabel *m_writeCheckNote = nullptr;
    DSPlainText *m_errorDetail = nullptr;
    QMessageBox *m_alert = nullptr;
    bool m_returnFocusAfterTest = false;
};
