#pragma once

#include "DesignSystem/DSAlertContent.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

class DSAlertView;
class QWidget;

// Presents the error card over the window of a view, on a dimmed backdrop, while
// `isPresented` is true. The card is classified afresh from the current error text and retry
// callback each time it opens; its buttons close it by setting `isPresented` to false.
class DSAlertModifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented WRITE setPresented NOTIFY isPresentedChanged)

public:
    explicit DSAlertModifier(QWidget *view);
    ~DSAlertModifier() override;

    bool isPresented() const { return m_isPresented; }
    void setPresented(bool presented);

    std::optional<std::string> errorText() const { return m_errorText; }
    void setErrorText(std::optional<std::string> text) { m_errorText = std::move(text); }

    void setOnRetry(std::function<void()> onRetry) { m_onRetry = std::move(onRetry); }

    // A card made by the caller, shown in place of one classified from the error text: for a
    // failure of the application's own (a file that could not be saved), whose text the rules
    // for the AWS and AI providers' texts would misread (a file named "network-hub.pdf" is no
    // unreachable network).
    void setContent(std::optional<DSAlertContent> content) { m_content = std::move(content); }

    // What "Open Settings" runs: bringing up the application's Settings window.
    void setOpenSettings(std::function<void()> openSettings)
    {
        m_openSettings = std::move(openSettings);
    }

    // The card on screen, or none.
    DSAlertView *card() const { return m_card; }

Q_SIGNALS:
    void isPresentedChanged(bool isPresented);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open();
    void close();

    // The modifier is the view's child, so the view outlives it.
    QWidget *m_view;
    bool m_isPresented = false;
    std::optional<std::string> m_errorText;
    std::function<void()> m_onRetry;
    std::function<void()> m_openSettings;
    std::optional<DSAlertContent> m_content;
    // The sheet on screen and its card; cleared when the sheet goes.
    QWidget *m_sheet = nullptr;
    DSAlertView *m_card = nullptr;
    // What had the keyboard's focus in the window when the card opened; it gets it back.
    QPointer<QWidget> m_focusBefore;
};

// Attaches the error card to `view`; the returned modifier is owned by the view.
DSAlertModifier *dsAlert(QWidget *view, std::optional<std::string> errorText = std::nullopt,
    std::function<void()> onRetry = {});
