// nimbrel-gallery: every button style, size and pressed state, every pill, and the error card
// in each severity, on the application's background.
//   nimbrel-gallery OUT.png   draws them offscreen into one image
//   nimbrel-gallery           shows them in a window

#include "DesignSystem/Color.h"
#include "DesignSystem/DSAlertContent.h"
#include "DesignSystem/DSAlertView.h"
#include "DesignSystem/DSButton.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSFontRegistrar.h"
#include "DesignSystem/DSGhostButtonStyle.h"
#include "DesignSystem/DSPill.h"
#include "DesignSystem/DSPrimaryButtonStyle.h"
#include "DesignSystem/DSSecondaryButtonStyle.h"
#include "DesignSystem/DSShadow.h"
#include "DesignSystem/DSSymbol.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <iostream>
#include <memory>
#include <vector>

namespace {

// Plain text format stops QLabel from reading a text that looks like markup as rich text.
// palette() gives a copy, so the changed colour takes effect only through setPalette.
QLabel *caption(const QString &text, QWidget *parent, qreal size = 11)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(DSFont::mono(size, FontWeight::medium));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Color::dsFgDim);
    label->setPalette(palette);
    return label;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(DSFont::inter(17, FontWeight::bold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Color::dsFg);
    label->setPalette(palette);
    return label;
}

// The cards' backdrop: the dimmed window behind a sheet, with each card's shadow.
class CardStage : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The stage paints the shadows because a child widget cannot draw outside its own rectangle.
    // Qt paints children after their parent, so the cards cover the part beneath them. geometry()
    // is in the parent's coordinates, which fit this painter because the cards are direct children
    // of the stage.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Alpha 102 of 255 is black at 40 percent; the shadows' 179 is about 70 percent.
        painter.fillRect(rect(), QColor(0, 0, 0, 102));
        for (const auto *card : findChildren<DSAlertView *>()) {
            DSShadow::paint(painter, QRectF(card->geometry()), DSAlertView::cornerRadius,
                QColor(0, 0, 0, 179), 60, QPointF(0, 30));
        }
    }
};

// The constructor builds the whole page, but the buttons meant to look pressed are only noted
// there. settle() presses them, and is called after show() and before the page is drawn to an
// image.
class Gallery : public QWidget
{
public:
    Gallery()
    {
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        // With auto fill on, Qt paints the widget's background in the palette's Window colour.
        palette.setColor(QPalette::Window, Color::dsBg);
        setPalette(palette);

        auto *page = new QVBoxLayout(this);
        page->setContentsMargins(40, 32, 40, 40);
        page->setSpacing(18);

        page->addWidget(heading(QStringLiteral("Buttons"), this));
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(28);
        grid->setVerticalSpacing(26);
        // The numbers are cast to the Size enum of each button style in makeButton, so they must
        // follow the order in which those enums declare their sizes.
        const std::vector<std::pair<QString, int>> sizes
            = {{QStringLiteral("sm"), 0}, {QStringLiteral("md"), 1}, {QStringLiteral("lg"), 2}};
        // Column 0 holds the style names. Each size then takes two columns, normal and pressed: sm
        // has 1 and 2, md 3 and 4, lg 5 and 6.
        int column = 1;
        for (const auto &[name, index] : sizes) {
            grid->addWidget(caption(name, this), 0, column++, Qt::AlignLeft);
            grid->addWidget(
                caption(name + QStringLiteral(" pressed"), this), 0, column++, Qt::AlignLeft);
        }
        // The row number picks both the name here and the case in makeButton, so the two must keep
        // the same order. Grid row 0 is taken by the size captions, hence row + 1.
        for (int row = 0; row < 3; ++row) {
            static const char *const styleNames[] = {"primary", "secondary", "ghost"};
            grid->addWidget(caption(QString::fromLatin1(styleNames[row]), this), row + 1, 0);
            column = 1;
            for (const auto &[name, index] : sizes) {
                // Normal before pressed, in the order of the captions above the columns.
                for (const bool pressed : {false, true}) {
                    auto *button = makeButton(row, index);
                    if (pressed)
                        m_pressedButtons.push_back(button);
                    grid->addWidget(button, row + 1, column++, Qt::AlignLeft | Qt::AlignVCenter);
                }
            }
        }
        page->addLayout(grid);

        auto *labelled = new QHBoxLayout;
        labelled->setSpacing(16);
        auto *withSymbol = new DSButton(QStringLiteral("New project"),
            DSPrimaryButtonStyle(DSPrimaryButtonStyle::Size::lg), this);
        withSymbol->setSymbol("plus", 12, 8);
        labelled->addWidget(withSymbol);
        auto *exportButton = new DSButton(
            QStringLiteral("Export"), DSGhostButtonStyle(DSGhostButtonStyle::Size::sm), this);
        exportButton->setSymbol("square.and.arrow.up", 11, 6);
        labelled->addWidget(exportButton, 0, Qt::AlignVCenter);
        auto *assess = new DSButton(QStringLiteral("AI assess"),
            DSPrimaryButtonStyle(DSPrimaryButtonStyle::Size::sm), this);
        assess->setSymbol("sparkles", 11, 6);
        labelled->addWidget(assess, 0, Qt::AlignVCenter);
        auto *disabled = new DSButton(QStringLiteral("Disabled"),
            DSSecondaryButtonStyle(DSSecondaryButtonStyle::Size::md), this);
        disabled->setEnabled(false);
        labelled->addWidget(disabled, 0, Qt::AlignVCenter);
        labelled->addStretch();
        page->addLayout(labelled);

        page->addSpacing(10);
        page->addWidget(heading(QStringLiteral("Pills"), this));
        auto *pills = new QHBoxLayout;
        pills->setSpacing(10);
        const std::vector<std::pair<QString, DSPill::Kind>> kinds = {
            {QStringLiteral("us-east-1"), DSPill::Kind::neutral},
            {QStringLiteral("scanned"), DSPill::Kind::good},
            {QStringLiteral("stale"), DSPill::Kind::warn},
            {QStringLiteral("failed"), DSPill::Kind::crit},
            {QStringLiteral("42 resources"), DSPill::Kind::info},
            {QStringLiteral("new"), DSPill::Kind::accent},
        };
        for (const auto &[text, kind] : kinds)
            pills->addWidget(new DSPill(text, kind, this));
        pills->addStretch();
        page->addLayout(pills);

        page->addSpacing(10);
        page->addWidget(heading(QStringLiteral("Error card"), this));
        auto *stage = new CardStage(this);
        auto *cards = new QHBoxLayout(stage);
        // The deeper bottom margin leaves room for the shadows, which are shifted 30 down.
        cards->setContentsMargins(30, 30, 30, 70);
        cards->setSpacing(40);
        const auto noop = [] {};
        DSAlertContent info;
        info.severity = DSAlertContent::Severity::info;
        info.title = "A note for you";
        info.body = "Information cards use the second accent. No rule of the classifier makes one; "
                    "the card can still draw it.";
        const std::vector<DSAlertContent> contents = {
            DSAlertContent::from("OpenAI API (401): Incorrect API key provided: sk-...abcd.", noop),
            DSAlertContent::from(
                "Claude API (429): rate limit exceeded for this organisation", noop),
            info,
        };
        // The cards get empty callbacks, so their actions do nothing here. Having the stage as
        // parent is what lets its paintEvent find them and draw their shadows.
        for (const DSAlertContent &content : contents) {
            auto *card = new DSAlertView(
                content, [] {}, [] {}, stage);
            // Top alignment keeps a card at its own height instead of stretching it to that of the
            // tallest one.
            cards->addWidget(card, 0, Qt::AlignTop);
            m_cards.push_back(card);
        }
        cards->addStretch();
        page->addWidget(stage);
        page->addStretch();

        // Show the raw text of the first card, as a click on its disclosure would.
        if (m_cards.front()->rawToggle() != nullptr)
            static_cast<QAbstractButton *>(m_cards.front()->rawToggle())->click();
    }

