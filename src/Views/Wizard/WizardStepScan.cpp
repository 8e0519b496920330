/*
 * Starts the scan when the step first appears and mirrors the model and its scanner in the
 * widgets. The follow methods take no values from the signals; they read the current state again,
 * so the order in which signals arrive does not matter. followState chooses between the progress
 * and failure views and passes on to followScanner for the texts and the bar, while followCounts
 * rebuilds the tiles on its own. Both showEvent and the retry button scan into m_store, a
 * reference that must outlive the step.
 */
#include "Views/Wizard/WizardStepScan.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSButton.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSPlainText.h"
#include "DesignSystem/DSPrimaryButtonStyle.h"
#include "DesignSystem/DSShadow.h"
#include "DesignSystem/DSShape.h"
#include "DesignSystem/DSSymbol.h"
#include "DesignSystem/ToQString.h"
#include "ViewModels/WizardPresentation.h"
#include "ViewModels/WizardViewModel.h"
#include "Views/Wizard/ScanProgressBar.h"
#include "Views/Wizard/ServiceTile.h"
#include "Views/Wizard/WizardButton.h"
#include "Views/Wizard/WizardLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace WP = WizardPresentation;

namespace {

// Before the step line: the glowing accent dot while scanning, the check mark once complete.
class LineMarker : public QWidget
{
public:
    explicit LineMarker(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(16, 16);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    void setComplete(bool complete)
    {
        m_complete = complete;
        // Painting reads m_complete, so the change shows only after this scheduled repaint.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        if (m_complete) {
            DSSymbol::draw(painter, centre, "checkmark.circle.fill", 11, Color::dsOk);
            return;
        }
        // In the 16-pixel square the centre is (8, 8), so the dot spans 5 to 11 and leaves 5
        // pixels on each side for the glow. The glow is painted first so that the dot covers its
        // middle.
        const QRectF dot(centre.x() - 3, centre.y() - 3, 6, 6);
        DSShadow::paint(painter, dot, 3, Color::withOpacity(Color::dsAccent, 0.70), 4, {});
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::dsAccent);
        painter.drawEllipse(dot);
    }

private:
    bool m_complete = false;
};

// The failed view's badge: a tinted circle with a warning triangle.
class FailureBadge : public QWidget
{
public:
    explicit FailureBadge(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(48, 48);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(rect());
        // The radius of 24 is half the 48-pixel side, which turns the rounded shape into a full
        // circle. Change both together.
        DSShape::fill(painter, circle, 24, Color::withOpacity(Color::dsCrit, 0.12));
        DSShape::strokeInside(painter, circle, 24, Color::withOpacity(Color::dsCrit, 0.40));
        DSSymbol::draw(painter, circle.center(), "exclamationmark.triangle", 18, Color::dsCrit);
    }
};

} // namespace

