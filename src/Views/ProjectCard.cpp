/*
 * Shows one project as a card that is part painted, part child widgets: the shape, badge, name and
 * date are drawn in paintEvent, while the pills are real widgets placed by hand at a row the
 * painted text leaves free. Both take their positions from the shared Metrics, which must be made
 * before the first card. A change in the project runs refresh(), which updates the pills and
 * schedules a repaint that reads the name and date afresh. Mouse and keyboard both end in
 * activated(); the card itself opens and deletes nothing.
 */
#include "Views/ProjectCard.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSPill.h"
#include "DesignSystem/DSShape.h"
#include "DesignSystem/DSSymbol.h"
#include "DesignSystem/ToQString.h"
#include "Views/HoverHighlight.h"
#include "Views/ProjectCardText.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr qreal padding = 16;
constexpr qreal spacing = 12;
constexpr qreal badgeSize = 28;
constexpr qreal pillTopPadding = 2;
constexpr qreal cornerRadius = 14;
constexpr int minimumCardHeight = 148;

} // namespace

// Works down the card from the top: the name starts at 16 + 28 + 12 = 56, and every later row adds
// the height of the one above it and a gap. Text heights are rounded up so that rows start on
// whole units and don't cut into each other.
std::shared_ptr<const ProjectCard::Metrics> ProjectCard::Metrics::make()
{
    auto metrics = std::make_shared<Metrics>();
    metrics->badge = DSFont::inter(14, FontWeight::semibold);
    metrics->name = DSFont::inter(13.5, FontWeight::semibold);
    metrics->account = DSFont::mono(11.5, FontWeight::regular);
    metrics->nameTop = padding + badgeSize + spacing;
    metrics->accountTop
        = metrics->nameTop + std::ceil(QFontMetricsF(metrics->name).height()) + spacing;
    metrics->pillsTop = metrics->accountTop + std::ceil(QFontMetricsF(metrics->account).height())
        + spacing + pillTopPadding;
    // A throwaway pill is measured for its height alone, so the row follows the pill's own design.
    const qreal pillHeight = DSPill(QStringLiteral("x"), DSPill::Kind::neutral).sizeHint().height();
    // The content sets the height once it needs more than 148; below that the minimum holds.
    metrics->height = std::max(
        minimumCardHeight, static_cast<int>(std::ceil(metrics->pillsTop + pillHeight + padding)));
    return metrics;
}

ProjectCard::ProjectCard(
    std::shared_ptr<Project> project, std::shared_ptr<const Metrics> metrics, QWidget *parent)
    : QWidget(parent)
    , m_project(std::move(project))
    , m_metrics(std::move(metrics))
    , m_hover(new HoverHighlight(this))
    , m_pillRow(new QWidget(this))
    , m_pillLayout(new QHBoxLayout(m_pillRow))
    , m_regionPill(new DSPill(QString(), DSPill::Kind::neutral, m_pillRow))
    , m_scannedPill(new DSPill(QStringLiteral("scanned"), DSPill::Kind::neutral, m_pillRow))
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    m_pillLayout->setContentsMargins(0, 0, 0, 0);
    m_pillLayout->setSpacing(6);
    m_pillLayout->addWidget(m_regionPill);
    m_pillLayout->addWidget(m_scannedPill);
    m_pillLayout->addStretch();
    // With the card as receiver, the connection ends when the card is destroyed, even if the
    // project lives on. The signal reports later changes only, hence the direct refresh() that
    // follows for the first state.
    connect(m_project.get(), &Project::changed, this, &ProjectCard::refresh);
    refresh();
}

QSize ProjectCard::sizeHint() const
{
    return {220, m_metrics->height};
}

QSize ProjectCard::minimumSizeHint() const
{
    return {120, m_metrics->height};
}

void ProjectCard::refresh()
{
    m_regionPill->setText(toQString(m_project->awsRegion()));
    // A hidden pill takes no room in the row's layout, so a project without a scan shows the
    // region alone.
    m_scannedPill->setVisible(m_project->lastScannedAt().has_value());
    setAccessibleName(toQString(m_project->name()));
    placePills();
    update();
}

void ProjectCard::placePills()
{
    const int top = static_cast<int>(m_metrics->pillsTop);
    // The row belongs to no layout of the card, so it must be placed again after each resize and
    // each change of its pills. The clamp covers cards narrower than both paddings: a width of 20
    // would give 20 - 32 = -12 and becomes 0.
    m_pillRow->setGeometry(static_cast<int>(padding), top,
        std::max(0, width() - 2 * static_cast<int>(padding)), m_pillRow->sizeHint().height());
}

void ProjectCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePills();
}

void ProjectCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = rect();
    DSShape::fill(painter, shape, cornerRadius, Color::dsElev1);
    DSShape::strokeInside(painter, shape, cornerRadius, Color::dsLine);

    const QRectF badge(padding, padding, badgeSize, badgeSize);
    DSShape::fill(painter, badge, 8, Color::withOpacity(Color::dsAccent, 0.12));
    DSShape::strokeInside(painter, badge, 8, Color::withOpacity(Color::dsAccent, 0.30));
    painter.setFont(m_metrics->badge);
    painter.setPen(Color::dsAccent);
    painter.drawText(badge, Qt::AlignCenter, ProjectCardText::initial(m_project->name()));

    const qreal textWidth = width() - 2 * padding;
    const auto drawLine
        = [&](const QFont &font, const QColor &color, qreal top, const QString &text) {
              painter.setFont(font);
              painter.setPen(color);
              const QFontMetricsF metrics(font);
              // The text is shortened with an ellipsis to the same width as its rectangle, so a
              // long name stays on one line within the paddings.
              painter.drawText(QRectF(padding, top, textWidth, metrics.height()),
                  Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                  metrics.elidedText(text, Qt::ElideRight, textWidth));
          };
    drawLine(m_metrics->name, Color::dsFg, m_metrics->nameTop, toQString(m_project->name()));
    drawLine(m_metrics->account, Color::dsFgDimmer, m_metrics->accountTop,
        ProjectCardText::accountLine(m_project->createdAt()));

    // Painted after the texts and before the focus ring, so the ring stays on top of the
    // highlight.
    m_hover->paint(painter, shape);
    if (hasFocus() && focusPolicy() != Qt::NoFocus)
        DSShape::strokeInside(
            painter, shape, cornerRadius, Color::withOpacity(Color::dsAccent, 0.6));
}

void ProjectCard::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button while the left one is held clears the flag, which calls off the
    // pending click.
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void ProjectCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs both its press and its release on this card; dragging off before letting go
    // cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    // Reset before the signal, so no member is touched after the listeners have run.
    m_pressed = false;
    if (click)
        Q_EMIT activated();
}

void ProjectCard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Q_EMIT activated();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ProjectCard::contextMenuEvent(QContextMenuEvent *event)
{
    // Not exec(): the card may go while the menu is open (the project deleted elsewhere).
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu has to delete itself when it closes; as the card's
    // child it also goes if the card goes first.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *remove = menu->addAction(
        QIcon(DSSymbol::pixmap("trash", 13, palette().color(QPalette::Text), devicePixelRatioF())),
        QStringLiteral("Delete"));
    connect(remove, &QAction::triggered, this, &ProjectCard::deleteRequested);
    // A menu opened from the keyboard has no useful pointer position, so it appears at the card's
    // centre.
    menu->popup(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                            : mapToGlobal(rect().center()));
}
