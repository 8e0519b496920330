/*
 * Shows one of three stacked pages, chosen by the model's content: no graph, no resources, or the
 * canvas with its floating panels. The view owns the model and hands references to it to the
 * canvas and controls, so the model is created first. Zoom buttons change the model at once, while
 * the canvas animates from what it showed before. Wheel events arrive through a monitor that runs
 * only while the view is shown, and the same show and hide events tell the model when to lay out
 * and when to drop a gesture.
 */
#include "Views/Map/InfrastructureMapView.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSShape.h"
#include "DesignSystem/DSSymbol.h"
#include "Views/Export/MapExportMenu.h"
#include "Views/Map/MapAssessmentControls.h"
#include "Views/Map/MapAssessmentModel.h"
#include "Views/Map/MapCanvas.h"
#include "Views/Map/MapPanels.h"
#include "Views/Map/PlainLabel.h"
#include "Views/Map/WheelEventAdapter.h"

#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Centring and word wrap let the placeholder texts break into several lines in a narrow view
// instead of forcing it wider.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    QLabel *label = plainLabel(text, font, color, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The 56-point tile with the cloud symbol of the placeholder for a project without a graph.
class CloudTile : public QWidget
{
public:
    explicit CloudTile(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(56, 56);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF tile(rect());
        DSShape::fill(painter, tile, 16, Color::withOpacity(Color::dsAccent, 0.1));
        DSShape::strokeInside(painter, tile, 16, Color::withOpacity(Color::dsAccent, 0.3));
        DSSymbol::draw(painter, tile.center(), "cloud", 28, Color::dsAccent);
    }
};

QWidget *makeEmptyState(QWidget *parent)
{
    auto *page = new QWidget(parent);
    // A child widget does not paint its own background by default; without this the Window colour
    // set below would have no effect.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Color::dsBg);
    page->setPalette(palette);
    auto *stack = new QVBoxLayout(page);
    stack->setSpacing(16);
    // This stretch and the one at the end share the spare height, which keeps the tile and texts
    // in the middle.
    stack->addStretch(1);
    stack->addWidget(new CloudTile(page), 0, Qt::AlignHCenter);
    stack->addWidget(textLabel(QStringLiteral("No infrastructure data"),
        DSFont::inter(16, FontWeight::semibold), Color::dsFg, page));
    stack->addWidget(textLabel(QStringLiteral("Scan this project to populate the map."),
        DSFont::inter(13, FontWeight::regular), Color::dsFgDim, page));
    stack->addStretch(1);
    return page;
}

