/*
 * Lays out the inspector of one resource as a scrolling column of titled groups. The constructor
 * works out the content, then walks its sections in order, taking the next title whenever a
 * section has rows. DetailBuilder makes the headers and rows, SectionGroup stacks the rows with
 * lines between them, and DetailText wraps or shortens long values and reports the height it needs
 * at a given width. Widgets and rows are made without a parent and get their owner when they are
 * added to a layout or to the scroll area.
 */
#include "Views/Map/ResourceDetailView.h"

#include "DesignSystem/DSPlainText.h"
#include "DesignSystem/DSSymbol.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/ToQString.h"
#include "Views/Map/PlainLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace {

constexpr int inspectorMinimumWidth = 280;
// Both the width the inspector asks for and the cap on the width a single text asks for.
constexpr int idealWidth = 320;

// The platform's text styles, from the application font: body, and the smaller caption.
QFont bodyFont()
{
    return QFont();
}

QFont captionFont(bool monospaced)
{
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    // Scaled from the application font even for the monospaced face, so both captions match in
    // size: 13 points become 10.
    font.setPointSizeF(QFont().pointSizeF() * 10 / 13);
    return font;
}

QColor secondaryColor(const QWidget &widget)
{
    QColor color = widget.palette().color(QPalette::WindowText);
    // Derived from the text colour, so it suits light and dark palettes alike.
    color.setAlphaF(0.55F);
    return color;
}

QLabel *plainLabel(const std::string &text, const QFont &font, const QColor &color)
{
    // Calls the QString overload from PlainLabel.h, not itself. This function hides that one from
    // ordinary lookup; it is found through its Qt argument types.
    return plainLabel(toQString(text), font, color);
}

QLabel *symbolLabel(AWSServiceType kind, qreal size)
{
    auto *label = new QLabel;
    label->setPixmap(DSSymbol::pixmap(iconSystemName(kind), size,
        SystemColors::color(tintColor(kind)), label->devicePixelRatioF()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Plain text that wraps to its width (inside long words too), can be selected, and when given
// a line limit is cut at the end of that line with an ellipsis.
class DetailText : public QTextEdit
{
public:
    DetailText(const std::string &text, const QFont &font, const QColor &color,
        std::optional<int> lineLimit, bool selectable)
        : m_text(toQString(text))
        , m_lineLimit(lineLimit)
    {
        setUpPlainTextEdit(*this, font, color);
        setContextMenuPolicy(selectable ? Qt::DefaultContextMenu : Qt::NoContextMenu);
        setTextInteractionFlags(selectable
                ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                : Qt::NoTextInteraction);
        setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
        viewport()->setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
        // Layouts ask for heightForWidth() only when the policy says that the height depends on
        // the width.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // Starts with the whole text; the line limit is applied in resizeEvent(), once there is a
        // width.
        setPlainText(m_text);
    }

    // The text as shown: the whole of it, or the part that fits the line limit.
    QString shownText() const { return toPlainText(); }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        // Measures in a scratch document, so that asking for a height leaves the shown text and
        // its selection alone. Font and text option are copied from the widget because both decide
        // where lines break.
        QTextDocument measure;
        measure.setDocumentMargin(0);
        measure.setDefaultFont(font());
        measure.setDefaultTextOption(document()->defaultTextOption());
        // Measures the text as cut for this width, not the text now shown, which may have been cut
        // for another width.
        measure.setPlainText(fitted(width));
        measure.setTextWidth(width);
        // Rounded up, since a fraction lost here would clip the last line.
        return static_cast<int>(std::ceil(measure.documentLayout()->documentSize().height()));
    }

    QSize sizeHint() const override
    {
        // The width of the text on one line, with 2 points to spare so that text which just fits
        // does not wrap. An advance of 100.3 asks for 103; one of 400 asks for 320 and the height
        // of the wrapped text.
        const int width
            = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text)));
        return {std::min(width + 2, idealWidth), heightForWidth(std::min(width + 2, idealWidth))};
    }

    QSize minimumSizeHint() const override { return {40, heightForWidth(40)}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // Cut afresh from the full text, so widening the inspector brings back words that a
        // narrower width had removed.
        const QString shown = fitted(width());
        // Setting the text drops the selection and lays the document out again, so it is left
        // alone when the cut is the same.
        if (shown != toPlainText())
            setPlainText(shown);
        QTextEdit::resizeEvent(event);
    }

