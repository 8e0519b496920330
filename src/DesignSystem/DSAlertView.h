#pragma once

#include "DesignSystem/DSAlertContent.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class DSButton;
class DSPlainText;
class QLabel;

// The error card: a severity badge, the title and explanation, the raw error text behind a
// disclosure, "Dismiss" and at most one primary button.
class DSAlertView : public QWidget
{
    Q_OBJECT

public:
    // `openSettings` brings up the Settings window (the card's "Open Settings" action).
    DSAlertView(DSAlertContent content, std::function<void()> onDismiss,
        std::function<void()> openSettings, QWidget *parent = nullptr);

    static constexpr int cardWidth = 420;
    static constexpr qreal cornerRadius = 18;

    const DSAlertContent &content() const { return content_; }
    bool showRaw() const { return showRaw_; }

    // The card's parts, for the presenting code and for tests; the raw row and the primary
    // button exist only when the content has them.
    DSButton *dismissButton() const { return dismissButton_; }
    DSButton *primaryButton() const { return primaryButton_; }
    QWidget *rawToggle() const { return rawToggle_; }
    DSPlainText *rawText() const { return rawText_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void toggleRaw();
    void handlePrimary(const DSAlertContent::PrimaryAction &action);

    DSAlertContent content_;
    std::function<void()> onDismiss_;
    std::function<void()> openSettings_;
    bool showRaw_ = false;
    DSButton *dismissButton_ = nullptr;
    DSButton *primaryButton_ = nullptr;
    QWidget *rawToggle_ = nullptr;
    DSPlainText *rawText_ = nullptr;
    QWidget *rawBox_ = nullptr;
};
