/*
 * Builds the workspace of one project as three splitter columns (sidebar, map under an error
 * banner, inspector) and keeps them in step. A choice made in the sidebar or on the map comes in
 * as a signal and goes through a setter here, which stores it, passes it on to the child views and
 * then signals outward. The model's signals drive three update methods that read its loading flag,
 * graph and error and rewrite the status item, the banner and the inspector. Those methods also
 * run once at the end of construction, since the widgets have no valid state before that. The
 * toolbar items are created here but may live under another parent, so the destructor deletes them
 * itself.
 */
#include "Views/MainView.h"

#include "App/ShellContext.h"
#include "DesignSystem/Color.h"
#include "DesignSystem/DSAlertModifier.h"
#include "DesignSystem/DSPaintedPanel.h"
#include "DesignSystem/DSShape.h"
#include "DesignSystem/DSSymbol.h"
#include "ViewModels/InfrastructureViewModel.h"
#include "Views/Map/InfrastructureMapView.h"
#include "Views/Map/MapAssessmentControls.h"
#include "Views/Map/ResourceDetailView.h"
#include "Views/Sidebar/SidebarView.h"
#include "Views/SystemTextStyle.h"
#include "Views/WorkspaceModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// A small indeterminate spinner: an arc that turns while it is shown.
class BusySpinner : public QWidget
{
public:
    // The animation counts from 0 to 360 degrees in 900 ms, and each step only asks for a repaint;
    // paintEvent reads the current angle from the animation, so the angle is kept nowhere else.
    explicit BusySpinner(QWidget *parent)
        : QWidget(parent)
        , m_turn(new QVariantAnimation(this))
    {
        setFixedSize(14, 14);
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(360.0);
        m_turn->setDuration(900);
        // A loop count of -1 repeats until stop() is called, which hideEvent does.
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    // Starting and stopping with visibility means that a hidden spinner causes no timer steps or
    // repaints.
    void showEvent(QShowEvent *) override { m_turn->start(); }
    void hideEvent(QHideEvent *) override { m_turn->stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(SystemTextStyle::secondary(this), 1.6, Qt::SolidLine, Qt::RoundCap));
        // Qt measures arcs in sixteenths of a degree, counterclockwise, so the minus sign makes
        // the arc turn clockwise: at 90 degrees the start is -1440. The span of 270 * 16 leaves a
        // quarter of the circle open, which makes the turning visible.
        const int start = static_cast<int>(-m_turn->currentValue().toReal() * 16);
        // The inset of 1.5 leaves room for half the pen's width (0.8), so the stroke is not cut
        // off at the widget's edge.
        painter.drawArc(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), start, 270 * 16);
    }

private:
    QVariantAnimation *m_turn;
};

// The status text: "Scanning…" as it stands, "<n> resources" on a grey capsule.
class StatusText : public QLabel
{
public:
    explicit StatusText(QWidget *parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
    }

    // The margins enlarge the label's size hint, so the layout gives the capsule its room around
    // the text; without a capsule they go back to zero and the text stands alone.
    void setCapsule(bool capsule)
    {
        m_capsule = capsule;
        setContentsMargins(capsule ? QMargins(12, 5, 12, 5) : QMargins());
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The capsule goes first so that the text lands on top of it. The block also ends this
        // painter before QLabel opens its own, as two painters may not be active on one widget.
        if (m_capsule) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF shape = rect();
            painter.setPen(Qt::NoPen);
            QColor fill = SystemTextStyle::gray;
            fill.setAlphaF(0.15F);
            painter.setBrush(fill);
            // A radius of half the height turns both ends into half circles at any font size.
            painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        }
        QLabel::paintEvent(event);
    }

private:
    bool m_capsule = false;
};

