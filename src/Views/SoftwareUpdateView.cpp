/*
 * Turns the update controller's state into what the window shows. The pure static functions map a
 * state or a pair of byte counts to texts, a bar fraction, a button list and the visibility of the
 * notes; refresh writes the results into widgets the constructor built once. The controller's
 * signals drive everything: a change of state runs the full refresh, a change of byte counts only
 * refreshProgress. A pressed button goes the other way, through press into the controller, and the
 * window changes only when the controller reports back. The buttons are the one part rebuilt while
 * running, so the keyboard focus is placed again after each rebuild.
 */
#include "Views/SoftwareUpdateView.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSPlainText.h"
#include "DesignSystem/ResourceLocator.h"
#include "DesignSystem/ToQString.h"
#include "Services/Update/UpdateService.h"
#include "Views/ByteCountFormatter.h"
#include "Views/Map/PlainLabel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int windowWidth = 460;
constexpr int padding = 20;
constexpr int iconSize = 52;
constexpr int headerSpacing = 14;
// What is left for the subtitle beside the icon: 460 - 2 * 20 - 52 - 14 = 354.
constexpr qreal subtitleWidth = windowWidth - 2 * padding - iconSize - headerSpacing;

QString versionText(const std::optional<std::string> &version)
{
    return version ? toQString(*version) : QStringLiteral("development build");
}