    // Holds the pressed buttons down and lets their press animations run to the end.
    void settle()
    {
        // setDown changes the state without emitting pressed or clicked. repaint draws at once
        // rather than at the next turn of the event loop.
        for (DSButton *button : m_pressedButtons) {
            button->setDown(true);
            button->repaint();
        }
        // Animations advance only while events are processed, and in image mode no exec() follows,
        // so the loop is driven by hand for 400 ms.
        QDeadlineTimer deadline(400);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

private:
    // style is the grid row: 0 primary, 1 secondary, anything else ghost. The gallery is the
    // button's parent and deletes it.
    DSButton *makeButton(int style, int sizeIndex)
    {
        const QString label = QStringLiteral("Continue");
        switch (style) {
        case 0:
            return new DSButton(label,
                DSPrimaryButtonStyle(static_cast<DSPrimaryButtonStyle::Size>(sizeIndex)), this);
        case 1:
            return new DSButton(label,
                DSSecondaryButtonStyle(static_cast<DSSecondaryButtonStyle::Size>(sizeIndex)), this);
        default:
            return new DSButton(
                label, DSGhostButtonStyle(static_cast<DSGhostButtonStyle::Size>(sizeIndex)), this);
        }
    }

    // Neither list owns its widgets; they belong to their Qt parents.
    std::vector<DSButton *> m_pressedButtons;
    std::vector<DSAlertView *> m_cards;
};

} // namespace

int main(int argc, char **argv)
{
    // Any argument selects image mode, and the first one is the output path. The platform has to
    // be chosen before QApplication is constructed.
    const bool toImage = argc > 1;
    if (toImage && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // After QApplication, as Qt's font database needs the application object, and before the
    // Gallery, whose constructor already asks for fonts.
    DSFontRegistrar::registerBundledFonts();

    Gallery gallery;
    gallery.setWindowTitle(QStringLiteral("Nimbrel design system"));
    // expandedTo takes the larger value for width and height separately: a hint of 1500 × 800
    // gives 1500 × 900.
    gallery.resize(gallery.sizeHint().expandedTo(QSize(1400, 900)));

    if (!toImage) {
        gallery.show();
        gallery.settle();
        return QApplication::exec();
    }

    // Set before show(), so that the gallery is laid out and counts as visible to Qt without a
    // window appearing.
    gallery.setAttribute(Qt::WA_DontShowOnScreen);
    gallery.show();
    gallery.settle();
    QImage image(gallery.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before the widget is drawn over it.
    image.fill(Color::dsBg);
    gallery.render(&image);
    // The image format follows from the file name's suffix, so an unknown suffix ends here as well
    // as a path that can't be written.
    if (!image.save(QString::fromLocal8Bit(argv[1]))) {
        std::cerr << "nimbrel-gallery: could not write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
