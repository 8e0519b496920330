#pragma once

#include "DesignSystem/DSButtonStyle.h"

#include <QAbstractButton>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

    const DSButtonStyle &buttonStyle() const { return *style_; }
    void setButtonStyle(const DSButtonStyle &style);

    // A symbol before the text, `spacing` points apart. Without a size of its own it takes
    // the label's size; it always takes the label's colour.
    void setSymbol(
        std::string_view name, std::optional<qreal> size = std::nullopt, qreal spacing = 6);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // 0 when released, 1 when fully pressed; between the two while a sinking press eases.
    qreal pressProgress() const { return pressProgress_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyStyle();
    void followPressedState();
    QSizeF labelSize() const;
    void paintLabel(QPainter &painter, const QRectF &body) const;

    std::unique_ptr<DSButtonStyle> style_;
    std::string symbol_;
    std::optional<qreal> symbolSize_;
    qreal symbolSpacing_ = 6;
    QVariantAnimation *pressAnimation_ = nullptr;
    qreal pressProgress_ = 0;
    bool followsDown_ = false;
};
