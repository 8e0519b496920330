#pragma once

#include "DesignSystem/DSButtonStyle.h"

#include <QAbstractButton>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QElapsedTimer;
class QTimer;
class QVariantAnimation;

// A push button drawn entirely by its DSButtonStyle, so the platform style never restyles or
// greys it. Its label is the text, optionally preceded by a symbol. What the button does
// stays with its clicked() signal.
class DSButton : public QAbstractButton
{
    Q_OBJECT

public:
    DSButton(const QString &text, const DSButtonStyle &style, QWidget *parent = nullptr);
    ~DSButton() override;

    const DSButtonStyle &buttonStyle() const { return *m_style; }
    void setButtonStyle(const DSButtonStyle &style);

    // A symbol before the text, `spacing` points apart. Without a size of its own it takes
    // the label's size; it always takes the label's colour.
    void setSymbol(
        std::string_view name, std::optional<qreal> size = std::nullopt, qreal spacing = 6);

    // A small spinning ring in the symbol's place (the platform's progress indicator), in the
    // label's colour, while an operation the button started runs.
    void setActivityIndicator(bool shown);
    bool showsActivityIndicator() const { return m_activityTimer != nullptr; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // 0 when released, 1 when fully pressed; between the two while a sinking press eases.
    qreal pressProgress() const { return m_pressProgress; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyStyle();
    void followPressedState();
    QSizeF labelSize() const;
    void paintLabel(QPainter &painter, const QRectF &body) const;

    std::unique_ptr<DSButtonStyle> m_style;
    std::string m_symbol;
    std::optional<qreal> m_symbolSize;
    qreal m_symbolSpacing = 6;
    QVariantAnimation *m_pressAnimation = nullptr;
    qreal m_pressProgress = 0;
    bool m_followsDown = false;
    QTimer *m_activityTimer = nullptr;
    std::unique_ptr<QElapsedTimer> m_activityClock;
};