private:
    // The text cut to the line limit at this width.
    QString fitted(int width) const
    {
        // Without a limit, or before there is a width, the text stays whole.
        if (!m_lineLimit || width <= 0)
            return m_text;
        QTextLayout layout(m_text, font());
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        int lastStart = 0;
        bool cut = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides where this line ends, and so where the next one starts; it has to
            // be set before another line is created.
            line.setLineWidth(width);
            // Remembers where the last permitted line starts. One line more proves that the text
            // does not fit, and the loop can stop there. With a limit of 3, exactly three lines
            // come back unchanged; a fourth leads to a cut.
            if (++lines == *m_lineLimit)
                lastStart = line.textStart();
            if (lines > *m_lineLimit) {
                cut = true;
                break;
            }
        }
        layout.endLayout();
        if (!cut)
            return m_text;
        QString rest = m_text.mid(lastStart);
        // The remainder has to become a single line: a line break left in it would carry the text
        // past the limit.
        rest.replace(u'\n', u' ');
        return m_text.left(lastStart)
            + QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, width);
    }

    // The full text, kept because the document may hold a shortened one.
    QString m_text;
    std::optional<int> m_lineLimit;
};

// One group of rows on a rounded background, as a grouped form draws its sections.
class SectionGroup : public QWidget
{
public:
    SectionGroup()
    {
        m_rows = new QVBoxLayout(this);
        m_rows->setContentsMargins(10, 4, 10, 4);
        m_rows->setSpacing(0);
    }

    // Takes over the row and puts it in a widget of its own. A line goes before each row but the
    // first, so three rows make five items in the layout.
    void addRow(QLayout *row)
    {
        if (m_rows->count() > 0) {
            auto *line = new QFrame;
            line->setFixedHeight(1);
            // paintEvent() finds the lines by this name and paints them itself, so the two strings
            // must stay the same.
            line->setObjectName(QStringLiteral("separator"));
            m_rows->addWidget(line);
        }
        auto *holder = new QWidget;
        // Sets the spacing above and below for every kind of row, replacing margins the row came
        // with.
        row->setContentsMargins(0, 6, 0, 6);
        holder->setLayout(row);
        m_rows->addWidget(holder);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fill and lines are faint tints of the text colour, read at each paint, so they follow a
        // change of palette.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.05F);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.08F);
        // The search stops at direct children, which leaves out widgets inside the rows.
        for (const QFrame *separator :
            findChildren<QFrame *>(QStringLiteral("separator"), Qt::FindDirectChildrenOnly))
            painter.fillRect(separator->geometry(), line);
    }

private:
    QVBoxLayout *m_rows;
};

// Fills one page from top to bottom. It is needed only while the page is being built: what it adds
// belongs to the page, and the colours it hands out are read from the page's palette once, at the
// start.
class DetailBuilder
{
public:
    explicit DetailBuilder(QWidget *page)
        : m_page(page)
        , m_layout(new QVBoxLayout(page))
        , m_secondary(secondaryColor(*page))
        , m_text(page->palette().color(QPalette::WindowText))
    {
        m_layout->setContentsMargins(14, 12, 14, 14);
        m_layout->setSpacing(4);
    }

    SectionGroup *section(const std::string &title)
    {
        // Extra space between sections, none above the first.
        if (m_layout->count() > 0)
            m_layout->addSpacing(10);
        QFont font = captionFont(false);
        font.setWeight(QFont::DemiBold);
        QLabel *header = plainLabel(title, font, m_secondary);
        header->setObjectName(QStringLiteral("sectionHeader"));
        header->setContentsMargins(10, 0, 0, 0);
        m_layout->addWidget(header);
        auto *group = new SectionGroup;
        m_layout->addWidget(group);
        return group;
    }

    // A title on the leading side and its content on the trailing side.
    QHBoxLayout *labelled(const std::string &title, QWidget *content)
    {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        QLabel *label = plainLabel(title, bodyFont(), m_text);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        row->addWidget(label, 0, Qt::AlignTop);
        // The content alone stretches, so spare width goes to the value and not to the title.
        row->addWidget(content, 1);
        return row;
    }

    QWidget *kindLabel(AWSServiceType kind)
    {
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        // The stretch pushes symbol and text to the trailing side, in line with the right-aligned
        // values of the other rows.
        row->addStretch(1);
        const QColor tint = SystemColors::color(tintColor(kind));
        row->addWidget(symbolLabel(kind, bodyFont().pointSizeF()));
        row->addWidget(plainLabel(std::string(rawValue(kind)), bodyFont(), tint));
        return box;
    }

