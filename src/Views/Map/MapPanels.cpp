/*
 * Builds and paints the panels that float over the map. Each panel widget is larger than the shape
 * it shows: the layout's margins keep the children inside the rectangle that paintEvent() draws,
 * so margins and painted shape must change together. The zoom controls and the legend are filled
 * once and then fixed at their size, while the bottom bar grows and shrinks as controls are placed
 * in it. The zoom buttons change no view themselves; their clicks leave as signals.
 */
#include "Views/Map/MapPanels.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSShadow.h"
#include "DesignSystem/DSShape.h"
#include "DesignSystem/DSSymbol.h"
#include "Views/Map/PlainLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Panels sit this far from the canvas's corner.
constexpr int panelDistance = 12;
constexpr qreal panelRadius = 10;

// The panel's look: a translucent dark fill and a 1-point border inside its edge. (The
// platform's blurring material behind it has no counterpart here; the fill is 85 % opaque.)
void paintPanel(QPainter &painter, const QRectF &shape, qreal radius, const QColor &border)
{
    painter.setRenderHint(QPainter::Antialiasing);
    DSShape::fill(painter, shape, radius, Color::withOpacity(Color::dsElev2, 0.85));
    DSShape::strokeInside(painter, shape, radius, border);
}

// The widget's rectangle without its transparent margin. The layouts add their padding to the same
// distance: the zoom buttons start 12 + 4 = 16 points from the widget's edge, which is 4 inside
// the painted border.
QRectF panelShape(const QWidget &panel, int bottomDistance = panelDistance)
{
    return QRectF(panel.rect())
        .adjusted(panelDistance, panelDistance, -panelDistance, -bottomDistance);
}

// A symbol on a 26 × 26 click target without button chrome.
class ZoomButton : public QAbstractButton
{
public:
    ZoomButton(std::string_view symbol, const QString &name, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
    {
        setFixedSize(26, 26);
        setCursor(Qt::ArrowCursor);
        // A click leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
        // The button paints a bare symbol and has no text, so assistive tools and the tooltip need
        // the name from here.
        setAccessibleName(name);
        setToolTip(name);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        DSSymbol::draw(painter, QRectF(rect()).center(), m_symbol, 11, Color::dsFgDim);
    }

private:
    // A view, not a copy: the text must outlive the button. The string literals passed by
    // MapZoomControls do.
    std::string_view m_symbol;
};

QWidget *separator(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedSize(20, 1);
    // Without this a plain child widget leaves its background unpainted and the palette colour set
    // below would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Color::dsLine);
    line->setPalette(palette);
    return line;
}

} // namespace

MapZoomControls::MapZoomControls(QWidget *parent)
    : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(
        panelDistance + 4, panelDistance + 4, panelDistance + 4, panelDistance + 4);
    stack->setSpacing(2);
    const auto add = [&](std::string_view symbol, const QString &name, auto signal) {
        auto *button = new ZoomButton(symbol, name, this);
        // Joins signal to signal: the click is passed straight on as the panel's own request, and
        // its checked argument is dropped.
        connect(button, &QAbstractButton::clicked, this, signal);
        stack->addWidget(button, 0, Qt::AlignHCenter);
    };
    add("plus", QStringLiteral("Zoom In"), &MapZoomControls::zoomInRequested);
    stack->addWidget(separator(this), 0, Qt::AlignHCenter);
    add("minus", QStringLiteral("Zoom Out"), &MapZoomControls::zoomOutRequested);
    stack->addWidget(separator(this), 0, Qt::AlignHCenter);
    add("arrow.counterclockwise", QStringLiteral("Fit to View"), &MapZoomControls::fitRequested);
    // Comes after the last child is added, because the layout works out the hint from what it
    // holds by then.
    setFixedSize(sizeHint());
}

void MapZoomControls::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPanel(painter, panelShape(*this), panelRadius, Color::dsLine2);
}

