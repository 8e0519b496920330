/*
 * Shows the projects in a scrolling grid that makes cards only for rows in or near view.
 * setProjects() stores the list, drops the cards of projects that have left it, sizes the grid and
 * lays it out; scrolling and resizing run the same layout, which makes missing cards and places
 * the existing ones. A card, once made, is kept until its project leaves the list. Signals from
 * cards gain their project in the grid and are passed on by the surrounding view, which adds the
 * header and its count.
 */
#include "Views/ProjectPickerView.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSFont.h"
#include "Views/Map/PlainLabel.h"
#include "Views/NewProjectCard.h"
#include "Views/ProjectCard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int sidePadding = 32;
constexpr int bottomPadding = 40;
constexpr int gap = 16;
constexpr int minimumColumnWidth = 220;

} // namespace

ProjectGrid::ProjectGrid(QScrollArea *scrollArea)
    : m_scrollArea(scrollArea)
    , m_metrics(ProjectCard::Metrics::make())
    , m_newProjectCard(new NewProjectCard(m_metrics->height, this))
{
    connect(m_newProjectCard, &QAbstractButton::clicked, this, &ProjectGrid::newProjectRequested);
    m_newProjectCard->installEventFilter(this);
    // The scroll area doesn't resize the grid, so the grid watches the viewport and follows its
    // width itself.
    m_scrollArea->viewport()->installEventFilter(this);
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
        &ProjectGrid::layoutCards);
}

// One gap is added to the available width because n columns have only n - 1 gaps. At 1000 wide,
// 936 is available and (936 + 16) / 236 gives 4 columns. A width too small for one column still
// gives 1, so callers can divide by the result.
int ProjectGrid::columnCount(int width)
{
    const int available = width - 2 * sidePadding;
    return std::max(1, (available + gap) / (minimumColumnWidth + gap));
}

int ProjectGrid::heightForWidth(int width) const
{
    const int columns = columnCount(width);
    // The extra cell is the new-project card, so an empty list still has one row. With 8 projects
    // in 4 columns, 9 cells round up to 3 rows.
    const int cells = static_cast<int>(m_projects.size()) + 1;
    const int rows = (cells + columns - 1) / columns;
    return rows * m_metrics->height + (rows - 1) * gap + bottomPadding;
}

QSize ProjectGrid::sizeHint() const
{
    const int width = 2 * sidePadding + minimumColumnWidth;
    return {width, heightForWidth(width)};
}

QRect ProjectGrid::cellRect(std::size_t index) const
{
    const int columns = columnCount(width());
    const double cellWidth
        = (width() - 2 * sidePadding - (columns - 1) * gap) / static_cast<double>(columns);
    const int column = static_cast<int>(index) % columns;
    const int row = static_cast<int>(index) / columns;
    // Both edges are computed from the unrounded cell width, so rounding errors don't add up along
    // a row. At 800 wide, three columns are 234.67 each: the first spans 32 to 266 and the second
    // 282 to 517, one unit wider, with the gap still 16.
    const int left = sidePadding + static_cast<int>(column * (cellWidth + gap));
    const int right = sidePadding + static_cast<int>(column * (cellWidth + gap) + cellWidth);
    return {left, row * (m_metrics->height + gap), right - left, m_metrics->height};
}