    // A symbol followed by a name over a dimmed second line.
    QHBoxLayout *iconRow(const ResourceDetailContent::RelatedResource &resource)
    {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(
            symbolLabel(resource.serviceType, bodyFont().pointSizeF()), 0, Qt::AlignVCenter);
        auto *block = new QVBoxLayout;
        block->setSpacing(2);
        block->addWidget(new DetailText(resource.name, bodyFont(), m_text, std::nullopt, false));
        block->addWidget(
            new DetailText(resource.detail, captionFont(false), m_secondary, std::nullopt, false));
        row->addLayout(block, 1);
        return row;
    }

    QWidget *page() const { return m_page; }
    QVBoxLayout *layout() const { return m_layout; }
    QColor secondary() const { return m_secondary; }
    QColor text() const { return m_text; }

private:
    QWidget *m_page;
    QVBoxLayout *m_layout;
    QColor m_secondary;
    QColor m_text;
};

DetailText *trailingText(const std::string &text, const QFont &font, const QColor &color,
    std::optional<int> lineLimit, bool selectable)
{
    auto *content = new DetailText(text, font, color, lineLimit, selectable);
    content->setAlignment(Qt::AlignRight);
    // The option sits on the document because heightForWidth() copies it from there. Its wrap mode
    // must be the one that fitted() uses, or the lines counted for the limit would differ from the
    // lines shown.
    QTextOption option = content->document()->defaultTextOption();
    option.setAlignment(Qt::AlignRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    content->document()->setDefaultTextOption(option);
    return content;
}

} // namespace

ResourceDetailView::ResourceDetailView(
    const AWSResource &resource, std::shared_ptr<const InfrastructureGraph> graph, QWidget *parent)
    : QScrollArea(parent)
    , m_content(ResourceDetailContent::make(resource, graph.get()))
{
    // The page takes the viewport's width, so long texts wrap and no sideways scrolling is needed.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumWidth(inspectorMinimumWidth);

    auto *page = new QWidget;
    DetailBuilder build(page);
    const std::vector<std::string> titles = m_content.sectionTitles();
    // Each section below moves this on by one. With properties and two children but no parent or
    // associations, the titles are Resource, Properties and Contains (2), and the skipped sections
    // take none. A condition that differed from sectionTitles() would put headers over the wrong
    // rows or run past the end.
    auto title = titles.begin();

    SectionGroup *group = build.section(*title++);
    group->addRow(build.labelled("Type", build.kindLabel(m_content.serviceType)));
    group->addRow(build.labelled(
        "ID", trailingText(m_content.id, captionFont(true), build.text(), std::nullopt, true)));
    group->addRow(build.labelled(
        "Name", trailingText(m_content.name, bodyFont(), build.secondary(), std::nullopt, false)));

    if (!m_content.properties.empty()) {
        group = build.section(*title++);
        for (const auto &property : m_content.properties) {
            // A long value is cut to three lines. Selecting and copying work on the text shown, so
            // a cut value is copied with its ellipsis.
            group->addRow(build.labelled(property.title,
                trailingText(property.value, captionFont(false), build.text(), 3, true)));
        }
    }
    if (m_content.parent) {
        group = build.section(*title++);
        group->addRow(build.iconRow(*m_content.parent));
    }
    if (!m_content.associations.empty()) {
        group = build.section(*title++);
        for (const auto &association : m_content.associations) {
            if (association.resource) {
                group->addRow(build.iconRow(*association.resource));
            } else {
                // The graph does not hold this resource, so the id stands alone, without symbol or
                // name.
                auto *row = new QHBoxLayout;
                row->addWidget(new DetailText(
                    association.id, captionFont(true), build.text(), std::nullopt, false));
                group->addRow(row);
            }
        }
    }
    if (!m_content.contains.empty()) {
        group = build.section(*title++);
        for (const auto &child : m_content.contains)
            group->addRow(build.iconRow(child));
    }
    // Takes up spare height, so that a short page keeps its groups at the top.
    build.layout()->addStretch(1);
    // Comes last because the scroll area expects a widget that already has its layout; it also
    // takes ownership of the page.
    setWidget(page);
}

QSize ResourceDetailView::sizeHint() const
{
    // The width stays the same whatever the content; the height is the scroll area's own.
    return {idealWidth, QScrollArea::sizeHint().height()};
}
