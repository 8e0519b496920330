/*
 * Connects the wizard's view model to the widgets of the sheet. Footer buttons change the model's
 * step, and the model's signals come back to showStep(), which replaces the step view, and to
 * followFooter(), which refreshes the buttons. The height travels outwards: measure() takes it
 * from the step view, fixes the scroll area to it and then passes the whole layout's height to the
 * height sync. Focus changes and repeated measurements are posted with zero timers, so they run
 * after the event that caused them.
 */
#include "Views/Wizard/WizardView.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSButton.h"
#include "DesignSystem/ToQString.h"
#include "ViewModels/WizardPresentation.h"
#include "Views/Wizard/SheetHeightSync.h"
#include "Views/Wizard/WizardFooter.h"
#include "Views/Wizard/WizardLabel.h"
#include "Views/Wizard/WizardStepCredentials.h"
#include "Views/Wizard/WizardStepName.h"
#include "Views/Wizard/WizardStepScan.h"
#include "Views/Wizard/WizardStepper.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPalette>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace WP = WizardPresentation;

namespace {

// Created without a parent; the layout it is added to gives it one and with it an owner. The line
// is just the filled background, so its colour goes into the Window role.
QFrame *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, Color::dsLine);
    line->setPalette(p);
    return line;
}

} // namespace

WizardView::WizardView(ProjectStore &store, QWidget *parent, WizardViewModel::Services services)
    : QDialog(parent)
    , m_viewModel(WizardViewModel::create(std::move(services)))
    , m_store(store)
    , m_stepper(new WizardStepper([] {
        QStringList labels;
        for (const auto label : WP::stepLabels)
            labels << toQString(label);
        return labels;
    }()))
    , m_stepArea(new QScrollArea)
    , m_footer(new WizardFooter)
    , m_heightSync(new SheetHeightSync(this))
    , m_stepHeight(WP::initialStepHeight)
{
    setWindowTitle(QStringLiteral("New Project"));
    setWindowModality(Qt::WindowModal);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Color::dsElev2);
    p.setColor(QPalette::Base, Color::dsElev2);
    setPalette(p);

    m_stepArea->setFrameShape(QFrame::NoFrame);
    m_stepArea->setWidgetResizable(true);
    m_stepArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stepArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_stepArea->setFocusPolicy(Qt::NoFocus);
    m_stepArea->viewport()->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(22);
    layout->addWidget(m_stepper, 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    layout->addWidget(divider());
    layout->addWidget(m_stepArea);
    layout->addWidget(divider());
    layout->addWidget(m_footer);
    setFixedWidth(WP::sheetWidth);

    WizardViewModel *model = m_viewModel.get();
    // The buttons change only the model. The view follows through currentStepChanged, so a step
    // set by other code takes the same path.
    connect(m_footer, &WizardFooter::backRequested, this,
        [this] { m_viewModel->setCurrentStep(m_viewModel->currentStep() - 1); });
    connect(m_footer, &WizardFooter::continueRequested, this,
        [this] { m_viewModel->setCurrentStep(m_viewModel->currentStep() + 1); });
    connect(m_footer, &WizardFooter::cancelRequested, this, &QDialog::reject);
    // The signal goes out before accept(), so a directly connected receiver gets the project while
    // the sheet is still open.
    connect(m_footer, &WizardFooter::doneRequested, this, [this] {
        Q_EMIT projectChosen(m_viewModel->createdProject());
        accept();
    });
    connect(model, &WizardViewModel::currentStepChanged, this, &WizardView::showStep);
    connect(model, &WizardViewModel::canAdvanceChanged, this, &WizardView::followFooter);
    connect(model, &WizardViewModel::scanCompleteChanged, this, &WizardView::followScanEnd);
    connect(model, &WizardViewModel::scanErrorChanged, this, &WizardView::followScanEnd);
    connect(&model->scanner(), &InfrastructureScanner::isScanningChanged, this,
        &WizardView::followFooter);

    // Connecting emits nothing, so the first step has to be built by hand, after the layout and
    // the footer it works with exist.
    showStep();
}

WizardView::~WizardView() = default;

