/*
 * Lays out the sidebar as a scrolling list of sections above a footer with the update and settings
 * buttons. A change of the service groups or of the highlight runs rebuildList, which asks
 * SidebarModel for the sections and fits the widgets to them; a change of the update state runs
 * updateFooter. Clicks on rows and on "Show all" go through choose, which stores the highlight,
 * rebuilds and then emits the signal. A highlight set from outside takes the same path without the
 * signal. Rows live on between rebuilds in m_rows, keyed by kind, while headers are made anew.
 */
#include "Views/Sidebar/SidebarView.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSPaintedPanel.h"
#include "DesignSystem/DSShape.h"
#include "DesignSystem/DSSymbol.h"
#include "ViewModels/InfrastructureViewModel.h"
#include "ViewModels/UpdateController.h"
#include "Views/Map/PlainLabel.h"
#include "Views/Sidebar/SidebarModel.h"
#include "Views/Sidebar/SidebarRow.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A flat button of one line: an optional symbol, then its text, on a background of its own.
class FlatButton : public QAbstractButton
{
public:
    struct Look
    {
        // Null for a button without a symbol. The pointer is kept as it is, so the string must
        // outlive the button, as a literal does.
        const char *symbol;
        QFont font;
        QColor foreground;
        // With an alpha of 0 no background is filled and the parent shows through.
        QColor background;
        int paddingX;
        int paddingY;
    };

    FlatButton(const QString &text, Look look, QWidget *parent)
        : QAbstractButton(parent)
        , m_look(std::move(look))
    {
        setText(text);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(m_look.font);
        // The symbol's box and the gap of 8 after it must match what paintEvent uses, or the text
        // would be cut short or left with spare room.
        const qreal symbol = m_look.symbol != nullptr ? DSSymbol::boxSize(12) + 8 : 0;
        // Rounded up before the padding is added: text 45.2 wide without symbol or padding asks
        // for 46, so it is not elided at its own preferred size.
        return {static_cast<int>(std::ceil(symbol + metrics.horizontalAdvance(text())))
                + 2 * m_look.paddingX,
            static_cast<int>(std::ceil(metrics.height())) + 2 * m_look.paddingY};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_look.background.alpha() > 0)
            painter.fillRect(rect(), m_look.background);
        qreal left = m_look.paddingX;
        if (m_look.symbol != nullptr) {
            const qreal box = DSSymbol::boxSize(12);
            DSSymbol::draw(painter, QRectF(left, (height() - box) / 2, box, box), m_look.symbol, 12,
                m_look.foreground);
            left += box + 8;
        }
        painter.setFont(m_look.font);
        painter.setPen(m_look.foreground);
        // The text takes the width left between the symbol and the right padding, and is elided
        // when the button is narrower than its hint.
        const QRectF textRect(left, 0, width() - left - m_look.paddingX, height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(m_look.font).elidedText(text(), Qt::ElideRight, textRect.width()));
        if (hasFocus()) {
            painter.setPen(QPen(Color::withOpacity(Color::dsAccent, 0.6), 1));
            // Moved in by half a pixel so that the line, 1 wide, falls wholly inside the widget
            // instead of being cut at its edges.
            painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }

private:
    Look m_look;
};

// One line of text, cut off at the end when it does not fit.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // A minimum width of 0 lets the layout shrink the label below its text; QLabel's own minimum
    // would hold it at full width and leave nothing to elide.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // Replaces QLabel's drawing altogether, so the label's own alignment and margins have no
    // effect here.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
            fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

QWidget *divider(QWidget *parent)
{
    auto *line = new DSPaintedPanel(
        [](QPainter &painter, const QRectF &rect) { painter.fillRect(rect, Color::dsLine); },
        parent);
    line->setFixedHeight(1);
    return line;
}

} // namespace

