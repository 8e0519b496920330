/*
 * Shows a text at the left and up to two navigation buttons at the right. All widgets are created
 * once; setState() asks footerLayout() what the step needs and only switches visibility and
 * enabled state. Clicks are passed on as signals and change nothing here, so the owner has to act
 * on them and call setState() again.
 */
#include "Views/Wizard/WizardFooter.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSButton.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSGhostButtonStyle.h"
#include "DesignSystem/DSPrimaryButtonStyle.h"
#include "DesignSystem/DSSymbol.h"
#include "DesignSystem/ToQString.h"
#include "ViewModels/WizardPresentation.h"
#include "Views/Wizard/WizardButton.h"
#include "Views/Wizard/WizardLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace WP = WizardPresentation;

// The widgets start without a parent; adding them to a layout installed on the footer or on the
// note gives them one, which then owns them.
WizardFooter::WizardFooter(QWidget *parent)
    : QWidget(parent)
    , m_keyringNote(new QWidget)
    , m_stepText(
          new WizardLabel(QString(), DSFont::inter(11.5, FontWeight::regular), Color::dsFgDimmer))
    , m_cancel(new WizardButton(
          QStringLiteral("Cancel"), DSGhostButtonStyle(DSGhostButtonStyle::Size::sm)))
    , m_back(new WizardButton(
          QStringLiteral("Back"), DSGhostButtonStyle(DSGhostButtonStyle::Size::sm)))
    , m_continue(new WizardButton(
          QStringLiteral("Continue  →"), DSPrimaryButtonStyle(DSPrimaryButtonStyle::Size::sm)))
    , m_done(new WizardButton(
          QStringLiteral("Done"), DSPrimaryButtonStyle(DSPrimaryButtonStyle::Size::sm)))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *note = new QHBoxLayout(m_keyringNote);
    note->setContentsMargins(0, 0, 0, 0);
    note->setSpacing(6);
    auto *lock = new QLabel;
    lock->setPixmap(DSSymbol::pixmap("lock", 11, Color::dsOk, devicePixelRatioF()));
    note->addWidget(lock);
    note->addWidget(new WizardLabel(
        toQString(WP::keyringNote), DSFont::inter(11.5, FontWeight::regular), Color::dsOk));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 14, 24, 14);
    layout->setSpacing(8);
    layout->addWidget(m_keyringNote);
    layout->addWidget(m_stepText);
    // The stretch pushes the buttons to the right edge. Hidden ones take no room, so the shown
    // ones close up.
    layout->addStretch();
    layout->addWidget(m_cancel);
    layout->addWidget(m_back);
    layout->addWidget(m_continue);
    layout->addWidget(m_done);

    connect(m_cancel, &QAbstractButton::clicked, this, &WizardFooter::cancelRequested);
    connect(m_back, &QAbstractButton::clicked, this, &WizardFooter::backRequested);
    connect(m_continue, &QAbstractButton::clicked, this, &WizardFooter::continueRequested);
    connect(m_done, &QAbstractButton::clicked, this, &WizardFooter::doneRequested);
    // Gives the footer a consistent first state, with both forward buttons disabled, before the
    // owner's first call.
    setState(0, false, false, false);
}

void WizardFooter::setState(int currentStep, bool canAdvance, bool scanComplete, bool isScanning)
{
    const WP::FooterLayout layout = WP::footerLayout(currentStep, isScanning);
    m_keyringNote->setVisible(layout.showsKeyringNote);
    // The note and the step text share one place, so exactly one of them is shown.
    m_stepText->setVisible(!layout.showsKeyringNote);
    m_stepText->setText(toQString(layout.stepText));
    m_cancel->setVisible(layout.first == WP::FooterButton::cancel);
    m_back->setVisible(layout.first == WP::FooterButton::back);
    m_continue->setVisible(layout.second == WP::FooterButton::continueButton);
    m_done->setVisible(layout.second == WP::FooterButton::done);
    // Enabled states are set for hidden buttons too; each flag governs one button.
    m_continue->setEnabled(canAdvance);
    m_done->setEnabled(scanComplete);
}

DSButton *WizardFooter::defaultButton() const
{
    // isVisibleTo() tells whether the button would show once the footer does, so the answer holds
    // before the sheet is on screen, when isVisible() would be false.
    return m_done->isVisibleTo(this) ? m_done : m_continue;
}

QString WizardFooter::leftText() const
{
    return showsKeyringNote() ? toQString(WP::keyringNote) : m_stepText->text();
}

bool WizardFooter::showsKeyringNote() const
{
    return m_keyringNote->isVisibleTo(this);
}

QList<QWidget *> WizardFooter::tabOrder() const
{
    // Hidden buttons may stay in the list, since Qt passes over them when tabbing.
    return {m_cancel, m_back, m_continue, m_done};
}

void WizardFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Black at 38 of 255, about 15 %, darkens whatever lies behind.
    painter.fillRect(rect(), QColor(0, 0, 0, 38));
}
