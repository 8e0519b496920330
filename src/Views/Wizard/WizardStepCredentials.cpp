/*
 * Builds the credentials form once and then keeps it in line with a shared WizardViewModel. What
 * the user does goes to the model's setters; the model's change signals run the follow methods,
 * which copy its state into the widgets and pick the sub-form to show. A change of mode or profile
 * drops the last test result. When the model asks for the write permission alert, a message box
 * opens, and its answer opens the policy, carries on or clears the keys.
 */
#include "Views/Wizard/WizardStepCredentials.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSAlertContent.h"
#include "DesignSystem/DSButton.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSPill.h"
#include "DesignSystem/DSPlainText.h"
#include "DesignSystem/DSSecondaryButtonStyle.h"
#include "DesignSystem/DSShape.h"
#include "DesignSystem/DSSymbol.h"
#include "DesignSystem/ToQString.h"
#include "ViewModels/WizardPresentation.h"
#include "ViewModels/WizardViewModel.h"
#include "Views/Wizard/DSField.h"
#include "Views/Wizard/SegmentedControl.h"
#include "Views/Wizard/SpinnerButton.h"
#include "Views/Wizard/WizardBadge.h"
#include "Views/Wizard/WizardButton.h"
#include "Views/Wizard/WizardLabel.h"
#include "Views/Wizard/WizardTextField.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace WP = WizardPresentation;
using Mode = WizardViewModel::CredentialMode;

namespace {

// The sheet's width less the form's 40-point side margins. The texts in the form are laid out to
// it, so a change to those margins has to be made here too.
constexpr qreal formWidth = WP::sheetWidth - 2 * 40;

// "View minimal IAM policy": a symbol and a title in the accent colour, underlined while the
// pointer is over it or the keyboard is on it.
class PolicyLink : public QPushButton
{
public:
    explicit PolicyLink(QWidget *parent = nullptr)
        : QPushButton(toQString(WP::policyLinkTitle), parent)
    {
        // In a dialog a push button is auto-default unless told otherwise, and Return could then
        // press this link.
        setAutoDefault(false);
        setFlat(true);
        setFont(DSFont::inter(12.5, FontWeight::semibold));
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the link as the pointer enters or leaves, which the underline depends
        // on.
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Symbol, a gap of 5 and the title; the 2 extra points cover the 1-point offset at which
        // painting starts and one more at the right.
        return QSize(
            static_cast<int>(std::ceil(symbolBox() + 5 + metrics.horizontalAdvance(text()))) + 2,
            static_cast<int>(std::ceil(metrics.height())) + 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF metrics(font());
        const qreal box = symbolBox();
        const qreal centreY = height() / 2.0;
        DSSymbol::draw(painter, QRectF(1, centreY - box / 2, box, box), "arrow.up.right.square",
            12.5, Color::dsAccent);
        painter.setFont(font());
        painter.setPen(Color::dsAccent);
        const qreal baseline = centreY - metrics.height() / 2 + metrics.ascent();
        const qreal x = 1 + box + 5;
        painter.drawText(QPointF(x, baseline), text());
        if (underMouse() || m_keyboardFocus) {
            painter.drawLine(QPointF(x, baseline + 2),
                QPointF(x + metrics.horizontalAdvance(text()), baseline + 2));
        }
    }
    void focusInEvent(QFocusEvent *event) override
    {
        // Any reason but the mouse counts, so focus set from code underlines the link too.
        m_keyboardFocus = event->reason() != Qt::MouseFocusReason;
        QPushButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        m_keyboardFocus = false;
        QPushButton::focusOutEvent(event);
    }

private:
    static qreal symbolBox() { return DSSymbol::boxSize(12.5); }

    bool m_keyboardFocus = false;
};

// The box shown in place of the picker when no profile was found.
class EmptyProfilesBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        DSShape::fill(painter, QRectF(rect()), 10, Color::dsBg2);
        DSShape::strokeInside(painter, QRectF(rect()), 10, Color::dsLine2);
    }
};

QFont codeFont(qreal size)
{
    return DSFont::mono(size, FontWeight::regular);
}

} // namespace

QUrl WizardStepCredentials::policyURL()
{
    static const QUrl url(
        QStringLiteral("https://") + QLatin1String(DSAlertContent::policyAddress));
    return url;
}