// The panel's content while no resource of the graph is selected.
QWidget *makeInspectorPlaceholder(QWidget *parent)
{
    // The stretches above and below the content share the spare height equally, which keeps the
    // group centred vertically however tall the panel is. The caller puts the widget into a
    // layout.
    auto *placeholder = new QWidget(parent);
    auto *layout = new QVBoxLayout(placeholder);
    layout->addStretch(1);
    auto *symbol = new QLabel(placeholder);
    symbol->setPixmap(DSSymbol::pixmap("cursorarrow.click.2", 36,
        SystemTextStyle::secondary(placeholder), placeholder->devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("No resource selected"), placeholder);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    auto *description
        = new QLabel(QStringLiteral("Click a node on the map to see its properties."), placeholder);
    description->setWordWrap(true);
    QPalette dim = description->palette();
    dim.setColor(QPalette::WindowText, SystemTextStyle::secondary(description));
    description->setPalette(dim);
    for (QLabel *label : {title, description}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
    }
    layout->addWidget(symbol);
    layout->addSpacing(8);
    layout->addWidget(title);
    layout->addWidget(description);
    layout->addStretch(1);
    return placeholder;
}

} // namespace

// The initialisers run in the header's member order: the model is made from the stored m_project
// because the parameter has been moved from by then, and the sidebar needs both the model and the
// splitter. The lambdas below keep a reference to `context`, so it must outlive this view.
MainView::MainView(std::shared_ptr<Project> project, ShellContext &context, QWidget *parent)
    : QWidget(parent)
    , m_project(std::move(project))
    , m_viewModel(InfrastructureViewModel::make(m_project, context.viewModelServices))
    , m_splitter(new QSplitter(Qt::Horizontal, this))
    , m_sidebar(new SidebarView(m_viewModel, *context.updates, m_splitter))
{
    // The detail column: the rescan error above the map.
    auto *detail = new QWidget(m_splitter);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    // The error of the last rescan, over the top of the map.
    m_errorBanner = new DSPaintedPanel(
        [](QPainter &painter, const QRectF &rect) {
            // The painted card is smaller than the widget by 12 at the left, top and right, and
            // touches its bottom edge. The layout margins below repeat these numbers, so change
            // both together.
            const QRectF shape = rect.adjusted(12, 12, -12, 0);
            DSShape::fill(painter, shape, 10, Color::dsElev2);
            DSShape::fill(painter, shape, 10, Color::withOpacity(Color::dsCrit, 0.10));
            DSShape::strokeInside(painter, shape, 10, Color::withOpacity(Color::dsCrit, 0.35));
        },
        detail);
    auto *errorLayout = new QHBoxLayout(m_errorBanner);
    // Each sum is the gap outside the card plus the padding inside it: 12 + 14 = 26 at the sides
    // and 12 + 10 = 22 at the top. The bottom has no outer gap, so only the padding of 10 remains.
    errorLayout->setContentsMargins(12 + 14, 12 + 10, 12 + 14, 10);
    errorLayout->setSpacing(10);
    auto *errorSymbol = new QLabel(m_errorBanner);
    errorSymbol->setPixmap(
        DSSymbol::pixmap("exclamationmark.triangle.fill", 14, Color::dsCrit, devicePixelRatioF()));
    errorSymbol->setAlignment(Qt::AlignTop);
    auto *errorTexts = new QVBoxLayout;
    errorTexts->setSpacing(2);
    auto *errorTitle = new QLabel(QStringLiteral("Rescan failed"), m_errorBanner);
    QFont titleFont = errorTitle->font();
    titleFont.setBold(true);
    errorTitle->setFont(titleFont);
    m_errorText = new QLabel(m_errorBanner);
    m_errorText->setWordWrap(true);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Plain text shows an error message literally, even if it contains something that looks like
    // markup.
    for (QLabel *label : {errorTitle, m_errorText})
        label->setTextFormat(Qt::PlainText);
    errorTexts->addWidget(errorTitle);
    errorTexts->addWidget(m_errorText);
    errorLayout->addWidget(errorSymbol);
    errorLayout->addLayout(errorTexts, 1);
    m_map = new InfrastructureMapView(m_viewModel, detail);
    detailLayout->addWidget(m_errorBanner);
    // The map takes all the height the banner leaves. A hidden banner takes no room in the layout,
    // so the map moves down when an error appears and back when it goes.
    detailLayout->addWidget(m_map, 1);

    // The inspector: closing it clears the selection.
    m_inspector = new QWidget(m_splitter);
    m_inspector->setMinimumWidth(280);
    auto *inspectorLayout = new QVBoxLayout(m_inspector);
    inspectorLayout->setContentsMargins(0, 0, 0, 0);
    auto *close = new QToolButton(m_inspector);
    close->setAutoRaise(true);
    close->setIcon(QIcon(DSSymbol::pixmap(
        "xmark.circle.fill", 14, SystemTextStyle::secondary(m_inspector), devicePixelRatioF())));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    // Clearing the selection, rather than hiding the panel, lets the map and the listeners follow;
    // updateInspector() then hides the panel.
    connect(close, &QToolButton::clicked, this, [this] { setSelectedResourceID(std::nullopt); });
    auto *inspectorHeader = new QHBoxLayout;
    inspectorHeader->setContentsMargins(8, 6, 8, 0);
    inspectorHeader->addStretch(1);
    inspectorHeader->addWidget(close);
    inspectorLayout->addLayout(inspectorHeader);

    // This order sets the indexes used below: 0 is the sidebar, 1 the detail column and 2 the
    // inspector.
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(detail);
    m_splitter->addWidget(m_inspector);
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);
    m_splitter->setCollapsible(2, false);
    // Only the detail column has a stretch factor, so extra window width goes to the map and not
    // to the side panels.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    // The toolbar's items.
    m_rescanButton = new QToolButton(this);
    m_rescanButton->setText(QStringLiteral("Rescan"));
    m_rescanButton->setIcon(QIcon(DSSymbol::pixmap(
        "arrow.clockwise", 13, palette().color(QPalette::ButtonText), devicePixelRatioF())));
    m_rescanButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_rescanButton->setAutoRaise(true);
    connect(m_rescanButton, &QToolButton::clicked, this, &MainView::rescan);

    // The spinner and the text share one parent so that the toolbar can take them as a single
    // item.
    m_statusItem = new QWidget(this);
    auto *statusLayout = new QHBoxLayout(m_statusItem);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(8);
    m_spinner = new BusySpinner(m_statusItem);
    m_statusText = new StatusText(m_statusItem);
    m_statusText->setFont(SystemTextStyle::caption(this));
    QPalette statusPalette = m_statusText->palette();
    statusPalette.setColor(QPalette::WindowText, SystemTextStyle::secondary(this));
    m_statusText->setPalette(statusPalette);
    statusLayout->addWidget(m_spinner);
    statusLayout->addWidget(m_statusText);

    // The map has already stored the clicked id when this arrives. The setter hands the same id
    // back to it, where the equality test ends the round trip.
    connect(m_map, &InfrastructureMapView::selectedResourceIDWritten, this,
        [this](const std::optional<std::string> &id) { setSelectedResourceID(id); });
    connect(m_sidebar, &SidebarView::selectedServiceTypeChanged, this,
        [this](std::optional<AWSServiceType> kind) { setSelectedServiceType(kind); });
    // The callback is looked up at each request, so one assigned after construction still counts,
    // and an unset one makes the request do nothing.
    connect(m_sidebar, &SidebarView::settingsRequested, this, [&context] {
        if (context.openSettings)
            context.openSettings();
    });
    // The AI error card's "Open Settings", for a rejected key.
    m_map->assessmentPresenter().errorCard()->setOpenSettings([&context] {
        if (context.openSettings)
            context.openSettings();
    });
    connect(m_sidebar, &SidebarView::softwareUpdateRequested, this, [&context] {
        if (context.openSoftwareUpdate)
            context.openSoftwareUpdate();
    });
    connect(m_viewModel.get(), &InfrastructureViewModel::isLoadingChanged, this,
        &MainView::updateStatus);
    // A new graph can change or remove the selected resource, so the inspector is rebuilt along
    // with the status.
    connect(m_viewModel.get(), &InfrastructureViewModel::graphChanged, this, [this] {
        updateStatus();
        updateInspector();
    });
    connect(m_viewModel.get(), &InfrastructureViewModel::errorChanged, this,
        &MainView::updateRescanError);

    // The signals report only later changes, so the state the model already has is applied here.
    // This also creates the inspector's first content.
    updateStatus();
    updateRescanError();
    updateInspector();
}