// The small indeterminate indicator of checking and installing: a turning arc.
class Spinner : public QWidget
{
public:
    explicit Spinner(QWidget *parent)
        : QWidget(parent)
    {
        // A fixed size keeps the column's layout from stretching the arc across the window.
        setFixedSize(16, 16);
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // 30 degrees every 50 ms makes twelve steps a turn, so one turn takes about 600 ms.
            // The remainder keeps the angle within 0 to 359.
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    // The timer runs only while the spinner is visible, so refresh starts and stops it merely by
    // calling setVisible, and a hidden spinner causes no repaints.
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen 2 wide reaches 1 to each side of its path. The inset of 2 leaves a ring of 12 by
        // 12 whose stroke stays inside the 16 by 16 widget.
        const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.setPen(QPen(Color::dsLine2, 2));
        painter.drawEllipse(ring);
        painter.setPen(QPen(Color::dsFgDim, 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counterclockwise. The negated start
        // therefore turns the arc clockwise as m_angle grows, and the span of 90 * 16 is a quarter
        // of the ring.
        painter.drawArc(ring, -m_angle * 16, 90 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

// The application's own icon at the icon's size, drawn for the screen's pixel density; an
// empty picture when the resources lack it.
QPixmap applicationIcon(qreal pixelRatio)
{
    const std::optional<QString> path
        = ResourceLocator::url(QStringLiteral("AppIcon"), QStringLiteral("svg"));
    QSvgRenderer renderer;
    if (!path || !renderer.load(*path))
        return {};
    // Sized in device pixels: at a ratio of 2 this is 104 by 104, which is shown as 52 by 52 once
    // the ratio is set below.
    QPixmap pixmap(QSize(iconSize, iconSize) * pixelRatio);
    // A new pixmap's pixels are uninitialised, so they are cleared before the picture is drawn
    // over them.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    // Painting has to end before the pixmap is changed and returned. The ratio is set only
    // afterwards, so that the renderer fills the pixmap in plain pixels.
    painter.end();
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

} // namespace

// Builds the widgets for all the states at once; refresh later shows and hides them. The
// controller is held by reference and has to outlive the window.
SoftwareUpdateView::SoftwareUpdateView(UpdateController &controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
{
    setWindowTitle(QStringLiteral("Software Update"));
    setObjectName(QStringLiteral("software-update"));
    setModal(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Color::dsBg);
    setPalette(palette);
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(16);
    // Ties the window's size to its content, so it shrinks and grows as refresh hides and shows
    // the notes, the download bar and the spinner. The user can't resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QHBoxLayout;
    header->setSpacing(headerSpacing);
    auto *icon = new QLabel(this);
    icon->setFixedSize(iconSize, iconSize);
    icon->setPixmap(applicationIcon(devicePixelRatioF()));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = plainLabel(QString(), DSFont::inter(16, FontWeight::semibold), Color::dsFg, this);
    texts->addWidget(m_title);
    m_subtitle = new DSPlainText(
        QString(), DSFont::inter(12.5, FontWeight::regular), Color::dsFgDim, subtitleWidth, this);
    m_subtitle->setSelectable(true);
    texts->addWidget(m_subtitle);
    header->addLayout(texts);
    header->addStretch(0);
    column->addLayout(header);

    m_notes = new QTextBrowser(this);
    m_notes->setFixedSize(windowWidth - 2 * padding, 190);
    m_notes->setOpenExternalLinks(true);
    // With this off, the browser follows no link itself and only emits anchorClicked, which leaves
    // the handler below to decide what is opened.
    m_notes->setOpenLinks(false);
    m_notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
        | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_notes->document()->setDocumentMargin(12);
    // The border's colour is written with its alpha, which the plain #rrggbb form would drop.
    m_notes->setStyleSheet(
        QStringLiteral("QTextBrowser { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(Color::dsBg1.name(QColor::HexRgb), Color::dsLine.name(QColor::HexArgb)));
    // Links open in the browser, and only web addresses are links at all.
    connect(m_notes, &QTextBrowser::anchorClicked, this, [](const QUrl &url) {
        if (url.scheme() == QStringLiteral("https") || url.scheme() == QStringLiteral("http"))
            QDesktopServices::openUrl(url);
    });
    column->addWidget(m_notes);

    m_download = new QWidget(this);
    auto *downloadColumn = new QVBoxLayout(m_download);
    downloadColumn->setContentsMargins(0, 0, 0, 0);
    downloadColumn->setSpacing(6);
    m_bar = new QProgressBar(m_download);
    // The bar takes whole numbers, so the fraction is scaled to a thousand steps, each a tenth of
    // a percent.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                       "QProgressBar::chunk { background: %2; border-radius: 3px; }")
            .arg(Color::dsBg3.name(), Color::dsAccent.name()));
    downloadColumn->addWidget(m_bar);
    m_progressLabel = plainLabel(
        QString(), DSFont::mono(11, FontWeight::regular), Color::dsFgDimmer, m_download);
    downloadColumn->addWidget(m_progressLabel);
    column->addWidget(m_download);

    m_spinner = new Spinner(this);
    column->addWidget(m_spinner);

    m_buttonRow = new QHBoxLayout;
    // The stretch comes first and stays in the row through every rebuild, which keeps the buttons
    // added after it at the trailing edge.
    m_buttonRow->addStretch(1);
    column->addLayout(m_buttonRow);

    setFixedWidth(windowWidth);
    // Connected by member function with this as the receiver, so the connections end with the
    // window while the controller lives on.
    connect(&m_controller, &UpdateController::stateChanged, this, &SoftwareUpdateView::refresh);
    connect(&m_controller, &UpdateController::downloadedBytesChanged, this,
        &SoftwareUpdateView::refreshProgress);
    connect(&m_controller, &UpdateController::totalBytesChanged, this,
        &SoftwareUpdateView::refreshProgress);
    // The controller may already be downloading or have failed when the window opens, so its
    // present state is shown without waiting for a signal. All widgets must exist by now.
    refresh();
}

SoftwareUpdateView *SoftwareUpdateView::openWindow()
{
    // Closing the window deletes it, and QPointer then turns null by itself, so the next call
    // builds a new window instead of using a dangling pointer.
    static QPointer<SoftwareUpdateView> window;
    if (!window) {
        window = new SoftwareUpdateView;
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QString SoftwareUpdateView::title(const State &state)
{
    // Empty when the state carries no release. Only the available, downloading and installing
    // texts use it.
    const QString version = state.release() ? toQString(state.release()->version) : QString();
    switch (state.kind()) {
    case State::Kind::idle:
    case State::Kind::checking:
        return QStringLiteral("Checking for updates…");
    case State::Kind::upToDate:
        return QStringLiteral("Nimbrel is up to date");
    case State::Kind::available:
        return QStringLiteral("Nimbrel ") + version + QStringLiteral(" is available");
    case State::Kind::downloading:
        return QStringLiteral("Downloading Nimbrel ") + version + QStringLiteral("…");
    case State::Kind::installing:
        return QStringLiteral("Installing Nimbrel ") + version + QStringLiteral("…");
    case State::Kind::failed:
        return QStringLiteral("The update didn't go through");
    }
    return {};
}

QString SoftwareUpdateView::subtitle(
    const State &state, const std::optional<std::string> &currentVersion)
{
    switch (state.kind()) {
    case State::Kind::idle:
    case State::Kind::checking:
        return QStringLiteral("Looking at ") + toQString(UpdateService::updateHost())
            + QStringLiteral(".");
    case State::Kind::upToDate:
        return QStringLiteral("Version ") + versionText(currentVersion)
            + QStringLiteral(" is the newest version.");
    case State::Kind::available:
        return QStringLiteral("You have version ") + versionText(currentVersion)
            + QStringLiteral(". Your projects and saved keys are kept.");
    case State::Kind::downloading:
        return QStringLiteral("You can keep working while it downloads.");
    case State::Kind::installing:
        return QStringLiteral("Checking the download's signature. Nimbrel will quit and reopen.");
    case State::Kind::failed:
        // A failure is explained in the state's own words; the title stays general.
        return toQString(state.message());
    }
    return {};
}

// The downloaded share as a number up to 1, for the bar. A total below 1 counts as unknown and
// gives 0, which also keeps the division from meeting a zero.
double SoftwareUpdateView::fraction(std::int64_t downloaded, std::int64_t total)
{
    if (total < 1)
        return 0;
    // Converted before dividing, since whole-number division would give 0 until the end: 3 of 8
    // bytes is 0.375. More bytes than the announced total stop at 1.
    return std::min(1.0, double(downloaded) / double(total));
}

QString SoftwareUpdateView::progressLabel(std::int64_t downloaded, std::int64_t total)
{
    QString label = ByteCountFormatter::fileSize(downloaded);
    // Without a known total the label shows the downloaded size alone.
    if (total >= 1)
        label += QStringLiteral(" of ") + ByteCountFormatter::fileSize(total);
    return label;
}

// Lists the buttons from left to right. rebuildButtons compares this list with the buttons in
// place, so equal states must give equal lists. An empty list means there is nothing to press, as
// while checking or installing.
std::vector<SoftwareUpdateView::Button> SoftwareUpdateView::buttons(const State &state)
{
    using Action = Button::Action;
    switch (state.kind()) {
    case State::Kind::available:
        // The flags follow the order of the struct: default, cancel, accent. Here Escape presses
        // the first button and Return the second.
        return {{QStringLiteral("Later"), Action::close, false, true},
            {QStringLiteral("Install Update"), Action::install, true, false, true}};
    case State::Kind::downloading:
        return {{QStringLiteral("Cancel"), Action::cancelDownload, false, true}};
    case State::Kind::failed:
        return {{QStringLiteral("Close"), Action::close, false, true},
            {QStringLiteral("Try Again"), Action::tryAgain, true, false}};
    case State::Kind::upToDate:
        // Not marked as cancel, yet Escape still closes the window here, through the fallback in
        // keyPressEvent.
        return {{QStringLiteral("OK"), Action::close, true, false}};
    case State::Kind::idle:
    case State::Kind::checking:
    case State::Kind::installing:
        return {};
    }
    return {};
}

bool SoftwareUpdateView::showsNotes(const State &state)
{
    const State::Kind kind = state.kind();
    // A failed state hides the notes even if it carries a release. The release is tested before
    // its notes are read.
    return (kind == State::Kind::available || kind == State::Kind::downloading
               || kind == State::Kind::installing)
        && state.release() && !state.release()->notes.empty();
}

// Replaces the document's whole content. Each span brings its own character format, while line
// breaks inside a span's text become new paragraphs.
void SoftwareUpdateView::fillNotes(
    QTextDocument &document, const std::vector<ReleaseNotesText::Span> &spans)
{
    document.clear();
    document.setDefaultFont(DSFont::inter(12.5, FontWeight::regular));
    QTextCursor cursor(&document);
    QTextBlockFormat block;
    block.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
    // A cleared document still has one empty block, so the first paragraph gets its line distance
    // here; later ones get it from insertBlock.
    cursor.setBlockFormat(block);
    for (const ReleaseNotesText::Span &span : spans) {
        QTextCharFormat format;
        // Code wins over strong for the font: a span that is both is set in regular mono, though
        // it still takes the brighter colour.
        format.setFont(span.code
                ? DSFont::mono(11.5, FontWeight::regular)
                : DSFont::inter(12.5, span.strong ? FontWeight::semibold : FontWeight::regular));
        // Has to follow setFont, which overwrites the italic setting along with the rest of the
        // font.
        format.setFontItalic(span.emphasis);
        format.setForeground(span.strong ? Color::dsFg : Color::dsFgDim);
        if (!span.link.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(span.link);
            // Set after the text colour, so a link looks like a link even when it is strong.
            format.setForeground(Color::dsAccent);
            format.setFontUnderline(true);
        }
        // Inserted as text: nothing in the notes is read as markup.
        const QStringList lines = span.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // A block is started only between pieces: "a\nb" puts b in a new paragraph, while a
            // span without a line break goes on in the current one. A text ending in a line break
            // leaves an empty last piece, so the next span starts on a fresh paragraph.
            if (i > 0)
                cursor.insertBlock(block);
            cursor.insertText(lines[i], format);
        }
    }
}

// Brings every widget in line with the controller's state. It can run any number of times for the
// same state, since notes and buttons are replaced only when they differ.
void SoftwareUpdateView::refresh()
{
    const State &state = m_controller.state();
    m_title->setText(title(state));
    m_subtitle->setText(subtitle(state, m_controller.currentVersion()));

    const bool notes = showsNotes(state);
    // The same release stays on show from the offer through download and installation. Filling the
    // box only for a different release keeps the reader's scroll position and selection across
    // those changes.
    if (notes && m_notesRelease != state.release()) {
        m_notesRelease = state.release();
        fillNotes(*m_notes->document(), ReleaseNotesText::formatted(state.release()->notes));
    }
    m_notes->setVisible(notes);
    m_download->setVisible(state.kind() == State::Kind::downloading);
    m_spinner->setVisible(
        state.kind() == State::Kind::checking || state.kind() == State::Kind::installing);
    // Done on a change of state as well, so the bar and its label are current when the download
    // part appears, even before the next byte count arrives.
    refreshProgress();
    rebuildButtons();
}

void SoftwareUpdateView::refreshProgress()
{
    const std::int64_t downloaded = m_controller.downloadedBytes();
    const std::int64_t total = m_controller.totalBytes();
    // Rounded to the nearest step: 1 of 3 bytes gives 333, 2 of 3 gives 667.
    m_bar->setValue(int(std::lround(fraction(downloaded, total) * 1000)));
    m_progressLabel->setText(progressLabel(downloaded, total));
}

void SoftwareUpdateView::rebuildButtons()
{
    const std::vector<Button> wanted = buttons(m_controller.state());
    // Compares lengths as well as entries, so two empty lists are equal. Leaving equal buttons in
    // place keeps their focus and a press that is under way.
    const bool same = std::equal(wanted.begin(), wanted.end(), m_buttons.begin(), m_buttons.end(),
        [](const Button &a, const auto &b) { return a == b.first; });
    if (same)
        return;
    // The pressed button may be among them, so they go once its click has returned.
    for (auto &[button, widget] : m_buttons) {
        widget->hide();
        // Taken out of the row at once, because deletion waits for the event loop and the old
        // buttons would otherwise take up space beside the new ones.
        m_buttonRow->removeWidget(widget);
        widget->deleteLater();
    }
    m_buttons.clear();
    for (const Button &button : wanted) {
        auto *widget = new QPushButton(button.title, this);
        // Qt makes push buttons in a dialog auto-default, which would let whichever has the focus
        // take over Return. Only the button marked isDefault may have it.
        widget->setAutoDefault(false);
        widget->setDefault(button.isDefault);
        if (button.accent) {
            // Border and padding add up to the same in both states, 1 + 3 and 2 + 2 vertically, 1
            // + 12 and 2 + 11 horizontally, so the button keeps its size when it gains the focus.
            widget->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                               " border-radius: 4px; padding: 3px 12px; }"
                               "QPushButton:pressed { background: %3; }"
                               // The keyboard's ring: dark, since an accent one would vanish
                               // on the fill.
                               "QPushButton:focus { border: 2px solid %2; padding: 2px 11px; }")
                    .arg(Color::dsAccent.name(), Color::dsAccentInk.name(),
                        Color::dsAccent.darker(115).name()));
        }
        // The action is captured by value, since button refers into the local list that is gone
        // when the click comes.
        connect(
            widget, &QPushButton::clicked, this, [this, action = button.action] { press(action); });
        m_buttonRow->addWidget(widget);
        // Shown now rather than when the layout gets to it, so that it can take the focus.
        if (isVisible())
            widget->show();
        m_buttons.emplace_back(button, widget);
    }
    placeKeyboardFocus();
}

void SoftwareUpdateView::placeKeyboardFocus()
{
    // The button Return presses, else the one Escape presses; a state without buttons keeps
    // the keyboard on the window rather than dropping it into the notes with a text cursor.
    QWidget *target = this;
    for (auto &[button, widget] : m_buttons) {
        if (button.isDefault) {
            target = widget;
            break;
        }
        // The search goes on after a cancel button, since a default one may follow: with an
        // offered update the first button is picked, then replaced by the second.
        if (button.isCancel)
            target = widget;
    }
    target->setFocus(Qt::OtherFocusReason);
}

void SoftwareUpdateView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The keyboard starts on the button Return presses, not in the notes.
    placeKeyboardFocus();
}

// Passes a button's action on. Apart from closing, nothing in the window changes here; the new
// look comes with the controller's stateChanged.
void SoftwareUpdateView::press(Button::Action action)
{
    switch (action) {
    case Button::Action::close:
        close();
        break;
    case Button::Action::install:
        m_controller.install();
        break;
    case Button::Action::cancelDownload:
        m_controller.cancel();
        break;
    case Button::Action::tryAgain:
        m_controller.check(false);
        break;
    }
}

// Handles Escape and Return itself instead of leaving them to QDialog, so that both follow the
// flags of the current buttons.
void SoftwareUpdateView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape is the cancel button where there is one; otherwise it closes the window.
        for (auto &[button, widget] : m_buttons) {
            if (button.isCancel) {
                widget->click();
                // Leaves the loop at once: the click can change the state and so rebuild
                // m_buttons, which would invalidate the iteration.
                return;
            }
        }
        close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (auto &[button, widget] : m_buttons) {
            if (button.isDefault) {
                widget->click();
                return;
            }
        }
        // Without a default button, as during a download, Return is swallowed and does nothing.
        return;
    }
    QDialog::keyPressEvent(event);
}
