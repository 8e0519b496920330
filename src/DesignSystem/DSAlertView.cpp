/*
 * Builds the error card from a DSAlertContent and runs its buttons. The constructor lays out the
 * badge and texts, then the raw row if there is raw text, then the buttons, taking every part from
 * m_content, which is not changed afterwards. The card never closes itself: dismissing and opening
 * settings go through the callbacks passed in. The raw toggle, box and text are created together
 * or all stay null. toggleRaw() animates only the box's height, and the card's layout makes the
 * card follow.
 */
#include "DesignSystem/DSAlertView.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSButton.h"
#include "DesignSystem/DSEasing.h"
#include "DesignSystem/DSExactFont.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSGhostButtonStyle.h"
#include "DesignSystem/DSPlainText.h"
#include "DesignSystem/DSPrimaryButtonStyle.h"
#include "DesignSystem/DSShape.h"
#include "DesignSystem/DSSymbol.h"
#include "DesignSystem/ToQString.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Card geometry, in points. The 48-point indent of the lower rows is the badge's width plus
// the header's spacing, so they line up with the title.
constexpr int cardPadding = 22;
constexpr int badgeSize = 36;
constexpr int headerSpacing = 12;
constexpr int rowIndent = badgeSize + headerSpacing;
// 420 less 44 of padding and 48 of indent leaves 328 for the texts. The raw text gives up 10 more
// on each side and wraps at 308.
constexpr int columnWidth = DSAlertView::cardWidth - 2 * cardPadding - rowIndent; // 328
constexpr int rawPadding = 10;

// The symbol points at a string literal, so a Badge can be copied and kept without owning
// anything.
struct Badge
{
    const char *symbol;
    QColor tint;
};

Badge badgeFor(DSAlertContent::Severity severity)
{
    switch (severity) {
    case DSAlertContent::Severity::error:
        return {"exclamationmark.triangle.fill", Color::dsCrit};
    case DSAlertContent::Severity::warning:
        return {"exclamationmark.circle.fill", Color::dsWarn};
    case DSAlertContent::Severity::info:
        return {"info.circle.fill", Color::dsAccent2};
    }
    // Reached only by a value outside the three cases, which gets the error badge. The call goes
    // one level deep, since the error case returns at once.
    return badgeFor(DSAlertContent::Severity::error);
}

// Whatever is neither a retry nor a copy counts as "Open Settings". The last branch of
// handlePrimary() makes the same assumption, so a new kind of action has to be added in both
// places.
QString primaryLabel(const DSAlertContent::PrimaryAction &action)
{
    if (action.isRetry())
        return QStringLiteral("Retry");
    if (action.isCopyError())
        return QStringLiteral("Copy error");
    return QStringLiteral("Open Settings");
}

// The severity badge: a tinted disc with the severity's symbol, 2 points below the card's
// top padding.
class BadgeView : public QWidget
{
public:
    BadgeView(Badge badge, QWidget *parent)
        : QWidget(parent)
        , m_badge(badge)
    {
        // 36 by 38: the disc starts at y = 2 and ends at 38, just inside the widget.
        setFixedSize(badgeSize, badgeSize + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(0, 2, badgeSize, badgeSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::withOpacity(m_badge.tint, 0.12));
        painter.drawEllipse(disc);
        painter.setPen(QPen(Color::withOpacity(m_badge.tint, 0.35), 1.0));
        painter.setBrush(Qt::NoBrush);
        // A pen 1 point wide straddles its path, so the path is drawn in by half a point to keep
        // the ring's outer edge on the disc's edge.
        painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        DSSymbol::draw(painter, disc, m_badge.symbol, 15, m_badge.tint);
    }

private:
    Badge m_badge;
};

// "Show raw error" / "Hide raw error" with its chevron, drawn without button chrome.
class DisclosureButton : public QAbstractButton
{
public:
    explicit DisclosureButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        // Tab reaches the toggle, but a click on it leaves the keyboard's focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