MainView::~MainView()
{
    // The window's toolbar holds the two items while the workspace is shown; they go with the
    // workspace (the window's content ends its workspace before its toolbar).
    delete m_rescanButton;
    // The spinner and the status text are children of this item and go with it. Deleting a widget
    // also takes it out of its current parent, so neither item is deleted twice, whoever holds it.
    delete m_statusItem;
}

void MainView::setSelectedServiceType(std::optional<AWSServiceType> serviceType)
{
    // The equality test stops the loop when a child view reports back the value it was just given.
    // Storing the value before telling the children is what makes that test work.
    if (serviceType == m_selectedServiceType)
        return;
    m_selectedServiceType = serviceType;
    m_sidebar->setSelectedServiceType(serviceType);
    m_map->setHighlightedServiceType(serviceType);
    Q_EMIT selectedServiceTypeChanged();
}

void MainView::setSelectedResourceID(std::optional<std::string> resourceID)
{
    if (resourceID == m_selectedResourceID)
        return;
    m_selectedResourceID = std::move(resourceID);
    m_map->setSelectedResourceID(m_selectedResourceID);
    // The inspector is rebuilt before the signal, so listeners already find the panel and its
    // content matching the new id.
    updateInspector();
    Q_EMIT selectedResourceIDChanged();
}

