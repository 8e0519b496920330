/*
 * Builds a fixed-size dialog that shows an assessment and lets the user copy it, save it as a PDF
 * or ask for a new one. The constructor lays out the whole sheet once from its own copy of the
 * assessment: the header, then a scroll area with the summary, the pillar groups and the priority
 * actions. It keeps pointers to the buttons, groups and action labels, which the tab order, the
 * Copy feedback and the read-back methods use later. Copy and PDF both start from formatAsText, so
 * they give the same text. Whether a group is open is held only in the checked state of its
 * header.
 */
#include "Views/AssessmentView.h"

#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSShape.h"
#include "DesignSystem/DSSymbol.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/ToQString.h"
#include "Views/AssessmentPrintout.h"
#include "Views/AssessmentText.h"
#include "Views/Map/PlainLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

using Severity = AIAssessment::Finding::Severity;

// The platform's text styles, relative to the body text (13 points on the platform the sizes
// come from).
enum class TextStyle { title2, title3, headline, subheadline, body, callout, caption, caption2 };

// Scales the style's nominal size by the application font: with a 10-point body, title2 becomes 10
// * 17 / 13, about 13.1 points, and caption about 7.7. A headline is bold whatever the caller
// passes.
QFont styleFont(TextStyle style, bool bold = false)
{
    QFont font;
    const qreal body = font.pointSizeF();
    qreal size = 13;
    switch (style) {
    case TextStyle::title2:
        size = 17;
        break;
    case TextStyle::title3:
        size = 15;
        break;
    case TextStyle::headline:
        size = 13;
        bold = true;
        break;
    case TextStyle::subheadline:
        size = 11;
        break;
    case TextStyle::body:
        size = 13;
        break;
    case TextStyle::callout:
        size = 12;
        break;
    case TextStyle::caption:
    case TextStyle::caption2:
        size = 10;
        break;
    }
    font.setPointSizeF(body * size / 13);
    if (bold)
        font.setWeight(QFont::Bold);
    return font;
}

// Unlike styleFont, takes a nominal size that does not scale with the application's body text.
QFont pointFont(qreal points)
{
    QFont font;
    font.setPointSizeF(DSFont::qtPointSize(points));
    return font;
}

QColor color(SystemColor name)
{
    return SystemColors::color(name);
}

const QColor systemGray {0x98, 0x98, 0x9D};

QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

// Derived from the widget's current palette. The painted buttons ask for it at each paint and so
// follow a palette change, while the labels are given the value found when they are built.
QColor secondary(const QWidget &widget)
{
    return withAlpha(widget.palette().color(QPalette::WindowText), 0.55);
}

// The switch has no default, so a compiler can warn when a new severity is not handled; until then
// such a value would come out blue, like info.
QColor severityColor(Severity severity)
{
    switch (severity) {
    case Severity::critical:
        return color(SystemColor::red);
    case Severity::warning:
        return color(SystemColor::orange);
    case Severity::info:
        break;
    }
    return color(SystemColor::blue);
}

// Has the same shape as severityColor and must agree with it, since findingRow uses both for one
// icon. The results are string literals, so the pointers stay valid for the whole run.
const char *severitySymbol(Severity severity)
{
    switch (severity) {
    case Severity::critical:
        return "exclamationmark.octagon.fill";
    case Severity::warning:
        return "exclamationmark.triangle.fill";
    case Severity::info:
        break;
    }
    return "info.circle.fill";
}