    // Changes only the look; whether the raw text is open is decided in toggleRaw(). The two
    // labels differ in width, so the layout has to ask for the size again.
    void setExpanded(bool expanded)
    {
        m_expanded = expanded;
        setText(expanded ? DSAlertView::tr("Hide raw error") : DSAlertView::tr("Show raw error"));
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const DSExactFont font = textFont();
        // The same sum that paintEvent() draws by: chevron box, a gap of 4, then the text. Change
        // one and the other must follow, or the label is cut off or sits beside spare room.
        const qreal width = DSSymbol::boxSize(9) + 4 + font.horizontalAdvance(text());
        return QSize(static_cast<int>(std::ceil(width)),
            static_cast<int>(std::ceil(std::max(font.height(), DSSymbol::boxSize(9)))));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const qreal box = DSSymbol::boxSize(9);
        const qreal centreY = height() / 2.0;
        DSSymbol::draw(painter, QRectF(0, centreY - box / 2, box, box),
            m_expanded ? "chevron.down" : "chevron.right", 9, Color::dsFgDimmer);
        const DSExactFont font = textFont();
        painter.setPen(Color::dsFgDimmer);
        // The text is placed by its baseline. With a height of 14 and an ascent of 11 around a
        // centre of 7, the baseline is at 7 - 7 + 11 = 11.
        font.drawText(
            painter, QPointF(box + 4, centreY - font.height() / 2 + font.ascent()), text());
    }

private:
    static DSExactFont textFont()
    {
        return DSExactFont(DSFont::inter(11.5, FontWeight::regular), 11.5);
    }

    bool m_expanded = false;
};

// The box that holds the raw text: black at 35 % with a hairline border.
class RawBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The indent and the 6-point gap above lie inside the widget, so the gap disappears with
        // the box when it is collapsed. The margins of the box's layout include the same two
        // amounts.
        const QRectF box = QRectF(rect()).adjusted(rowIndent, 6, 0, 0);
        DSShape::fill(painter, box, 10, Color::withOpacity(Qt::black, 0.35));
        DSShape::strokeInside(painter, box, 10, Color::dsLine);
    }
};

} // namespace