void WizardView::showStep()
{
    // takeWidget() hands ownership back from the scroll area, so the old view is deleted here. The
    // pointer is cleared because measure() and the casts below rely on it being either null or
    // alive.
    if (m_stepView != nullptr) {
        m_stepView->removeEventFilter(this);
        m_stepArea->takeWidget();
        delete m_stepView;
        m_stepView = nullptr;
    }
    const int step = m_viewModel->currentStep();
    m_stepper->setCurrentStep(step);
    switch (step) {
    case 0:
        m_stepView = new WizardStepName(m_viewModel);
        break;
    case 1:
        m_stepView = new WizardStepCredentials(m_viewModel);
        break;
    case 2:
        m_stepView = new WizardStepScan(m_viewModel, m_store);
        break;
    // An unexpected step number gets an empty widget, so the code after the switch can use
    // m_stepView without a null check.
    default:
        m_stepView = new QWidget;
        break;
    }
    m_stepView->setAutoFillBackground(false);
    m_stepView->installEventFilter(this);
    m_stepArea->setWidget(m_stepView);
    followFooter();

    // Reading order: the step's controls, then the footer's buttons.
    QList<QWidget *> chain = stepTabOrder();
    chain += m_footer->tabOrder();
    // Links neighbours pairwise: A, B, C becomes A to B, then B to C. A chain of one or none makes
    // no call. Qt wants both widgets in the same window, so this has to follow setWidget().
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    measure();
    QTimer::singleShot(0, this, &WizardView::focusFirstField);
}

// A new kind of step needs a branch both here and in stepFirstField(); without one it adds nothing
// to the tab chain and offers no field to focus.
QList<QWidget *> WizardView::stepTabOrder() const
{
    if (auto *name = qobject_cast<WizardStepName *>(m_stepView))
        return name->tabOrder();
    if (auto *credentials = qobject_cast<WizardStepCredentials *>(m_stepView))
        return credentials->tabOrder();
    if (auto *scan = qobject_cast<WizardStepScan *>(m_stepView))
        return scan->tabOrder();
    return {};
}

QWidget *WizardView::stepFirstField() const
{
    if (auto *name = qobject_cast<WizardStepName *>(m_stepView))
        return name->firstField();
    if (auto *credentials = qobject_cast<WizardStepCredentials *>(m_stepView))
        return credentials->firstField();
    if (auto *scan = qobject_cast<WizardStepScan *>(m_stepView))
        return scan->firstField();
    return nullptr;
}

void WizardView::focusFirstField()
{
    QWidget *first = stepFirstField();
    // isVisibleTo() asks whether the field would show once the sheet does, so the answer also
    // holds before the sheet is on screen. Without such a field the enabled default button is
    // used, and failing that the dialog itself.
    if (first == nullptr || !first->isVisibleTo(this)) {
        DSButton *fallback = m_footer->defaultButton();
        first = fallback->isEnabled() ? fallback : nullptr;
    }
    if (first != nullptr)
        first->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

// Reads its state afresh from the model instead of taking arguments, so signals with different
// meanings can share it and their order does not matter.
void WizardView::followFooter()
{
    const bool scanning = m_viewModel->scanner().isScanning();
    m_footer->setState(m_viewModel->currentStep(), m_viewModel->canAdvance(),
        m_viewModel->scanComplete(), scanning);
}

void WizardView::followScanEnd()
{
    followFooter();
    // When the scan ends, the keyboard goes to what comes next: "Done", or "Retry scan".
    if (m_viewModel->currentStep() == 2
        && (m_viewModel->scanComplete() || m_viewModel->scanError()))
        QTimer::singleShot(0, this, &WizardView::focusFirstField);
}

void WizardView::measure()
{
    if (m_stepView == nullptr)
        return;
    const int width = WP::sheetWidth;
    // A view whose text wraps has to be asked for its height at the sheet's width, since its plain
    // size hint may assume another width.
    const int height = m_stepView->hasHeightForWidth() ? m_stepView->heightForWidth(width)
                                                       : m_stepView->sizeHint().height();
    // A height of zero or less is ignored and the last usable one stays in force.
    if (height > 0)
        m_stepHeight = height;
    // The order matters: the scroll area gets its new height first, then the layout is activated,
    // so that the size hint read from it already includes the change.
    m_stepArea->setFixedHeight(WP::stepAreaHeight(m_stepHeight));
    layout()->activate();
    m_heightSync->sync(WP::sheetWidth, layout()->sizeHint().height());
}

bool WizardView::eventFilter(QObject *watched, QEvent *event)
{
    // A step's layout changed (a row appeared, a text grew): measure again after this pass.
    if (watched == m_stepView && event->type() == QEvent::LayoutRequest && !m_measurePending) {
        // Further layout requests are ignored until the timer fires, so a burst costs one
        // measurement. The flag is cleared before measure() runs, so a request raised by that
        // measurement can schedule another.
        m_measurePending = true;
        QTimer::singleShot(0, this, [this] {
            m_measurePending = false;
            measure();
        });
    }
    return QDialog::eventFilter(watched, event);
}

void WizardView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        DSButton *button = m_footer->defaultButton();
        if (button->isVisible() && button->isEnabled())
            button->click();
        // Accepted even when the button is disabled, so that QDialog's own Return handling does
        // not press some other button. Other keys, Escape among them, go on to QDialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
