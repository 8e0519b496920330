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

    const DSAlertContent &content() const { return m_content; }
    bool showRaw() const { return m_showRaw; }

    // The card's parts, for the presenting code and for tests; the raw row and the primary
    // button exist only when the content has them.
    DSButton *dismissButton() const { return m_dismissButton; }
    DSButton *primaryButton() const { return m_primaryButton; }
    QWidget *rawToggle() const { return m_rawToggle; }
    DSPlainText *rawText() const { return m_rawText; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void toggleRaw();
    void handlePrimary(const DSAlertContent::PrimaryAction &action);

    DSAlertContent m_content;
    std::function<void()> m_onDismiss;
    std::function<void()> m_openSettings;
    bool m_showRaw = false;
    DSButton *m_dismissButton = nullptr;
    DSButton *m_primaryButton = nullptr;
    QWidget *m_rawToggle = nullptr;
    DSPlainText *m_rawText = nullptr;
    QWidget *m_rawBox = nullptr;
};
