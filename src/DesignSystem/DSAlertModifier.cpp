#include "DesignSystem/DSAlertModifier.h"

#include "DesignSystem/DSAlertView.h"
#include "DesignSystem/DSButton.h"
#include "DesignSystem/DSShadow.h"

#include <QEvent>
#include <QKeyEvent>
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
        , m_card(card)
        , m_window(window)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        // Keys go to the sheet rather than to whatever had focus in the window below.
        setFocusPolicy(Qt::StrongFocus);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(card, 0, Qt::AlignCenter);
        setGeometry(window->rect());
    }

    void fitWindow() { setGeometry(m_window->rect()); }

protected:
    // The keyboard's way out: Escape dismisses, Return presses the card's primary button, or
    // dismisses a card that has none. Keys a focused button of the card does not take arrive
    // here too.
    void keyPressEvent(QKeyEvent *event) override
    {
        DSButton *target = nullptr;
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
            target = m_card->dismissButton();
        else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            target = m_card->primaryButton() != nullptr ? m_card->primaryButton()
                                                        : m_card->dismissButton();
        if (target == nullptr) {
            QWidget::keyPressEvent(event);
            return;
        }
        target->click();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 102)); // black at 40 %
        DSShadow::paint(painter, QRectF(m_card->geometry()), DSAlertView::cornerRadius,
            QColor(0, 0, 0, 179), 60, QPointF(0, 30));
    }

private:
    DSAlertView *m_card;
    QWidget *m_window;
};

} // namespace

DSAlertModifier::DSAlertModifier(QWidget *view)
    : QObject(view)
    , m_view(view)
{ }

DSAlertModifier::~DSAlertModifier()
{
    // The view may be half destroyed by now; the sheet goes with its window in any case.
    if (m_sheet != nullptr)
        m_sheet->deleteLater();
}

void DSAlertModifier::setPresented(bool presented)
{
    if (presented == m_isPresented)
        return;
    m_isPresented = presented;
    if (presented)
        open();
    else
        close();
    Q_EMIT isPresentedChanged(presented);
}

void DSAlertModifier::open()
{
    // Without a card or a text there is nothing to show; the flag stays as the caller set it.
    if (!m_content && (!m_errorText || m_errorText->empty()))
        return;
    QWidget *window = m_view->window();
    m_card = new DSAlertView(
        m_content ? *m_content : DSAlertContent::from(*m_errorText, m_onRetry),
        [this] { setPresented(false); }, m_openSettings);
    auto *sheet = new Sheet(m_card, window);
    m_sheet = sheet;
    connect(sheet, &QObject::destroyed, this, [this, sheet] {
        if (m_sheet == sheet) {
            m_sheet = nullptr;
            m_card = nullptr;
        }
    });
    window->installEventFilter(this);
    m_focusBefore = window->focusWidget();
    sheet->show();
    sheet->raise();
    sheet->setFocus();
}

void DSAlertModifier::close()
{
    if (m_sheet == nullptr)
        return;
    QWidget *window = m_view->window();
    window->removeEventFilter(this);
    QWidget *focused = window->focusWidget();
    const bool sheetHasFocus
        = focused != nullptr && (focused == m_sheet || m_sheet->isAncestorOf(focused));
    QWidget *before = m_focusBefore.data();
    m_focusBefore = nullptr;
    m_sheet->hide();
    if (sheetHasFocus && before != nullptr && before->isVisible() && before->isEnabled())
        before->setFocus(Qt::OtherFocusReason);
    // The card's own button handler may still be running.
    m_sheet->deleteLater();
    m_sheet = nullptr;
    m_card = nullptr;
}

bool DSAlertModifier::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_sheet != nullptr && watched == m_view->window())
        static_cast<Sheet *>(m_sheet)->fitWindow();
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
