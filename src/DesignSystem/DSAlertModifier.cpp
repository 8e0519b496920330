#include "DesignSystem/DSAlertModifier.h"

#include "DesignSystem/DSAlertView.h"
#include "DesignSystem/DSShadow.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The sheet: covers the whole window, dims it, and holds the card in its centre. It takes
// the clicks meant for the window below, so the card is modal for its window.
class Sheet : public QWidget
{
public:
    Sheet(DSAlertView *card, QWidget *window)
        : QWidget(window)
        , card_(card)
        , window_(window)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        // Keys go to the sheet rather than to whatever had focus in the window below.
        setFocusPolicy(Qt::StrongFocus);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(card, 0, Qt::AlignCenter);
        setGeometry(window->rect());
    }

    void fitWindow() { setGeometry(window_->rect()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 102)); // black at 40 %
        DSShadow::paint(painter, QRectF(card_->geometry()), DSAlertView::cornerRadius,
            QColor(0, 0, 0, 179), 60, QPointF(0, 30));
    }

private:
    DSAlertView *card_;
    QWidget *window_;
};

} // namespace

DSAlertModifier::DSAlertModifier(QWidget *view)
    : QObject(view)
    , view_(view)
{ }

DSAlertModifier::~DSAlertModifier()
{
    // The view may be half destroyed by now; the sheet goes with its window in any case.
    if (sheet_ != nullptr)
        sheet_->deleteLater();
}

void DSAlertModifier::setPresented(bool presented)
{
    if (presented == isPresented_)
        return;
    isPresented_ = presented;
    if (presented)
        open();
    else
        close();
    Q_EMIT isPresentedChanged(presented);
}

void DSAlertModifier::open()
{
    // Without a text there is nothing to show; the flag stays as the caller set it.
    if (!errorText_ || errorText_->empty())
        return;
    QWidget *window = view_->window();
    card_ = new DSAlertView(
        DSAlertContent::from(*errorText_, onRetry_), [this] { setPresented(false); },
        openSettings_);
    auto *sheet = new Sheet(card_, window);
    sheet_ = sheet;
    connect(sheet, &QObject::destroyed, this, [this, sheet] {
        if (sheet_ == sheet) {
            sheet_ = nullptr;
            card_ = nullptr;
        }
    });
    window->installEventFilter(this);
    sheet->show();
    sheet->raise();
    sheet->setFocus();
}

void DSAlertModifier::close()
{
    if (sheet_ == nullptr)
        return;
    view_->window()->removeEventFilter(this);
    sheet_->hide();
    // The card's own button handler may still be running.
    sheet_->deleteLater();
    sheet_ = nullptr;
    card_ = nullptr;
}

bool DSAlertModifier::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && sheet_ != nullptr && watched == view_->window())
        static_cast<Sheet *>(sheet_)->fitWindow();
    return QObject::eventFilter(watched, event);
}

DSAlertModifier *dsAlert(
    QWidget *view, std::optional<std::string> errorText, std::function<void()> onRetry)
{
    auto *modifier = new DSAlertModifier(view);
    modifier->setErrorText(std::move(errorText));
    modifier->setOnRetry(std::move(onRetry));
    return modifier;
}