WizardStepScan::WizardStepScan(
    std::shared_ptr<WizardViewModel> viewModel, ProjectStore &store, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_store(store)
{
    // Both views sit in this one column, and a hidden widget takes no room in a layout, so the
    // visible one moves up to the top.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 28, 36, 10);
    layout->setSpacing(0);

    // Running and completed share one layout; the texts and colours differ.
    m_progressView = new QWidget;
    auto *progress = new QVBoxLayout(m_progressView);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    m_title = new WizardLabel(QString(), DSFont::inter(20, FontWeight::bold), Color::dsFg);
    m_percentage = new WizardLabel(QString(), DSFont::mono(20, FontWeight::bold), Color::dsAccent);
    titleRow->addWidget(m_title, 0, Qt::AlignBottom);
    titleRow->addStretch();
    titleRow->addWidget(m_percentage, 0, Qt::AlignBottom);
    progress->addLayout(titleRow);
    // The glow margin is taken off the gaps above and below the bar, so the room kept for the glow
    // does not widen them. With a margin of 3, for instance, the spacings would be 5 and 7 instead
    // of 8 and 10.
    progress->addSpacing(8 - static_cast<int>(ScanProgressBar::glowMargin));
    m_bar = new ScanProgressBar;
    progress->addWidget(m_bar);
    progress->addSpacing(10 - static_cast<int>(ScanProgressBar::glowMargin));
    // A widget of its own, so that followScanner can hide the marker and the text together.
    m_lineRow = new QWidget;
    auto *line = new QHBoxLayout(m_lineRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    m_lineMarker = new LineMarker;
    m_stepLine = new WizardLabel(QString(), DSFont::mono(12, FontWeight::regular), Color::dsFgDim);
    line->addWidget(m_lineMarker);
    line->addWidget(m_stepLine, 1);
    progress->addWidget(m_lineRow);
    progress->addSpacing(20);
    m_grid = new QWidget;
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setHorizontalSpacing(8);
    m_gridLayout->setVerticalSpacing(8);
    // Equal stretch shares the width evenly between the two columns followCounts fills.
    m_gridLayout->setColumnStretch(0, 1);
    m_gridLayout->setColumnStretch(1, 1);
    progress->addWidget(m_grid);
    layout->addWidget(m_progressView);

    m_errorView = new QWidget;
    auto *failed = new QVBoxLayout(m_errorView);
    failed->setContentsMargins(0, 12, 0, 12);
    failed->setSpacing(16);
    failed->addSpacing(8);
    failed->addWidget(new FailureBadge, 0, Qt::AlignHCenter);
    failed->addWidget(new WizardLabel(QStringLiteral("Scan failed"),
                          DSFont::inter(18, FontWeight::bold), Color::dsFg),
        0, Qt::AlignHCenter);
    m_errorText
        = new DSPlainText(QString(), DSFont::inter(13, FontWeight::regular), Color::dsFgDim, 360);
    m_errorText->setTextAlignment(Qt::AlignHCenter);
    failed->addWidget(m_errorText, 0, Qt::AlignHCenter);
    failed->addSpacing(4);
    m_retryButton = new WizardButton(
        QStringLiteral("Retry scan"), DSPrimaryButtonStyle(DSPrimaryButtonStyle::Size::sm));
    failed->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    layout->addWidget(m_errorView);
    // Takes up the spare height, keeping the visible view at the top.
    layout->addStretch();

    // Each press is a new attempt, with a new project; the model lands it even if the step is
    // gone by then.
    connect(m_retryButton, &QAbstractButton::clicked, this,
        [this] { m_viewModel->startScan(m_store); });

    WizardViewModel *model = m_viewModel.get();
    connect(model, &WizardViewModel::scanCompleteChanged, this, &WizardStepScan::followState);
    connect(model, &WizardViewModel::scanErrorChanged, this, &WizardStepScan::followState);
    // The graph has its own signal because followScanner hides the line under the bar while there
    // is none. A graph set after completion would otherwise stay unannounced.
    connect(
        model, &WizardViewModel::infrastructureGraphChanged, this, &WizardStepScan::followState);
    InfrastructureScanner *scanner = &model->scanner();
    connect(scanner, &InfrastructureScanner::progressChanged, this, &WizardStepScan::followScanner);
    connect(
        scanner, &InfrastructureScanner::currentStepChanged, this, &WizardStepScan::followScanner);
    // Kept apart from the progress signals, so the tiles are rebuilt when the counts change and
    // not at each step of the bar.
    connect(scanner, &InfrastructureScanner::discoveredCountsChanged, this,
        &WizardStepScan::followCounts);
    // Signals sent before this step existed are lost, so the present state is read once here.
    // followState does not touch the tiles, hence the second call.
    followState();
    followCounts();
}

// Qt sends a show event each time the step comes back on screen. m_appeared is never reset, so
// only the first one gets past the check; a newly built step relies on the model's state below to
// avoid a second scan.
void WizardStepScan::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    // Once per appearance; a completed or failed scan, or one still running, is left as it
    // is, so going back and forth never scans twice.
    if (WP::startsScanOnAppearance(m_viewModel->scanComplete(),
            static_cast<bool>(m_viewModel->scanError()), m_viewModel->scanner().isScanning()))
        m_viewModel->startScan(m_store);
}

// Asks the model through the same rule as followState. Checking the error view's visibility
// instead would give false while the step itself is hidden.
bool WizardStepScan::showsFailure() const
{
    return WP::scanView(m_viewModel->scanComplete(), static_cast<bool>(m_viewModel->scanError()))
        == WP::ScanView::failed;
}

void WizardStepScan::followState()
{
    const auto view
        = WP::scanView(m_viewModel->scanComplete(), static_cast<bool>(m_viewModel->scanError()));
    m_progressView->setVisible(view != WP::ScanView::failed);
    m_errorView->setVisible(view == WP::ScanView::failed);
    // On failure the progress widgets keep their last values out of sight. They are filled again
    // by followState once the error is gone.
    if (view == WP::ScanView::failed) {
        m_errorText->setText(toQString(::errorText(m_viewModel->scanError())));
        return;
    }
    followScanner();
}

void WizardStepScan::followScanner()
{
    const bool complete = m_viewModel->scanComplete();
    // The header holds the marker as a plain QWidget because its class is local to this file. The
    // cast holds as long as the constructor stores nothing but a LineMarker there.
    auto *marker = static_cast<LineMarker *>(m_lineMarker);
    marker->setComplete(complete);
    // Completion comes from the model, not from the scanner's progress, so the full bar and 100%
    // appear whatever progress last said. The return below keeps later scanner signals from
    // putting the running texts back.
    if (complete) {
        m_title->setText(QStringLiteral("Scan complete"));
        m_percentage->setText(QStringLiteral("100%"));
        m_percentage->setColor(Color::dsOk);
        m_bar->setFill(1.0, Color::dsOk, 0.50);
        const auto &graph = m_viewModel->infrastructureGraph();
        // Without a graph there is nothing to count, so the row is hidden and the optional is not
        // dereferenced.
        m_lineRow->setVisible(graph.has_value());
        if (graph)
            m_stepLine->setText(toQString(WP::resourcesDiscovered(*graph)));
        return;
    }
    const InfrastructureScanner &scanner = m_viewModel->scanner();
    m_title->setText(QStringLiteral("Scanning infrastructure"));
    m_percentage->setText(toQString(WP::percentage(scanner.progress())));
    m_percentage->setColor(Color::dsAccent);
    m_bar->setFill(scanner.progress(), Color::dsAccent, 0.60);
    // A completed scan without a graph may have hidden the row, so a new run has to show it again.
    m_lineRow->setVisible(true);
    m_stepLine->setText(toQString(scanner.currentStep()));
}

void WizardStepScan::followCounts()
{
    // takeAt(0) removes the first item and moves the rest down until it returns null on an empty
    // layout. It hands over the item, and deleting an item does not delete its widget, so both are
    // deleted here.
    while (QLayoutItem *item = m_gridLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int index = 0;
    for (const auto &tile : WP::serviceTiles(m_viewModel->scanner().discoveredCounts())) {
        // Fills the grid row by row, two to a row: tiles 0 to 4 land at (0,0), (0,1), (1,0), (1,1)
        // and (2,0).
        m_gridLayout->addWidget(
            new ServiceTile(toQString(tile.label), tile.count, tile.color), index / 2, index % 2);
        ++index;
    }
}

// Read from the layout, so there is no second list to keep in step. The pointers are good only
// until followCounts next runs, since it deletes the tiles.
QList<ServiceTile *> WizardStepScan::tiles() const
{
    QList<ServiceTile *> result;
    for (int i = 0; i < m_gridLayout->count(); ++i) {
        if (auto *tile = qobject_cast<ServiceTile *>(m_gridLayout->itemAt(i)->widget()))
            result.push_back(tile);
    }
    return result;
}

QList<QWidget *> WizardStepScan::tabOrder() const
{
    // Listed even while the progress view is showing; Qt passes over hidden widgets when tabbing.
    return {m_retryButton};
}

QWidget *WizardStepScan::firstField() const
{
    // Null unless the scan has failed, as the progress view has nothing to type into or press.
    // Callers must allow for that.
    return showsFailure() ? m_retryButton : nullptr;
}