// A plain-text label of the sheet, top-leading; answer texts wrap at word boundaries.
QLabel *textLabel(
    const QString &text, const QFont &font, const QColor &textColor, QWidget *parent, bool wrap)
{
    QLabel *label = plainLabel(text, font, textColor, parent);
    label->setWordWrap(wrap);
    // Leading, not left, so the text moves to the right edge in a right-to-left layout.
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

QLabel *symbolLabel(const char *symbol, qreal size, const QColor &tint, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Rendered once, for the device pixel ratio the label has now; the size and tint are fixed
    // from here on.
    label->setPixmap(DSSymbol::pixmap(symbol, size, tint, label->devicePixelRatioF()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A symbol and a text in one style, as the section labels show them.
QWidget *symbolAndText(
    const char *symbol, const QString &text, const QFont &font, const QColor &tint, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The fonts are set in points, for which QFont::pixelSize() gives -1; QFontInfo resolves the
    // real pixel height, so the symbol matches the text beside it.
    layout->addWidget(symbolLabel(symbol, QFontInfo(font).pixelSize(), tint, row));
    layout->addWidget(
        textLabel(text, font, row->palette().color(QPalette::WindowText), row, false));
    // Takes up the spare width, so the symbol and the text stay together at the leading edge.
    layout->addStretch(1);
    return row;
}

// A box with a rounded-rectangle fill behind its content.
class Panel : public QWidget
{
public:
    Panel(const QColor &fill, qreal radius, QWidget *parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_radius(radius)
    { }

protected:
    // Paints only the fill. Qt paints child widgets after their parent, so the content laid out in
    // the panel appears on top of it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        DSShape::fill(painter, QRectF(rect()), m_radius, m_fill);
    }

private:
    QColor m_fill;
    qreal m_radius;
};

// A capsule with text on it: the severity badges and the rank badges.
class Badge : public QLabel
{
public:
    Badge(const QString &text, const QFont &font, const QColor &fill, int padX, int padY,
        QWidget *parent)
        : QLabel(text, parent)
        , m_fill(fill)
    {
        setTextFormat(Qt::PlainText);
        setFont(font);
        setAlignment(Qt::AlignCenter);
        // The padding is set as contents margins so that QLabel counts it in its size hint; with
        // the fixed size policy the capsule is then exactly as large as the text plus its padding.
        setContentsMargins(padX, padY, padX, padY);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        setPalette(palette);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A radius of half the height turns the rectangle into a capsule.
        DSShape::fill(painter, QRectF(rect()), height() / 2.0, m_fill);
        // QLabel opens a painter of its own on this widget, and a widget can have only one active
        // painter at a time, so this one has to end before the text is drawn over the fill.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    QColor m_fill;
};

// The header's buttons: a symbol and a text on a faint grey capsule, no platform chrome.
class CapsuleButton : public QAbstractButton
{
public:
    CapsuleButton(const char *symbol, const QString &text, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
    {
        setText(text);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Keeps its own copy of the name, so the pointer is needed only during the call.
    void setSymbol(const char *symbol)
    {
        m_symbol = symbol;
        updateGeometry();
        update();
    }

    // Adds up the same distances that paintEvent draws with: 10 before the symbol, 4 between it
    // and the text, 10 after. A box of 14 and a text 30.5 wide give 68.5, rounded up to 69 so the
    // last letter is not cut. Change the figures in both places together.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(pointFont(12));
        const qreal box = DSSymbol::boxSize(11);
        return QSize(int(std::ceil(10 + box + 4 + metrics.horizontalAdvance(text()) + 10)),
            int(std::ceil(5 + std::max(box, metrics.height()) + 5)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF body(rect());
        DSShape::fill(painter, body, body.height() / 2, withAlpha(systemGray, isDown() ? 0.2 : 0.1));
        if (hasFocus()) {
            // The pen is 1.5 wide and centred on its path, so an inset of 0.75 keeps the whole
            // stroke inside the widget.
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(
                body.adjusted(0.75, 0.75, -0.75, -0.75), body.height() / 2, body.height() / 2);
        }
        const QColor ink = palette().color(QPalette::WindowText);
        const qreal box = DSSymbol::boxSize(11);
        DSSymbol::draw(
            painter, QRectF(10, (height() - box) / 2, box, box), m_symbol.c_str(), 11, ink);
        const QFont font = pointFont(12);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(ink);
        // drawText at a point expects the baseline, not the top of the text. In a height of 26,
        // with metrics 16 high and an ascent of 12, the baseline lies at 5 + 12 = 17.
        painter.drawText(
            QPointF(10 + box + 4, (height() - metrics.height()) / 2 + metrics.ascent()), text());
    }

private:
    std::string m_symbol;
};

// The close button: the filled cross in the secondary colour, nothing around it.
class CloseButton : public QAbstractButton
{
public:
    explicit CloseButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // The button has no text, so a screen reader would otherwise have nothing to announce.
        setAccessibleName(QStringLiteral("Close"));
        // The extra 4 pixels leave 2 on each side of the symbol, where the focus ring is drawn.
        const int box = int(std::ceil(DSSymbol::boxSize(size()))) + 4;
        setFixedSize(box, box);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        DSSymbol::draw(
            painter, QRectF(rect()).center(), "xmark.circle.fill", size(), secondary(*this));
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }

private:
    // Hides QWidget::size() within this class: here size() is the symbol's height in pixels, not
    // the widget's extent. The constructor and paintEvent both use it, so the box and the drawing
    // agree.
    static qreal size() { return QFontInfo(styleFont(TextStyle::title2)).pixelSize(); }
};

// The always visible label of a pillar group; a click, Space or Return opens and closes it.
class PillarHeader : public QAbstractButton
{
public:
    PillarHeader(const QString &title, const char *symbol, const QColor &tint,
        std::vector<std::pair<int, Severity>> badges, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_tint(tint)
        , m_badges(std::move(badges))
    {
        setText(title);
        // The checked state is the group's open state; PillarGroup connects it to the content and
        // has no flag of its own.
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    const std::vector<std::pair<int, Severity>> &badges() const { return m_badges; }

    // The width of 200 is only a preferred figure, as the expanding policy lets the layout stretch
    // the header over the row. The height is fixed: the taller of the title and a badge, plus 8.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(styleFont(TextStyle::headline));
        return QSize(200, int(std::ceil(std::max(metrics.height(), badgeHeight()) + 8)));
    }

protected:
    // The base class already handles Space. Return and Enter are turned into a click here, and
    // returning without calling the base leaves the event accepted, so it does not travel on to
    // the dialog.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = palette().color(QPalette::WindowText);
        const QFont font = styleFont(TextStyle::headline);
        const QFontMetricsF metrics(font);
        const qreal centreY = height() / 2.0;
        const qreal size = QFontInfo(font).pixelSize();
        // x runs from left to right: the chevron is centred at 6, the symbol starts at 16, and the
        // title starts 8 after the symbol's box, so a box of 16 puts the title at 40.
        qreal x = 0;
        DSSymbol::draw(painter, QPointF(x + 6, centreY),
            isChecked() ? "chevron.down" : "chevron.right", size * 0.8, secondary(*this));
        x += 16;
        const qreal box = DSSymbol::boxSize(size);
        DSSymbol::draw(painter, QRectF(x, centreY - box / 2, box, box), m_symbol, size, m_tint);
        x += box + 8;
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QPointF(x, centreY - metrics.height() / 2 + metrics.ascent()), text());

        // Badges at the trailing edge, in their order.
        const QFont badgeFont = styleFont(TextStyle::caption2, true);
        const QFontMetricsF badgeMetrics(badgeFont);
        // Drawn from the right edge backwards, so the list still reads in order from left to
        // right. In a width of 600, with a first badge 20 wide and a second 24 wide, the second
        // covers 576 to 600, right moves to 568, and the first covers 548 to 568.
        qreal right = width();
        for (auto it = m_badges.rbegin(); it != m_badges.rend(); ++it) {
            const QString count = QString::number(it->first);
            // Six pixels of padding on either side of the number.
            const qreal w = badgeMetrics.horizontalAdvance(count) + 12;
            const qreal h = badgeHeight();
            const QRectF capsule(right - w, centreY - h / 2, w, h);
            // PillarGroup passes only critical and warning counts, so whatever is not critical is
            // a warning.
            DSShape::fill(painter, capsule, h / 2,
                it->second == Severity::critical ? color(SystemColor::red)
                                                 : color(SystemColor::orange));
            painter.setFont(badgeFont);
            painter.setPen(Qt::white);
            painter.drawText(capsule, Qt::AlignCenter, count);
            right -= w + 8;
        }
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
        }
    }

private:
    // Shared by sizeHint and paintEvent, so the header is tall enough for the badges it draws.
    static qreal badgeHeight()
    {
        return QFontMetricsF(styleFont(TextStyle::caption2, true)).height() + 4;
    }

    // Only the pointer is kept, so the name must outlive the header; the sheet passes string
    // literals.
    const char *m_symbol;
    QColor m_tint;
    std::vector<std::pair<int, Severity>> m_badges;
};

// The severity decides the icon, its tint and the faint fill of the row. The text column has the
// stretch, so it gets the width left by the icon and wraps within it.
QWidget *findingRow(const AIAssessment::Finding &finding, QWidget *parent)
{
    const QColor tint = severityColor(finding.severity);
    auto *row = new Panel(withAlpha(tint, 0.06), 8, parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    const QFont titleFont = styleFont(TextStyle::callout, true);
    QLabel *icon = symbolLabel(
        severitySymbol(finding.severity), QFontInfo(titleFont).pixelSize(), tint, row);
    // The symbols may differ in width; a fixed column makes the titles of all rows start at the
    // same place.
    icon->setFixedWidth(20);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(textLabel(toQString(finding.title), titleFont,
        row->palette().color(QPalette::WindowText), row, true));
    texts->addWidget(textLabel(
        toQString(finding.description), styleFont(TextStyle::caption), secondary(*row), row, true));
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

// Puts a header above a content widget that holds one row per finding and then the numbered
// recommendations. The content is built in full at once, so opening the group only shows it.
AssessmentView::PillarGroup::PillarGroup(const QString &title, const char *symbol,
    const QColor &tint, const AIAssessment::AssessmentSection &section, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
{
    std::vector<std::pair<int, Severity>> badges;
    // Critical comes first, and a count of zero gets no badge: two critical findings and no
    // warnings give a single red "2". Info findings are not counted in the header.
    for (const Severity severity : {Severity::critical, Severity::warning}) {
        if (const int count = AssessmentText::count(section, severity); count > 0)
            badges.emplace_back(count, severity);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new PillarHeader(title, symbol, tint, std::move(badges), this);
    layout->addWidget(m_header);

    m_content = new QWidget(this);
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 8, 0, 0);
    content->setSpacing(10);
    for (const AIAssessment::Finding &finding : section.findings)
        content->addWidget(findingRow(finding, m_content));
    // Without recommendations the heading is left out as well.
    if (!section.recommendations.empty()) {
        QLabel *heading
            = textLabel(QStringLiteral("Recommendations"), styleFont(TextStyle::subheadline, true),
                palette().color(QPalette::WindowText), m_content, false);
        heading->setContentsMargins(0, 4, 0, 0);
        content->addWidget(heading);
        for (std::size_t i = 0; i < section.recommendations.size(); ++i) {
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            const QFont numberFont = styleFont(TextStyle::caption);
            QLabel *number = textLabel(
                QString::number(i + 1) + u'.', numberFont, secondary(*this), m_content, false);
            number->setFixedWidth(18);
            // Replaces the alignment set by textLabel: flush right in a fixed column, the full
            // stops of "1." and "2." line up and the texts start at one edge.
            number->setAlignment(Qt::AlignRight | Qt::AlignTop);
            row->addWidget(number, 0, Qt::AlignTop);
            row->addWidget(
                textLabel(toQString(section.recommendations[i]), styleFont(TextStyle::callout),
                    palette().color(QPalette::WindowText), m_content, true),
                1);
            content->addLayout(row);
        }
    }
    layout->addWidget(m_content);
    // Matches the header, which starts unchecked. Both must begin closed, because the connection
    // below reports only changes.
    m_content->setVisible(false);
    // The one path that opens and closes the content: a click, a key press and setExpanded all
    // change the checked state, and toggled passes the new value on.
    connect(m_header, &QAbstractButton::toggled, m_content, &QWidget::setVisible);
}

bool AssessmentView::PillarGroup::isExpanded() const
{
    return m_header->isChecked();
}

// setChecked emits toggled only when the state changes, so asking for the present state does
// nothing.
void AssessmentView::PillarGroup::setExpanded(bool expanded)
{
    m_header->setChecked(expanded);
}

// The cast holds because the constructor puts nothing but a PillarHeader in m_header; keep that so
// if the header is ever replaced.
std::vector<std::pair<int, AIAssessment::Finding::Severity>>
AssessmentView::PillarGroup::badges() const
{
    return static_cast<const PillarHeader *>(m_header)->badges();
}

// Takes the assessment, the name and the callback into members before any widget is built, since
// the make functions read them. An empty onRefresh is allowed and gives a sheet without a Refresh
// button.
AssessmentView::AssessmentView(AIAssessment assessment, std::string projectName,
    std::function<void()> onRefresh, QWidget *parent)
    : QDialog(parent)
    , m_assessment(std::move(assessment))
    , m_projectName(std::move(projectName))
    , m_onRefresh(std::move(onRefresh))
{
    setWindowTitle(QStringLiteral("AI Assessment"));
    setFixedSize(sheetWidth, sheetHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);

    auto *scroll = new QScrollArea(this);
    // The content follows the width of the viewport, so the long labels wrap to it; the horizontal
    // scroll bar can therefore stay off and only the height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(20);
    stack->addWidget(makeSummary(content));
    // One entry per pillar, matched by position with AssessmentText::pillars(): the first goes
    // with Security, the last with Performance. The loop below does not check the length, so this
    // table must have at least as many entries as that one.
    const struct
    {
        const char *symbol;
        SystemColor tint;
    } looks[] = {
        {"shield.fill", SystemColor::red},
        {"dollarsign.circle.fill", SystemColor::green},
        {"arrow.triangle.2.circlepath", SystemColor::blue},
        {"gauge.with.dots.needle.67percent", SystemColor::orange},
    };
    std::size_t index = 0;
    for (const AssessmentText::Pillar &pillar : AssessmentText::pillars()) {
        auto *group = new PillarGroup(QString::fromUtf8(pillar.title), looks[index].symbol,
            color(looks[index].tint), m_assessment.*pillar.section, content);
        m_pillars.push_back(group);
        stack->addWidget(group);
        ++index;
    }
    stack->addWidget(makePriorityActions(content));
    // Keeps the sections at the top when they are shorter than the viewport, as they can be with
    // the groups closed.
    stack->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    // Reading order: the header's buttons, then the pillar groups.
    QWidget *previous = nullptr;
    // makeHeader creates the Refresh button only when there is a callback, hence the null check;
    // the chain then begins at Copy.
    for (QWidget *next :
        {static_cast<QWidget *>(m_refreshButton), static_cast<QWidget *>(m_copyButton),
            static_cast<QWidget *>(m_pdfButton), static_cast<QWidget *>(m_closeButton)}) {
        if (next == nullptr)
            continue;
        if (previous != nullptr)
            setTabOrder(previous, next);
        previous = next;
    }
    // previous is still the close button here, so the first pillar header follows it, and each
    // later header follows the one before.
    for (PillarGroup *group : m_pillars) {
        setTabOrder(previous, group->header());
        previous = group->header();
    }
    m_copyButton->setFocus();
}

AssessmentView::~AssessmentView() = default;

// Creates the header buttons and stores them in members, so it has to run before the constructor
// sets the tab order and the focus.
QWidget *AssessmentView::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 20, 20, 20);
    const QFont titleFont = styleFont(TextStyle::title2, true);
    row->addWidget(symbolLabel("wand.and.stars",
        QFontInfo(styleFont(TextStyle::title3)).pixelSize(), color(SystemColor::purple), header));
    // The layout already puts its own spacing between the two labels, so the spacer adds only what
    // is missing to 8: with a spacing of 6 it is 2 wide.
    row->addSpacing(8 - row->spacing());
    row->addWidget(textLabel(QStringLiteral("AI Assessment"), titleFont,
        palette().color(QPalette::WindowText), header, false));
    row->addStretch(1);
    if (m_onRefresh) {
        m_refreshButton = new CapsuleButton("arrow.clockwise", QStringLiteral("Refresh"), header);
        // The callback is copied to a local before reject(), so the call that follows reads no
        // member of a sheet that may be gone by then.
        connect(m_refreshButton, &QAbstractButton::clicked, this, [this] {
            // The sheet closes first; the refresh outlives it.
            const std::function<void()> refresh = m_onRefresh;
            reject();
            refresh();
        });
        row->addWidget(m_refreshButton);
    }
    m_copyButton = new CapsuleButton("doc.on.doc", QStringLiteral("Copy"), header);
    connect(m_copyButton, &QAbstractButton::clicked, this, &AssessmentView::copyToClipboard);
    row->addWidget(m_copyButton);
    m_pdfButton = new CapsuleButton("arrow.down.doc", QStringLiteral("PDF"), header);
    connect(m_pdfButton, &QAbstractButton::clicked, this, &AssessmentView::exportPDF);
    row->addWidget(m_pdfButton);
    m_closeButton = new CloseButton(header);
    connect(m_closeButton, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(m_closeButton);
    return header;
}

// Shows the summary as one wrapped plain-text label in a tinted panel, under its heading.
QWidget *AssessmentView::makeSummary(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(symbolAndText("doc.text.fill", QStringLiteral("Executive Summary"),
        styleFont(TextStyle::headline), palette().color(QPalette::WindowText), section));
    auto *box = new Panel(withAlpha(color(SystemColor::purple), 0.06), 10, section);
    auto *inner = new QVBoxLayout(box);
    inner->setContentsMargins(12, 12, 12, 12);
    inner->addWidget(textLabel(toQString(m_assessment.executiveSummary), styleFont(TextStyle::body),
        secondary(*this), box, true));
    stack->addWidget(box);
    return section;
}

// Builds one row per action in rank order, and records each row's two labels in m_actionRows for
// shownActions.
QWidget *AssessmentView::makePriorityActions(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    stack->addWidget(symbolAndText("checklist", QStringLiteral("Priority Actions"),
        styleFont(TextStyle::headline), palette().color(QPalette::WindowText), section));
    const QColor purple = color(SystemColor::purple);
    // actionsByRank returns a new vector, which the loop keeps alive until it ends; the labels
    // take their own text from it.
    for (const AIAssessment::PriorityAction &action : AssessmentText::actionsByRank(m_assessment)) {
        auto *row = new Panel(withAlpha(purple, 0.04), 8, section);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(10);
        const QFont rankFont = styleFont(TextStyle::caption, true);
        auto *rank = new Badge(u'#' + QString::number(action.rank), rankFont, purple, 7, 3, row);
        layout->addWidget(rank, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        QLabel *what = textLabel(toQString(action.action), styleFont(TextStyle::callout, true),
            palette().color(QPalette::WindowText), row, true);
        texts->addWidget(what);
        texts->addWidget(textLabel(QStringLiteral("Impact: ") + toQString(action.impact),
            styleFont(TextStyle::caption), secondary(*this), row, true));
        layout->addLayout(texts, 1);
        stack->addWidget(row);
        m_actionRows.emplace_back(rank, what);
    }
    return section;
}

// Reads the texts back from the labels rather than from m_assessment, so it reports what the sheet
// displays, in the displayed order, with the rank as "#1".
std::vector<std::pair<QString, QString>> AssessmentView::shownActions() const
{
    std::vector<std::pair<QString, QString>> shown;
    for (const auto &[rank, action] : m_actionRows)
        shown.emplace_back(rank->text(), action->text());
    return shown;
}

std::string AssessmentView::formatAsText() const
{
    return AssessmentText::format(m_assessment, m_projectName);
}

void AssessmentView::copyToClipboard()
{
    QGuiApplication::clipboard()->setText(toQString(formatAsText()));
    setCopiedFeedback(true);
    // With the sheet as context object, Qt drops the call if the sheet is destroyed before the
    // time is up.
    QTimer::singleShot(
        copiedFeedbackMilliseconds, Qt::PreciseTimer, this, [this] { setCopiedFeedback(false); });
}

// Changes the button and emits the signal only when the state really changes, so a second Copy
// while "Copied" still shows emits nothing more.
void AssessmentView::setCopiedFeedback(bool copied)
{
    if (copied == m_copiedFeedback)
        return;
    m_copiedFeedback = copied;
    // Valid because makeHeader creates m_copyButton as a CapsuleButton.
    auto *button = static_cast<CapsuleButton *>(m_copyButton);
    button->setSymbol(copied ? "checkmark" : "doc.on.doc");
    // "Copied" is wider than "Copy"; setText also makes the layout ask for the size hint again, so
    // the button grows and shrinks with its text.
    button->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    Q_EMIT copiedFeedbackChanged(copied);
}

void AssessmentView::exportPDF()
{
    // The printout shows the assessment as it is now; the dialog holds what it needs, so the
    // file is written even when the sheet has gone by the time the user picks a place.
    const std::string text = formatAsText();
    const std::string name = m_projectName;
    // Has no parent, as a child dialog would be destroyed together with the sheet. It deletes
    // itself on closing instead.
    auto *dialog = new QFileDialog(nullptr, QStringLiteral("Save Assessment"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("PDF (*.pdf)"));
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    // A project called "shop" is offered as "shop-assessment.pdf"; the default suffix above covers
    // a typed name that has no ending.
    dialog->selectFile(toQString(name) + QStringLiteral("-assessment.pdf"));
    // The dialog itself is the context object and the lambda holds copies of the text and the
    // name, not this, so it does not depend on the sheet.
    connect(dialog, &QFileDialog::fileSelected, dialog, [text, name](const QString &path) {
        if (path.isEmpty())
            return;
        // write returns a reason only on failure, so a successful save ends without a message.
        if (const std::optional<QString> reason = AssessmentPrintout::write(path, text, name)) {
            // The two-argument arg() fills both places in one pass, so a "%2" that happens to be
            // in the path is not replaced by the reason.
            auto *box = new QMessageBox(QMessageBox::Warning,
                QStringLiteral("The PDF was not saved"),
                QStringLiteral("%1 could not be written: %2").arg(path, *reason), QMessageBox::Ok);
            // The path and the reason are shown literally, even if they contain something that
            // looks like markup.
            box->setTextFormat(Qt::PlainText);
            box->setAttribute(Qt::WA_DeleteOnClose);
            // open() returns at once; the box lives on the heap and deletes itself when it is
            // closed.
            box->open();
        }
    });
    // Does not block: exportPDF returns while the dialog is still open, and the writing happens
    // later, when fileSelected arrives.
    dialog->show();
}