// The platform's placeholder for missing content: a large dimmed symbol, a bold title and a
// dimmed description, in the platform's fonts and colours.
QWidget *makeUnavailable(
    QWidget *parent, std::string_view symbol, const QString &title, const QString &description)
{
    auto *page = new QWidget(parent);
    auto *stack = new QVBoxLayout(page);
    stack->setSpacing(8);
    QColor secondary = page->palette().color(QPalette::WindowText);
    // The dimmed colour is the theme's text colour at 55 percent opacity, so it suits light and
    // dark palettes alike. It is worked out once, when the page is built.
    secondary.setAlphaF(0.55F);

    auto *icon = new QLabel(page);
    icon->setPixmap(DSSymbol::pixmap(symbol, 40, secondary, page->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    QFont titleFont;
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    stack->addStretch(1);
    stack->addWidget(icon);
    stack->addSpacing(4);
    stack->addWidget(
        textLabel(title, titleFont, page->palette().color(QPalette::WindowText), page));
    stack->addWidget(textLabel(description, QFont(), secondary, page));
    stack->addStretch(1);
    stack->setContentsMargins(24, 24, 24, 24);
    return page;
}

// The canvas with the three panels over it: zoom controls bottom right, legend top right,
// bottom bar centred at the bottom edge.
class MapHost : public QWidget
{
public:
    explicit MapHost(QWidget *parent)
        : QWidget(parent)
    { }

    // The parts must be children of this host, since place() positions them in its coordinates.
    // Nothing is moved here; the next resize or layout request does that.
    void setParts(QWidget *canvas, QWidget *zoom, QWidget *legend, QWidget *bar)
    {
        m_canvas = canvas;
        m_zoom = zoom;
        m_legend = legend;
        m_bar = bar;
    }

    bool event(QEvent *event) override
    {
        // The bar's size follows the controls handed to it.
        if (event->type() == QEvent::LayoutRequest)
            place();
        return QWidget::event(event);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

    void childEvent(QChildEvent *event) override
    {
        QWidget::childEvent(event);
        // Polishing applies the style and font to a child, which can change its size, so the
        // corner positions are worked out again.
        if (event->type() == QEvent::ChildPolished)
            place();
    }

private:
    void place()
    {
        // Resize and child events can arrive before setParts(). The four pointers are set
        // together, so testing one is enough.
        if (m_canvas == nullptr)
            return;
        m_canvas->setGeometry(rect());
        const QSize zoom = m_zoom->size();
        // The panels are aligned by their own sizes: in a host of 800 by 600, a zoom panel of 40
        // by 120 goes to (760, 480).
        m_zoom->move(width() - zoom.width(), height() - zoom.height());
        m_legend->move(width() - m_legend->width(), 0);
        // The bar must take its new size before it is centred: at 300 by 50 in the same host it
        // lands at (250, 550), and an old width would leave it off centre.
        m_bar->adjustSize();
        m_bar->move((width() - m_bar->width()) / 2, height() - m_bar->height());
    }

    QWidget *m_canvas = nullptr;
    QWidget *m_zoom = nullptr;
    QWidget *m_legend = nullptr;
    QWidget *m_bar = nullptr;
};

} // namespace

InfrastructureMapView::InfrastructureMapView(
    std::shared_ptr<InfrastructureViewModel> viewModel, QWidget *parent)
    : QWidget(parent)
    , m_model(std::make_unique<InfrastructureMapModel>(std::move(viewModel)))
{
    // The stack shows one page at a time and gives it the whole area of the view.
    m_stack = new QStackedLayout(this);
    m_emptyState = makeEmptyState(this);
    m_noResources = makeUnavailable(this, "magnifyingglass", QStringLiteral("No Resources Found"),
        QStringLiteral("The scan completed but no resources were found in this region."));

    auto *host = new MapHost(this);
    m_mapHost = host;
    // The canvas is created before the panels because later siblings are stacked above earlier
    // ones; in another order it would cover them.
    m_canvas = new MapCanvas(*m_model, host);
    m_zoomControls = new MapZoomControls(host);
    m_legend = new MapLegend(host);
    m_bottomBar = new MapBottomBar(host);
    host->setParts(m_canvas, m_zoomControls, m_legend, m_bottomBar);
    m_assessment = new MapAssessmentModel(*m_model);
    m_bottomBar->setAIControl(new MapAIButton(*m_assessment));
    m_assessmentPresenter = new MapAssessmentPresenter(*this, *m_model, *m_assessment);
    m_bottomBar->setExportControl(new MapExportMenu(*m_model));

    m_stack->addWidget(m_emptyState);
    m_stack->addWidget(m_noResources);
    m_stack->addWidget(m_mapHost);
    // The connection below reports only later changes, so the first page is chosen here.
    showContent();

    connect(m_model.get(), &InfrastructureMapModel::contentChanged, this,
        &InfrastructureMapView::showContent);
    // The click's signal is passed on unchanged, also when it selects the same resource again, and
    // the workspace decides whether anything changed.
    connect(m_model.get(), &InfrastructureMapModel::selectedResourceIDWritten, this,
        &InfrastructureMapView::selectedResourceIDWritten);
    connect(m_zoomControls, &MapZoomControls::zoomInRequested, this,
        [this] { zoomAnimated(&InfrastructureMapModel::zoomIn, 0.2); });
    connect(m_zoomControls, &MapZoomControls::zoomOutRequested, this,
        [this] { zoomAnimated(&InfrastructureMapModel::zoomOut, 0.2); });
    connect(m_zoomControls, &MapZoomControls::fitRequested, this,
        [this] { zoomAnimated(&InfrastructureMapModel::fitToView, 0.3); });
}

InfrastructureMapView::~InfrastructureMapView()
{
    // The monitor's callback holds `this`, and a view can be destroyed without a hide event
    // reaching hideEvent() first, so it is stopped here too.
    m_scrollMonitor.stop();
}

void InfrastructureMapView::setHighlightedServiceType(std::optional<AWSServiceType> kind)
{
    m_model->setHighlightedServiceType(kind);
}

void InfrastructureMapView::setSelectedResourceID(std::optional<std::string> id)
{
    // Setting the id from outside only redraws the map. It does not emit
    // selectedResourceIDWritten, which is kept for clicks.
    m_model->setSelectedResourceID(std::move(id));
}

const std::optional<std::string> &InfrastructureMapView::selectedResourceID() const
{
    return m_model->selectedResourceID();
}

QWidget *InfrastructureMapView::currentContent() const
{
    return m_stack->currentWidget();
}

void InfrastructureMapView::showContent()
{
    // The switch has no default, so the compiler can warn when a new kind of content has no page.
    switch (m_model->content()) {
    case InfrastructureMapModel::Content::noGraph:
        m_stack->setCurrentWidget(m_emptyState);
        break;
    case InfrastructureMapModel::Content::noResources:
        m_stack->setCurrentWidget(m_noResources);
        break;
    case InfrastructureMapModel::Content::map:
        m_stack->setCurrentWidget(m_mapHost);
        break;
    }
}

void InfrastructureMapView::zoomAnimated(void (InfrastructureMapModel::*zoom)(), double seconds)
{
    // The order matters: the transform on screen is read first, then the model jumps to its final
    // state, and the canvas eases from the old picture to the new one. Read afterwards, both ends
    // would be the same and nothing would move. Input that arrives during the animation already
    // works with the final viewport.
    const MapFrameCache::Transform from = m_canvas->presentedTransform();
    (m_model.get()->*zoom)();
    m_canvas->animateFrom(from, seconds);
}

bool InfrastructureMapView::handleScroll(QObject *receiver, const QWheelEvent &event)
{
    // An event that cannot be converted is reported as not handled, and the viewport stays as it
    // was.
    const std::optional<ScrollWheelEvent> converted = scrollWheelEvent(receiver, event);
    if (!converted)
        return false;
    // What the viewport compares the event with: the canvas's window and its frame there.
    MapViewport &viewport = m_model->viewport();
    QWidget *ownWindow = window();
    // The window and frame are taken anew for each event, because the canvas may have been moved,
    // resized or put into another window since the last one. The frame is in window coordinates,
    // so it can be compared with a position in the window.
    viewport.window = ownWindow;
    viewport.canvasFrame
        = QRectF(QPointF(m_canvas->mapTo(ownWindow, QPoint(0, 0))), QSizeF(m_canvas->size()));
    return viewport.handleScroll(*converted);
}

void InfrastructureMapView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, not from a show() call. Going on here would
    // lay out and refit the map, and the user would lose the current pan and zoom.
    if (event->spontaneous())
        return; // the window came back from being minimised: the screen never left
    m_scrollMonitor.start([this](QObject *receiver, const QWheelEvent &wheel) {
        return handleScroll(receiver, wheel);
    });
    m_model->appeared();
    // The page is chosen directly as well, so it is right whatever happened to the graph while the
    // view was hidden, even if the model sends no contentChanged.
    showContent();
}

void InfrastructureMapView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Matches the test in showEvent(): minimising the window neither stops the monitor nor tells
    // the model that the screen left, so start and stop stay paired.
    if (event->spontaneous())
        return;
    m_scrollMonitor.stop();
    m_model->disappeared();
}
