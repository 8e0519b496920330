#pragma once

#include <QObject>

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

    bool isPresented() const { return isPresented_; }
    void setPresented(bool presented);

    std::optional<std::string> errorText() const { return errorText_; }
    void setErrorText(std::optional<std::string> text) { errorText_ = std::move(text); }

    void setOnRetry(std::function<void()> onRetry) { onRetry_ = std::move(onRetry); }

    // What "Open Settings" runs: bringing up the application's Settings window.
    void setOpenSettings(std::function<void()> openSettings)
    {
        openSettings_ = std::move(openSettings);
    }

    // The card on screen, or none.
    DSAlertView *card() const { return card_; }

Q_SIGNALS:
    void isPresentedChanged(bool isPresented);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open();
    void close();

    // The modifier is the view's child, so the view outlives it.
    QWidget *view_;
    bool isPresented_ = false;
    std::optional<std::string> errorText_;
    std::function<void()> onRetry_;
    std::function<void()> openSettings_;
    // The sheet on screen and its card; cleared when the sheet goes.
    QWidget *sheet_ = nullptr;
    DSAlertView *card_ = nullptr;
};

// Attaches the error card to `view`; the returned modifier is owned by the view.
DSAlertModifier *dsAlert(QWidget *view, std::optional<std::string> errorText = std::nullopt,
    std::function<void()> onRetry = {});