// Creates the widgets from top to bottom, connects both directions, and only then copies the
// model's state in, so the follow methods find every widget in place. Links open through
// m_openURL, which by default hands them to the desktop.
WizardStepCredentials::WizardStepCredentials(
    std::shared_ptr<WizardViewModel> viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_openURL([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(36);
    layout->addWidget(new WizardBadge("lock", 0.14), 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    layout->addWidget(new WizardLabel(toQString(WP::credentialsTitle),
                          DSFont::inter(20, FontWeight::bold), Color::dsFg),
        0, Qt::AlignHCenter);
    layout->addSpacing(8);
    // Left empty here because the wording depends on the mode; followMode() fills it in.
    m_explanation
        = new DSPlainText(QString(), DSFont::inter(13.5, FontWeight::regular), Color::dsFgDim, 400);
    m_explanation->setTextAlignment(Qt::AlignHCenter);
    m_explanation->setExtraLineSpacing(2);
    layout->addWidget(m_explanation, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    m_policyLink = new PolicyLink;
    layout->addWidget(m_policyLink, 0, Qt::AlignHCenter);
    layout->addSpacing(24);

    auto *form = new QVBoxLayout;
    form->setContentsMargins(40, 0, 40, 32);
    form->setSpacing(14);
    layout->addLayout(form);

    QStringList modeLabels;
    // The segments stand in the order of allCases<Mode>(). The handler below looks a chosen index
    // up in the same list, and followMode() counts on the profile mode being segment 0, so the
    // order matters in all three places.
    for (const auto mode : allCases<Mode>())
        modeLabels << toQString(rawValue(mode));
    m_modeControl = new SegmentedControl(modeLabels);
    m_modeControl->setAccessibleName(QStringLiteral("Sign in with"));
    form->addWidget(m_modeControl);

    // Key pair.
    m_keysForm = new QWidget;
    auto *keys = new QVBoxLayout(m_keysForm);
    keys->setContentsMargins(0, 0, 0, 0);
    keys->setSpacing(14);
    m_accessKeyField = new WizardTextField(
        QStringLiteral("AKIA\u2026"), DSFont::mono(12.5, FontWeight::regular));
    m_secretKeyField
        = new WizardTextField(QString(26, QChar(0x2022)), DSFont::mono(12.5, FontWeight::regular));
    // Masks only the display: text() still returns the real characters, which the handler below
    // compares with the model's.
    m_secretKeyField->setEchoMode(QLineEdit::Password);
    keys->addWidget(new DSField(QStringLiteral("Access key ID"), m_accessKeyField));
    keys->addWidget(new DSField(QStringLiteral("Secret access key"), m_secretKeyField));
    form->addWidget(m_keysForm);

    // No profiles found.
    m_emptyBox = new EmptyProfilesBox;
    auto *empty = new QVBoxLayout(m_emptyBox);
    empty->setContentsMargins(12, 12, 12, 12);
    empty->setSpacing(6);
    // The form's width less the box's 12-point margins on both sides.
    const qreal boxTextWidth = formWidth - 24;
    empty->addWidget(new DSPlainText(toQString(WP::noProfilesTitle),
        DSFont::inter(12.5, FontWeight::semibold), Color::dsFg, boxTextWidth));
    auto *help = new DSPlainText(
        QString(), DSFont::inter(12, FontWeight::regular), Color::dsFgDim, boxTextWidth);
    // The help contains code spans, so it goes in by this call, with a monospaced font of the same
    // size as the text around it.
    help->setTextWithCodeSpans(toQString(WP::noProfilesHelp), codeFont(12));
    empty->addWidget(help);
    empty->addSpacing(4);
    m_refreshButton = new WizardButton(
        QStringLiteral("Refresh"), DSSecondaryButtonStyle(DSSecondaryButtonStyle::Size::sm));
    empty->addWidget(m_refreshButton, 0, Qt::AlignLeading);
    form->addWidget(m_emptyBox);

    // The profile picker.
    m_profileForm = new QWidget;
    auto *profiles = new QVBoxLayout(m_profileForm);
    profiles->setContentsMargins(0, 0, 0, 0);
    profiles->setSpacing(14);
    auto *pickerRow = new QWidget;
    auto *row = new QHBoxLayout(pickerRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_profilePicker = new QComboBox;
    m_profilePicker->setFont(DSFont::inter(13, FontWeight::regular));
    m_profilePicker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_reloadButton = new QToolButton;
    m_reloadButton->setAutoRaise(true);
    m_reloadButton->setIcon(QIcon(DSSymbol::pixmap("arrow.clockwise", 14, Color::dsFgDim, 2)));
    m_reloadButton->setToolTip(QStringLiteral("Reload ~/.aws/config"));
    // The button has an icon and no text, so a screen reader needs a name for it.
    m_reloadButton->setAccessibleName(QStringLiteral("Reload ~/.aws/config"));
    // A tool button takes focus from Tab only by default; this lets a click focus it too.
    m_reloadButton->setFocusPolicy(Qt::StrongFocus);
    row->addWidget(m_profilePicker);
    row->addWidget(m_reloadButton);
    profiles->addWidget(new DSField(QStringLiteral("Profile"), pickerRow));
    m_signInHint = new DSPlainText(
        QString(), DSFont::inter(11.5, FontWeight::regular), Color::dsFgDim, formWidth);
    profiles->addWidget(m_signInHint);
    form->addWidget(m_profileForm);

    // The test row, the note of an unanswered write probe, and a long failure's whole text.
    form->addSpacing(2);
    auto *testRow = new QHBoxLayout;
    testRow->setContentsMargins(0, 0, 0, 0);
    m_testButton = new SpinnerButton(QStringLiteral("Test connection"),
        DSSecondaryButtonStyle(DSSecondaryButtonStyle::Size::sm));
    m_resultPill = new DSPill(QString(), DSPill::Kind::good);
    testRow->addWidget(m_testButton);
    testRow->addStretch();
    testRow->addWidget(m_resultPill);
    form->addLayout(testRow);
    m_writeCheckNote = new WizardLabel(toQString(WP::writeAccessUncheckedText),
        DSFont::inter(11.5, FontWeight::regular), Color::dsFgDim);
    form->addWidget(m_writeCheckNote, 0, Qt::AlignTrailing);
    m_errorDetail = new DSPlainText(
        QString(), DSFont::inter(11.5, FontWeight::regular), Color::dsFgDim, formWidth);
    // Lets the user select the failure text and copy it.
    m_errorDetail->setSelectable(true);
    form->addWidget(m_errorDetail);

    // What the user does.
    connect(m_policyLink, &QPushButton::clicked, this, &WizardStepCredentials::openPolicy);
    connect(m_modeControl, &SegmentedControl::selectionChosen, this, [this](int index) {
        m_viewModel->setCredentialMode(allCases<Mode>()[static_cast<std::size_t>(index)]);
    });
    // textEdited is emitted for the user's typing and not for setText(), so values copied in from
    // the model do not come back to it.
    connect(m_accessKeyField, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_viewModel->setAccessKeyID(text.toStdString()); });
    connect(m_secretKeyField, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_viewModel->setSecretAccessKey(text.toStdString()); });
    // activated is emitted for the user's choice only, so refilling the picker or setting its
    // index from code leaves the model alone. The profile's name travels as item data because the
    // visible label is a separate text.
    connect(m_profilePicker, &QComboBox::activated, this, [this](int index) {
        m_viewModel->setSelectedProfileName(
            m_profilePicker->itemData(index).toString().toStdString());
    });
    // Refresh and reload do the same. Each sits in a sub-form that is hidden while the other
    // shows, so profile mode has one of them whether or not profiles were found.
    connect(
        m_refreshButton, &QAbstractButton::clicked, this, [this] { m_viewModel->loadProfiles(); });
    connect(
        m_reloadButton, &QAbstractButton::clicked, this, [this] { m_viewModel->loadProfiles(); });
    // The model lands the outcome even if this step is gone by then.
    connect(
        m_testButton, &QAbstractButton::clicked, this, [this] { m_viewModel->testConnection(); });

    // What the step follows.
    WizardViewModel *model = m_viewModel.get();
    connect(model, &WizardViewModel::credentialModeChanged, this, [this] {
        // The result belongs to the credentials that were tested, so it goes before the form
        // switches.
        m_viewModel->setConnectionTestResult(std::nullopt);
        followMode();
    });
    connect(model, &WizardViewModel::selectedProfileNameChanged, this, [this] {
        m_viewModel->setConnectionTestResult(std::nullopt);
        followSelectedProfile();
    });
    connect(model, &WizardViewModel::profilesChanged, this, &WizardStepCredentials::followProfiles);
    connect(model, &WizardViewModel::accessKeyIDChanged, this, [this] {
        const QString text = toQString(m_viewModel->accessKeyID());
        // Typing reaches the model and comes back here as the same text. Setting it again would
        // throw the cursor to the end of the field in the middle of an edit.
        if (m_accessKeyField->text() != text)
            m_accessKeyField->setText(text);
    });
    connect(model, &WizardViewModel::secretAccessKeyChanged, this, [this] {
        const QString text = toQString(m_viewModel->secretAccessKey());
        if (m_secretKeyField->text() != text)
            m_secretKeyField->setText(text);
    });
    connect(
        model, &WizardViewModel::canAdvanceChanged, this, &WizardStepCredentials::followTestState);
    connect(model, &WizardViewModel::isTestingConnectionChanged, this,
        &WizardStepCredentials::followTestState);
    connect(model, &WizardViewModel::connectionTestResultChanged, this,
        &WizardStepCredentials::followResult);
    // The note depends on the result and on this flag, which change through separate signals, so
    // either one refreshes the display.
    connect(model, &WizardViewModel::writeAccessUncheckedChanged, this,
        &WizardStepCredentials::followResult);
    connect(model, &WizardViewModel::showWritePermissionAlertChanged, this,
        &WizardStepCredentials::followAlert);

    // The signals report later changes only, so the present values are copied by hand.
    m_accessKeyField->setText(toQString(m_viewModel->accessKeyID()));
    m_secretKeyField->setText(toQString(m_viewModel->secretAccessKey()));
    followProfiles();
    followMode();
    followTestState();
    followResult();
    // Each appearance rereads the shared files; a first load that finds profiles switches an
    // untouched form to profile mode, which clears any result like every mode change.
    m_viewModel->loadProfiles();
    // The alert may already be wanted when the step is built, and no signal would tell of that.
    followAlert();
}

void WizardStepCredentials::followMode()
{
    const Mode mode = m_viewModel->credentialMode();
    // setSelectedIndex() emits nothing, so following the model does not set the mode a second
    // time.
    m_modeControl->setSelectedIndex(mode == Mode::profile ? 0 : 1);
    m_explanation->setText(toQString(WP::credentialsExplanation(mode)));
    const bool profileMode = mode == Mode::profile;
    const bool hasProfiles = !m_viewModel->profiles().empty();
    // Exactly one of the three is shown: the key fields in key mode, whatever profiles exist, and
    // in profile mode the empty box for no profiles or the picker for one or more.
    m_keysForm->setVisible(!profileMode);
    m_emptyBox->setVisible(profileMode && !hasProfiles);
    m_profileForm->setVisible(profileMode && hasProfiles);
}

void WizardStepCredentials::followProfiles()
{
    // Clearing loses the picker's current entry, so the selection is restored once the list is
    // full. followMode() runs as well, because the number of profiles decides between the picker
    // and the empty box.
    m_profilePicker->clear();
    for (const auto &profile : m_viewModel->profiles())
        m_profilePicker->addItem(
            toQString(WP::profileEntryLabel(profile)), toQString(profile.name));
    followSelectedProfile();
    followMode();
}

void WizardStepCredentials::followSelectedProfile()
{
    const QString selected = toQString(m_viewModel->selectedProfileName());
    // The search is by name in the item data, not by label. A name that is not in the list gives
    // -1, which leaves the picker with no current entry.
    m_profilePicker->setCurrentIndex(m_profilePicker->findData(selected));
    const auto hint = WP::signInHint(m_viewModel->profiles(), m_viewModel->selectedProfileName());
    m_signInHint->setVisible(hint.has_value());
    if (hint)
        m_signInHint->setTextWithCodeSpans(toQString(*hint), codeFont(11.5));
}

void WizardStepCredentials::followTestState()
{
    const bool testing = m_viewModel->isTestingConnection();
    // A test can start only when the model can advance and no other test is running.
    const bool enabled = m_viewModel->canAdvance() && !testing;
    // Disabling the button while it runs would send the keyboard on to the next control; it
    // comes back to the button once the test is over.
    if (!enabled && m_testButton->hasFocus())
        m_returnFocusAfterTest = true;
    m_testButton->setSpinning(testing);
    m_testButton->setEnabled(enabled);
    // Focus returns on the first call that finds the button enabled. If the model cannot advance
    // when the test ends, the flag waits for a later call.
    if (enabled && m_returnFocusAfterTest) {
        m_returnFocusAfterTest = false;
        // WizardButton draws its ring for any focus reason but the mouse, so the keyboard's place
        // is visible again.
        m_testButton->setFocus(Qt::TabFocusReason);
    }
}

void WizardStepCredentials::followResult()
{
    const auto &result = m_viewModel->connectionTestResult();
    const auto display = WP::testResultDisplay(result);
    // With nothing to display the pill is hidden and keeps its old text, which is replaced before
    // it is shown again.
    m_resultPill->setVisible(display.has_value());
    if (display) {
        m_resultPill->setText(toQString(display->pillText));
        m_resultPill->setKind(display->pillKind);
    }
    // The detail is optional within the display, so a result can have a pill and no longer text.
    m_errorDetail->setVisible(display && display->detail);
    if (display && display->detail)
        m_errorDetail->setText(toQString(*display->detail));
    // Needs a successful result as well as the flag, so a failure or a cleared result hides the
    // note.
    m_writeCheckNote->setVisible(
        result && result->isSuccess() && m_viewModel->writeAccessUnchecked());
}

void WizardStepCredentials::followAlert()
{
    // A second signal while the box is open must not open another one. The call that follows from
    // clearing the request also ends here.
    if (!m_viewModel->showWritePermissionAlert() || m_alert != nullptr)
        return;
    m_alert = new QMessageBox(this);
    m_alert->setIcon(QMessageBox::Warning);
    m_alert->setWindowTitle(toQString(WP::writeAlertTitle));
    m_alert->setTextFormat(Qt::PlainText);
    m_alert->setText(toQString(WP::writeAlertTitle));
    m_alert->setInformativeText(toQString(WP::writeAlertMessage));
    // This is the name Qt gives the message box's main label internally. If it is not found, the
    // title just stays in its normal weight.
    if (auto *title = m_alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
    }
    QPushButton *view
        = m_alert->addButton(QStringLiteral("View minimal policy"), QMessageBox::ActionRole);
    QPushButton *carryOn
        = m_alert->addButton(QStringLiteral("Continue anyway"), QMessageBox::ActionRole);
    QPushButton *goBack = m_alert->addButton(QStringLiteral("Go back"), QMessageBox::RejectRole);
    m_alert->setDefaultButton(view);
    // Names the button that Escape stands for, so dismissing the box counts as going back.
    m_alert->setEscapeButton(goBack);
    m_alert->setWindowModality(Qt::WindowModal);
    Q_UNUSED(carryOn)
    connect(m_alert, &QMessageBox::finished, this, [this, view, goBack] {
        // The button belongs to the box, but deleteLater() waits for the event loop, so the
        // pointer stays valid through this handler. Resetting m_alert at once lets a later request
        // open a new box.
        QAbstractButton *chosen = m_alert->clickedButton();
        m_alert->deleteLater();
        m_alert = nullptr;
        if (chosen == view) {
            openPolicy();
        } else if (chosen == goBack || chosen == nullptr) {
            // Going back, or closing without a button, empties both keys in the model, and the
            // fields follow through its change signals. "Continue anyway" matches neither branch,
            // so the keys and the result stay.
            m_viewModel->setAccessKeyID({});
            m_viewModel->setSecretAccessKey({});
            m_viewModel->setConnectionTestResult(std::nullopt);
        }
        // Runs for every answer, so the model's next request is a change again and is signalled.
        m_viewModel->setShowWritePermissionAlert(false);
    });
    // Returns at once, unlike exec(); the answer arrives in the finished handler above.
    m_alert->open();
}

void WizardStepCredentials::openPolicy()
{
    m_openURL(policyURL());
}

QList<QWidget *> WizardStepCredentials::tabOrder() const
{
    // Holds the controls of all three sub-forms whatever the mode, since Qt passes over hidden
    // ones when tabbing.
    return {m_policyLink, m_modeControl, m_accessKeyField, m_secretKeyField, m_refreshButton,
        m_profilePicker, m_reloadButton, m_testButton};
}

// Follows the same choice as followMode(), so the widget returned lies in the sub-form on show:
// the access key in key mode, Refresh when there are no profiles, otherwise the picker.
QWidget *WizardStepCredentials::firstField() const
{
    if (m_viewModel->credentialMode() == Mode::keys)
        return m_accessKeyField;
    if (m_viewModel->profiles().empty())
        return m_refreshButton;
    return m_profilePicker;
}