QString MainView::rescanErrorText() const
{
    // isHidden() tells whether the banner itself was hidden. isVisible() would also be false while
    // the whole workspace is off screen, and the error would then seem to be gone.
    return m_errorBanner->isHidden() ? QString() : m_errorText->text();
}

void MainView::rescan()
{
    // The model publishes the outcome; the rescan holds the model until it ends.
    m_viewModel->rescan();
}

void MainView::updateStatus()
{
    const auto status
        = WorkspaceModel::status(m_viewModel->isLoading(), m_viewModel->graph().get());
    // With the button disabled while the model loads, it cannot start a second scan during the
    // first.
    m_rescanButton->setEnabled(!m_viewModel->isLoading());
    m_spinner->setVisible(status.kind == WorkspaceModel::Status::Kind::scanning);
    m_statusText->setText(status.text);
    m_statusText->setVisible(status.kind != WorkspaceModel::Status::Kind::none);
    // The header declares the member as QLabel because StatusText is local to this file. The cast
    // holds as long as the constructor creates a StatusText.
    static_cast<StatusText *>(m_statusText)
        ->setCapsule(status.kind == WorkspaceModel::Status::Kind::count);
}

void MainView::updateRescanError()
{
    const auto text = WorkspaceModel::rescanErrorText(m_viewModel->error());
    // Without an error the text is emptied as well as hidden, so no old message stays in the
    // label.
    m_errorText->setText(text.value_or(QString()));
    m_errorBanner->setVisible(text.has_value());
}

void MainView::updateInspector()
{
    m_inspector->setVisible(m_selectedResourceID.has_value());
    // The content is replaced, never updated, and deleted at once, so do not call this from a
    // handler inside that content. The close button sits in the header outside it and survives its
    // own click. On the first call the pointer is null, which delete accepts.
    delete m_inspectorContent;
    const auto &graph = m_viewModel->graph();
    // The panel's visibility depends on the id alone. If no resource is found for a set id, the
    // panel stays open with the placeholder, and the id is kept for the next graph.
    if (const AWSResource *resource
        = WorkspaceModel::inspectedResource(m_selectedResourceID, graph.get())) {
        m_inspectorContent = new ResourceDetailView(*resource, graph, m_inspector);
        m_inspector->setMinimumWidth(280);
    } else {
        m_inspectorContent = makeInspectorPlaceholder(m_inspector);
    }
    m_inspector->layout()->addWidget(m_inspectorContent);
}