MapLegend::MapLegend(QWidget *parent)
    : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(
        panelDistance + 10, panelDistance + 10, panelDistance + 10, panelDistance + 10);
    stack->setSpacing(3);

    QFont titleFont = DSFont::mono(10, FontWeight::medium);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    QLabel *title = plainLabel(QStringLiteral("LEGEND"), titleFont, Color::dsFgFaint, this);
    title->setContentsMargins(0, 0, 0, 2);
    stack->addWidget(title);

    // These are design tokens, while the map draws from MapPalette's own table. A colour changed
    // in one place must be changed in the other too, or the legend stops matching the map.
    const std::pair<QColor, QString> entries[] = {
        {Color::dsPublicSub, QStringLiteral("Public subnet")},
        {Color::dsPrivateSub, QStringLiteral("Private subnet")},
        {Color::dsDevops, QStringLiteral("Route")},
        {Color::dsAccent, QStringLiteral("Load balancing")},
    };
    for (const auto &[color, text] : entries) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        auto *swatch = new QLabel(this);
        // Sized in device pixels and then marked with the ratio, so the swatch stays sharp: at
        // ratio 2 it has 18 × 18 pixels and still covers 9 × 9 points.
        QPixmap pixmap(QSize(9, 9) * devicePixelRatioF());
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        // A new pixmap's pixels are undefined; the rounded corners would show them.
        pixmap.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the label takes the pixmap.
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            DSShape::fill(painter, QRectF(0, 0, 9, 9), 2, color);
        }
        swatch->setPixmap(pixmap);
        swatch->setFixedSize(9, 9);
        row->addWidget(swatch, 0, Qt::AlignVCenter);
        row->addWidget(
            plainLabel(text, DSFont::inter(11, FontWeight::regular), Color::dsFgDim, this), 0,
            Qt::AlignVCenter);
        row->addStretch(1);
        stack->addLayout(row);
    }
    setFixedSize(sizeHint());
}

void MapLegend::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPanel(painter, panelShape(*this), panelRadius, Color::dsLine);
}

namespace {

// Below the bar, room for its shadow (blur 20, 8 down) and its 20-point lift off the edge.
constexpr int barLift = 20;
constexpr int barSideRoom = 30;

} // namespace

MapBottomBar::MapBottomBar(QWidget *parent)
    : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    // The capsule painted in paintEvent() is inset by 30 at the sides and 20 above and below; the
    // extra 6 is the padding between its edge and the controls.
    m_row->setContentsMargins(barSideRoom + 6, 20 + 6, barSideRoom + 6, barLift + 6);
    m_row->setSpacing(8);
    // The layout holds the bar at its size hint, so the bar follows its controls and cannot be
    // stretched from outside.
    m_row->setSizeConstraint(QLayout::SetFixedSize);
    hide();
}

// Puts a control into its slot and takes ownership of it; null empties the slot. The slot is a
// reference to m_export or m_ai, so the visibility test at the end already sees the new value.
void MapBottomBar::place(QWidget *&slot, QWidget *control, int index)
{
    // Deleting a widget also takes it out of the row, so the index below counts just the control
    // that remains.
    delete slot;
    slot = control;
    if (control != nullptr) {
        control->setParent(this);
        m_row->insertWidget(index, control, 0, Qt::AlignVCenter);
        // setParent() hides a widget, so it has to be shown again.
        control->show();
    }
    setVisible(m_export != nullptr || m_ai != nullptr);
    adjustSize();
}

void MapBottomBar::setExportControl(QWidget *control)
{
    place(m_export, control, 0);
}

void MapBottomBar::setAIControl(QWidget *control)
{
    // Index 1 exists only when the Export control is in the row. If the AI button comes first it
    // goes to 0, and a later Export control inserted at 0 pushes it to 1.
    place(m_ai, control, m_export != nullptr ? 1 : 0);
}

void MapBottomBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(barSideRoom, 20, -barSideRoom, -barLift);
    const qreal radius = capsule.height() / 2;
    // Painted back to front: shadow, fill, then the border on top.
    DSShadow::paint(
        painter, capsule, radius, Color::withOpacity(Qt::black, 0.35), 20, QPointF(0, 8));
    DSShape::fill(painter, capsule, radius, Color::withOpacity(Color::dsElev2, 0.85));
    DSShape::strokeInside(painter, capsule, radius, Color::dsLine2);
}