DSAlertView::DSAlertView(DSAlertContent content, std::function<void()> onDismiss,
    std::function<void()> openSettings, QWidget *parent)
    : QWidget(parent)
    , m_content(std::move(content))
    , m_onDismiss(std::move(onDismiss))
    , m_openSettings(std::move(openSettings))
{
    // The corners outside the rounded shape must show what lies behind the card.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(cardWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column->setSpacing(0);
    // Keeps the card at its layout's size hint, so it grows and shrinks as the raw box does. The
    // width still comes to 420: 22 + 36 + 12 + 328 + 22.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // Header: badge and the title over the body.
    auto *header = new QHBoxLayout;
    header->setSpacing(headerSpacing);
    header->setAlignment(Qt::AlignTop);
    header->addWidget(new BadgeView(badgeFor(m_content.severity), this), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new QLabel(toQString(m_content.title), this);
    title->setObjectName(QStringLiteral("title"));
    // QLabel would otherwise guess the format, and a title that looks like markup would be
    // rendered instead of shown as written.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    // A wrapped label's height depends on its width, so the width is fixed for the layout to work
    // out the height.
    title->setFixedWidth(columnWidth);
    title->setFont(DSFont::inter(15, FontWeight::semibold));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, Color::dsFg);
    title->setPalette(titlePalette);
    texts->addWidget(title);
    auto *body = new DSPlainText(toQString(m_content.body), DSFont::inter(13, FontWeight::regular),
        Color::dsFgDim, columnWidth, this);
    body->setObjectName(QStringLiteral("body"));
    body->setExtraLineSpacing(2);
    texts->addWidget(body);
    header->addLayout(texts);
    column->addLayout(header);

    // The raw text behind its disclosure.
    if (m_content.rawError && !m_content.rawError->empty()) {
        column->addSpacing(12);
        auto *toggle = new DisclosureButton(this);
        // The toggle is created without a text; this call gives it its first label.
        toggle->setExpanded(false);
        m_rawToggle = toggle;
        auto *toggleRow = new QHBoxLayout;
        toggleRow->setContentsMargins(rowIndent, 0, 0, 0);
        toggleRow->addWidget(toggle);
        toggleRow->addStretch();
        column->addLayout(toggleRow);
        connect(toggle, &QAbstractButton::clicked, this, &DSAlertView::toggleRaw);

        m_rawBox = new RawBox(this);
        auto *boxLayout = new QVBoxLayout(m_rawBox);
        // Left 58, top 16, right and bottom 10. With the text's 308 this makes 376, the box's
        // fixed width of 48 + 328.
        boxLayout->setContentsMargins(
            rowIndent + rawPadding, 6 + rawPadding, rawPadding, rawPadding);
        m_rawText = new DSPlainText(toQString(*m_content.rawError),
            DSFont::mono(11.5, FontWeight::regular), Color::dsFgDim, columnWidth - 2 * rawPadding,
            m_rawBox);
        m_rawText->setObjectName(QStringLiteral("rawText"));
        m_rawText->setSelectable(true);
        boxLayout->addWidget(m_rawText);
        m_rawBox->setFixedWidth(rowIndent + columnWidth);
        // Collapsed to begin with: a hidden widget takes no room in the layout. The first
        // setFixedHeight() in toggleRaw() replaces this limit.
        m_rawBox->setMaximumHeight(0);
        m_rawBox->hide();
        column->addWidget(m_rawBox);
    }

    // Buttons at the trailing edge.
    column->addSpacing(14);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(rowIndent, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch();
    m_dismissButton
        = new DSButton(tr("Dismiss"), DSGhostButtonStyle(DSGhostButtonStyle::Size::sm), this);
    m_dismissButton->setObjectName(QStringLiteral("dismissButton"));
    // The callback runs straight from the member, so it must not delete the card before it
    // returns; DSAlertModifier puts the deletion off with deleteLater().
    connect(m_dismissButton, &QAbstractButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    buttons->addWidget(m_dismissButton);
    if (m_content.primary) {
        m_primaryButton = new DSButton(primaryLabel(*m_content.primary),
            DSPrimaryButtonStyle(DSPrimaryButtonStyle::Size::sm), this);
        m_primaryButton->setObjectName(QStringLiteral("primaryButton"));
        // The optional still holds its action at click time, because m_content is set once, in the
        // constructor.
        connect(m_primaryButton, &QAbstractButton::clicked, this,
            [this] { handlePrimary(*m_content.primary); });
        buttons->addWidget(m_primaryButton);
    }
    // The buttons sit straight in the card, not in a row widget of their own, so that the
    // primary button's glow is not cut off at the row's edges.
    column->addLayout(buttons);
}

void DSAlertView::toggleRaw()
{
    if (m_rawBox == nullptr)
        return;
    m_showRaw = !m_showRaw;
    // The cast holds because the toggle is created together with the box, and always as a
    // DisclosureButton.
    static_cast<DisclosureButton *>(m_rawToggle)->setExpanded(m_showRaw);

    // Taken from the layout, since the box itself may be collapsed at this moment and its own
    // height says nothing about the text.
    const int full = m_rawBox->layout()->sizeHint().height();
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(200);
    animation->setEasingCurve(DSEasing::easeOut());
    // For a text that needs 120 points, opening runs from 0 to 120 and closing from the box's
    // present height to 0.
    animation->setStartValue(m_showRaw ? 0 : m_rawBox->height());
    animation->setEndValue(m_showRaw ? full : 0);
    const bool opening = m_showRaw;
    // Shown before the first step so that the growth is visible; when closing, the box is hidden
    // only after it has shrunk.
    if (opening)
        m_rawBox->show();
    // Each step changes the box's fixed height, which makes the card's layout resize the card.
    // With the box as the context object, the connection ends if the box is destroyed first.
    connect(animation, &QVariantAnimation::valueChanged, m_rawBox,
        [box = m_rawBox](const QVariant &value) { box->setFixedHeight(value.toInt()); });
    connect(animation, &QVariantAnimation::finished, m_rawBox, [box = m_rawBox, opening] {
        if (!opening)
            box->hide();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Each branch dismisses through the copied callback. `action` refers into m_content and so lives
// only as long as the card.
void DSAlertView::handlePrimary(const DSAlertContent::PrimaryAction &action)
{
    // The card may be gone once it is dismissed, so everything needed afterwards is copied.
    const auto dismiss = m_onDismiss;
    if (const auto *retry = std::get_if<DSAlertContent::PrimaryAction::Retry>(&action.action)) {
        const auto callback = retry->callback;
        // Dismissal comes before the retry. A retry that fails at once may call
        // setPresented(true); if the card were still presented, that call would do nothing and the
        // dismissal after it would close the card, leaving the new failure unseen.
        if (dismiss)
            dismiss();
        if (callback)
            callback();
    } else if (const auto *copy
        = std::get_if<DSAlertContent::PrimaryAction::CopyError>(&action.action)) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        // The text belongs to the card, so it is handed to the clipboard before the dismissal.
        clipboard->setText(toQString(copy->text));
        if (dismiss)
            dismiss();
    } else {
        const auto openSettings = m_openSettings;
        if (dismiss)
            dismiss();
        // Without a callback the button only dismisses the card.
        if (openSettings)
            openSettings();
    }
}

void DSAlertView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only what lies within the card's rectangle is painted here, the border included. The shadow
    // falls outside it, so the sheet below paints that, using the same cornerRadius.
    const QRectF card(rect());
    DSShape::fill(painter, card, cornerRadius, Color::dsElev2);
    DSShape::strokeInside(painter, card, cornerRadius, Color::dsLine2);
}