void ProjectGrid::setProjects(std::vector<std::shared_ptr<Project>> projects)
{
    m_projects = std::move(projects);
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        // Cards are matched by the project's address. Each card shares ownership of its project,
        // so an address used as a key can't pass to another project while its card is in the map.
        const bool kept = std::any_of(m_projects.begin(), m_projects.end(),
            [&](const auto &project) { return project.get() == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        // Later: the card may be the one whose menu asked for this deletion.
        it->second->hide();
        it->second->deleteLater();
        it = m_cards.erase(it);
    }
    resize(m_scrollArea->viewport()->width(), heightForWidth(m_scrollArea->viewport()->width()));
    // Needed even after the resize: a list that changes without changing the grid's size triggers
    // no resize event.
    layoutCards();
}

ProjectCard *ProjectGrid::cardFor(const Project *project) const
{
    const auto found = m_cards.find(project);
    return found == m_cards.end() ? nullptr : found->second;
}

void ProjectGrid::layoutCards()
{
    const int columns = columnCount(width());
    const int rowHeight = m_metrics->height + gap;
    const int top = m_scrollArea->verticalScrollBar()->value();
    const int bottom = top + m_scrollArea->viewport()->height();
    // The rows in view and one more below, so Tab and scrolling find the next cards ready.
    const std::size_t first = static_cast<std::size_t>(std::max(0, top / rowHeight) * columns);
    // An exclusive end: one row is added for the row at the bottom edge and one for the row below
    // it. With 4 columns, rows of 164, a scroll position of 400 and a viewport 600 high, cells 8
    // to 31 are covered, cut off at the end of the list.
    const std::size_t last = static_cast<std::size_t>((bottom / rowHeight + 2) * columns);

    bool made = false;
    for (std::size_t i = first; i < std::min(last, m_projects.size()); ++i) {
        const std::shared_ptr<Project> &project = m_projects[i];
        if (m_cards.contains(project.get()))
            continue;
        auto *card = new ProjectCard(project, m_metrics, this);
        card->installEventFilter(this);
        // The handler holds its own reference to the project, so the signal still carries a live
        // one if the list is replaced meanwhile.
        connect(card, &ProjectCard::activated, this,
            [this, project] { Q_EMIT projectActivated(project); });
        connect(card, &ProjectCard::deleteRequested, this,
            [this, project] { Q_EMIT deleteRequested(project); });
        m_cards.emplace(project.get(), card);
        // A child added to a parent that is already visible stays hidden until shown.
        card->show();
        made = true;
    }
    // Goes through the whole list, since a new width or order also moves cards made earlier that
    // are now out of view.
    for (std::size_t i = 0; i < m_projects.size(); ++i) {
        if (ProjectCard *card = cardFor(m_projects[i].get()))
            card->setGeometry(cellRect(i));
    }
    m_newProjectCard->setGeometry(cellRect(m_projects.size()));

    if (made) {
        // Tab follows the list's order, whichever rows were made first.
        QWidget *previous = nullptr;
        for (const auto &project : m_projects) {
            if (ProjectCard *card = cardFor(project.get())) {
                if (previous != nullptr)
                    setTabOrder(previous, card);
                previous = card;
            }
        }
        if (previous != nullptr)
            setTabOrder(previous, m_newProjectCard);
    }
}

void ProjectGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCards();
}

bool ProjectGrid::eventFilter(QObject *watched, QEvent *event)
{
    // A viewport resize can change the column count and so the grid's height. The layout runs
    // again explicitly because a change in the viewport's height alone brings new rows into view
    // without resizing the grid.
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Resize) {
        const int width = m_scrollArea->viewport()->width();
        resize(width, heightForWidth(width));
        layoutCards();
    } else if (event->type() == QEvent::FocusIn && watched != m_scrollArea->viewport()) {
        // Tab can reach a card outside the view; scrolling to it also moves the scroll bar, which
        // makes the next rows. Besides the viewport, the filter is installed on cards and the
        // new-project button only, so the cast to a widget holds.
        m_scrollArea->ensureWidgetVisible(static_cast<QWidget *>(watched), 0, gap);
    }
    return QWidget::eventFilter(watched, event);
}

ProjectPickerView::ProjectPickerView(QWidget *parent)
    : QWidget(parent)
    , m_scrollArea(new QScrollArea(this))
    , m_grid(new ProjectGrid(m_scrollArea))
{
    QFont titleFont = DSFont::mono(11, FontWeight::medium);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    m_title
        = plainLabel(QStringLiteral("Your projects").toUpper(), titleFont, Color::dsFgDim, this);
    m_dot = plainLabel(QStringLiteral("\u00b7"), font(), Color::dsFgFaint, this);
    m_count = plainLabel(
        QStringLiteral("0"), DSFont::mono(11, FontWeight::medium), Color::dsFgDimmer, this);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(sidePadding, 40, sidePadding, 16);
    header->setSpacing(8);
    header->addWidget(m_title);
    header->addWidget(m_dot);
    header->addWidget(m_count);
    header->addStretch();

    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid was created without a parent; the scroll area takes ownership of it here.
    m_scrollArea->setWidget(m_grid);
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    m_scrollArea->setAutoFillBackground(false);
    // Must follow setWidget(), which turns background filling on for the widget it receives. With
    // it off, the colour painted by this view shows through between the cards.
    m_grid->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(m_scrollArea, 1);

    connect(m_grid, &ProjectGrid::projectActivated, this, &ProjectPickerView::projectActivated);
    connect(m_grid, &ProjectGrid::deleteRequested, this, &ProjectPickerView::deleteRequested);
    connect(
        m_grid, &ProjectGrid::newProjectRequested, this, &ProjectPickerView::newProjectRequested);
}

void ProjectPickerView::setProjects(std::vector<std::shared_ptr<Project>> projects)
{
    // The count is read before the list is moved into the grid.
    m_count->setText(QString::number(projects.size()));
    m_grid->setProjects(std::move(projects));
}

QString ProjectPickerView::headerText() const
{
    return m_title->text() + QLatin1Char(' ') + m_dot->text() + QLatin1Char(' ') + m_count->text();
}

void ProjectPickerView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Color::dsBg1);
}