// Each of the list members is built on the one before, the scroll area, then the list inside it,
// then the list's layout, so they have to be initialised in that order.
SidebarView::SidebarView(
    std::shared_ptr<InfrastructureViewModel> viewModel, UpdateController &updates, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_updates(updates)
    , m_scrollArea(new QScrollArea(this))
    , m_list(new DSPaintedPanel(
          [](QPainter &painter, const QRectF &rect) { painter.fillRect(rect, Color::dsBg1); },
          m_scrollArea))
    , m_listLayout(new QVBoxLayout(m_list))
{
    setMinimumWidth(200);
    setMaximumWidth(320);
    // Without this the Window colour set below would not be painted behind the children.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Color::dsBg1);
    setPalette(palette);

    m_listLayout->setContentsMargins(8, 8, 8, 8);
    m_listLayout->setSpacing(0);
    m_scrollArea->setWidget(m_list);
    // The list follows the width of the viewport, so rows stretch with the sidebar and elide their
    // labels instead of scrolling sideways.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // On its accent-tinted rounded rectangle, inset as a list row: 4 above and to the sides,
    // 8 below.
    m_banner = new DSPaintedPanel(
        [](QPainter &painter, const QRectF &rect) {
            DSShape::fill(
                painter, rect.adjusted(4, 4, -4, -8), 6, Color::withOpacity(Color::dsAccent, 0.08));
        },
        m_list);
    auto *bannerLayout = new QHBoxLayout(m_banner);
    // Each margin is the inset of the painted rectangle plus the padding inside it, so a change to
    // the insets in the painter above has to be made here as well.
    bannerLayout->setContentsMargins(4 + 8, 4 + 6, 4 + 8, 8 + 6);
    bannerLayout->setSpacing(6);
    m_bannerText = new ElidedLabel(m_banner);
    m_bannerText->setTextFormat(Qt::PlainText);
    m_bannerText->setFont(DSFont::inter(11.5, FontWeight::regular));
    setTextColor(m_bannerText, Color::dsFgDim);
    m_showAll = new FlatButton(QStringLiteral("Show all"),
        {nullptr, DSFont::inter(11.5, FontWeight::semibold), Color::dsAccent, Qt::transparent, 0,
            0},
        m_banner);
    connect(m_showAll, &QAbstractButton::clicked, this, [this] { choose(std::nullopt); });
    bannerLayout->addWidget(m_bannerText, 1);
    bannerLayout->addWidget(m_showAll);
    // Hidden explicitly because rebuildList and bannerText ask isHidden, and the banner is to stay
    // away until a kind is highlighted.
    m_banner->hide();

    m_updateDivider = divider(this);
    m_updateButton = new FlatButton(QString(),
        {"arrow.down.circle.fill", DSFont::inter(12.5, FontWeight::medium), Color::dsAccent,
            Color::withOpacity(Color::dsAccent, 0.10), 14, 10},
        this);
    m_settingsButton = new FlatButton(QStringLiteral("Settings"),
        {"gearshape", DSFont::inter(12.5, FontWeight::regular), Color::dsFgDim, Color::dsBg1, 14,
            12},
        this);
    connect(m_updateButton, &QAbstractButton::clicked, this, &SidebarView::softwareUpdateRequested);
    connect(m_settingsButton, &QAbstractButton::clicked, this, &SidebarView::settingsRequested);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch gives spare height to the list and keeps the footer at the bottom.
    column->addWidget(m_scrollArea, 1);
    // This line stays in place; the one below the update button comes and goes with that button.
    column->addWidget(divider(this));
    column->addWidget(m_updateButton);
    column->addWidget(m_updateDivider);
    column->addWidget(m_settingsButton);

    connect(m_viewModel.get(), &InfrastructureViewModel::serviceGroupsChanged, this,
        &SidebarView::rebuildList);
    connect(&m_updates, &UpdateController::stateChanged, this, &SidebarView::updateFooter);
    // The signals report later changes, so the state at construction is read here once.
    rebuildList();
    updateFooter();
}

SidebarView::~SidebarView() = default;

QSize SidebarView::sizeHint() const
{
    return {240, QWidget::sizeHint().height()};
}

void SidebarView::setSelectedServiceType(std::optional<AWSServiceType> serviceType)
{
    // Returns at once for an equal value. As choose stores the highlight before it emits, a
    // listener that hands the same value back here causes no second rebuild.
    if (serviceType == m_selectedServiceType)
        return;
    m_selectedServiceType = serviceType;
    rebuildList();
}

void SidebarView::choose(std::optional<AWSServiceType> serviceType)
{
    // Stored and rebuilt before the signal, so listeners find the sidebar already in its new
    // state.
    m_selectedServiceType = serviceType;
    rebuildList();
    Q_EMIT selectedServiceTypeChanged(serviceType);
}

SidebarRow *SidebarView::rowFor(AWSServiceType serviceType) const
{
    const auto found = m_rows.find(serviceType);
    return found == m_rows.end() ? nullptr : found->second;
}

QStringList SidebarView::sectionHeaders() const
{
    QStringList headers;
    for (const QLabel *header : m_headers)
        headers << header->text();
    return headers;
}

QString SidebarView::bannerText() const
{
    // Asks isHidden and not isVisible, which would also be false while the window itself is not
    // shown.
    return m_banner->isHidden() ? QString() : m_bannerText->text();
}

void SidebarView::rebuildList()
{
    const auto sections
        = SidebarModel::sections(m_viewModel->serviceGroups(), m_selectedServiceType);

    // Deleting a layout item does not delete its widget, so rows and the banner stay children of
    // the list and can be added again. The stretch from the last run goes too.
    while (QLayoutItem *item = m_listLayout->takeAt(0))
        delete item;
    for (QLabel *header : m_headers)
        header->deleteLater();
    // Has to be empty before the loop, which uses it to tell the first header from the later ones.
    m_headers.clear();

    if (m_selectedServiceType) {
        m_bannerText->setText(SidebarModel::filterBannerText(*m_selectedServiceType));
        m_listLayout->addWidget(m_banner);
        m_banner->show();
    } else {
        m_banner->hide();
    }

    // Collects the rows in use after this run; m_rows keeps the old set until the end, since
    // rowFor looks there for rows to reuse.
    std::map<AWSServiceType, SidebarRow *> rows;
    QFont headerFont = DSFont::mono(10, FontWeight::medium);
    headerFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    // The tab order starts at "Show all" when the banner is up and otherwise at the first row.
    QWidget *previous = m_banner->isHidden() ? nullptr : m_showAll;
    for (const SidebarModel::Section &section : sections) {
        auto *header = new QLabel(SidebarModel::sectionHeader(section.category), m_list);
        header->setTextFormat(Qt::PlainText);
        header->setFont(headerFont);
        // The first header sits 4 from the top; later ones get 14 to set them off from the section
        // above.
        header->setContentsMargins(10, m_headers.empty() ? 4 : 14, 10, 6);
        setTextColor(header, Color::dsFgFaint);
        m_listLayout->addWidget(header);
        header->show();
        m_headers.push_back(header);

        for (const SidebarModel::Row &entry : section.rows) {
            // Reusing the row keeps its hover state and keyboard focus across a change of count or
            // selection.
            SidebarRow *row = rowFor(entry.serviceType);
            if (row == nullptr) {
                row = new SidebarRow(entry.serviceType, m_list);
                const AWSServiceType kind = entry.serviceType;
                // Connected once, when the row is made. The kind is copied because the entry is
                // gone by the time of a click, and the highlight is read at the click, so a reused
                // row toggles against the current one.
                connect(row, &QAbstractButton::clicked, this,
                    [this, kind] { choose(SidebarModel::toggled(m_selectedServiceType, kind)); });
            }
            row->setCount(entry.count);
            row->setSelected(entry.selected);
            m_listLayout->addWidget(row);
            // A child added to a parent that is already visible stays hidden until it is shown.
            row->show();
            rows.emplace(entry.serviceType, row);
            // Chains each row to the one before it, so tabbing follows the order on screen and not
            // the order in which rows were created.
            if (previous != nullptr)
                setTabOrder(previous, row);
            previous = row;
        }
    }
    // Takes up the height left over, which keeps a short list at the top.
    m_listLayout->addStretch(1);

    for (const auto &[kind, row] : m_rows) {
        // Kinds without resources lose their row. A rebuild can run inside a row's own clicked
        // signal, so deletion waits for the event loop.
        if (!rows.contains(kind))
            row->deleteLater();
    }
    m_rows = std::move(rows);
}

void SidebarView::updateFooter()
{
    const auto title = SidebarModel::updateButtonTitle(m_updates.state());
    // Button and divider appear together. With no title the old text is left alone, as it is out
    // of sight.
    m_updateButton->setVisible(title.has_value());
    m_updateDivider->setVisible(title.has_value());
    if (title)
        m_updateButton->setText(*title);
}
