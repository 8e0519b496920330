#include "DesignSystem/DSButton.h"

#include "DesignSystem/DSEasing.h"
#include "DesignSystem/DSShadow.h"
#include "DesignSystem/DSSymbol.h"

#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Draws a sinking button's glow and its press transform. Both reach outside the button's
// own rectangle (the glow by its blur, the press by its offset), which only an effect may.
class PressAndGlowEffect : public QGraphicsEffect
{
public:
    explicit PressAndGlowEffect(DSButton *button)
        : QGraphicsEffect(button)
        , button_(button)
    { }

    QRectF boundingRectFor(const QRectF &rect) const override
    {
        const DSButtonStyle &style = button_->buttonStyle();
        const auto glow = style.glow();
        const auto press = style.press();
        const qreal reach = glow ? 1.5 * glow->blurRadius + 2 : 0;
        const qreal dx = glow ? std::abs(glow->offset.x()) : 0;
        const qreal dy
            = (glow ? std::abs(glow->offset.y()) : 0) + (press ? press->pressedOffset : 0);
        return rect.adjusted(-reach - dx, -reach - dy, reach + dx, reach + dy);
    }

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
        if (source.isNull())
            return;
        const QRectF body(QPointF(offset), source.deviceIndependentSize());
        const DSButtonStyle &style = button_->buttonStyle();

        painter->save();
        if (const auto press = style.press()) {
            const qreal progress = button_->pressProgress();
            const qreal scale = 1.0 - (1.0 - press->pressedScale) * progress;
            const QPointF centre = body.center();
            painter->translate(centre.x(), centre.y() + press->pressedOffset * progress);
            painter->scale(scale, scale);
            painter->translate(-centre.x(), -centre.y());
        }
        if (const auto glow = style.glow()) {
            DSShadow::paint(*painter, body, style.cornerRadius(body), glow->color, glow->blurRadius,
                glow->offset);
        }
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(offset, source);
        painter->restore();
    }

private:
    // The button owns its effect, so it outlives it.
    DSButton *button_;
};

} // namespace

DSButton::DSButton(const QString &text, const DSButtonStyle &style, QWidget *parent)
    : QAbstractButton(parent)
    , style_(style.clone())
{
    setText(text);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    pressAnimation_ = new QVariantAnimation(this);
    pressAnimation_->setEasingCurve(DSEasing::easeOut());
    connect(pressAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        pressProgress_ = value.toReal();
        if (graphicsEffect() != nullptr)
            graphicsEffect()->update();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, &DSButton::followPressedState);
    connect(this, &QAbstractButton::released, this, &DSButton::followPressedState);
    applyStyle();
}

DSButton::~DSButton() = default;

void DSButton::setButtonStyle(const DSButtonStyle &style)
{
    style_ = style.clone();
    applyStyle();
}

void DSButton::applyStyle()
{
    pressAnimation_->stop();
    pressProgress_ = isDown() ? 1 : 0;
    followsDown_ = isDown();
    if (style_->press() || style_->glow()) {
        if (dynamic_cast<PressAndGlowEffect *>(graphicsEffect()) == nullptr)
            setGraphicsEffect(new PressAndGlowEffect(this));
    } else {
        setGraphicsEffect(nullptr);
    }
    setFont(style_->labelFont());
    updateGeometry();
    update();
}

void DSButton::setSymbol(std::string_view name, std::optional<qreal> size, qreal spacing)
{
    symbol_ = std::string(name);
    symbolSize_ = size;
    symbolSpacing_ = spacing;
    updateGeometry();
    update();
}

void DSButton::followPressedState()
{
    const bool down = isDown();
    if (down == followsDown_)
        return;
    followsDown_ = down;
    const auto press = style_->press();
    if (!press) {
        pressProgress_ = down ? 1 : 0;
        update();
        return;
    }
    pressAnimation_->stop();
    pressAnimation_->setStartValue(pressProgress_);
    pressAnimation_->setEndValue(down ? 1.0 : 0.0);
    pressAnimation_->setDuration(static_cast<int>(std::lround(press->pressSeconds * 1000)));
    pressAnimation_->start();
}

QSizeF DSButton::labelSize() const
{
    const QFontMetricsF metrics(style_->labelFont());
    qreal width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    qreal height = metrics.height();
    if (!symbol_.empty()) {
        const qreal box = DSSymbol::boxSize(symbolSize_.value_or(style_->metrics().labelSize));
        width += box + (text().isEmpty() ? 0 : symbolSpacing_);
        height = std::max(height, box);
    }
    return {width, height};
}

QSize DSButton::sizeHint() const
{
    const QSizeF label = labelSize();
    const DSButtonMetrics &m = style_->metrics();
    return QSize(static_cast<int>(std::ceil(label.width() + 2 * m.horizontalPadding)),
        static_cast<int>(std::ceil(label.height() + 2 * m.verticalPadding)));
}

QSize DSButton::minimumSizeHint() const
{
    return sizeHint();
}

void DSButton::paintLabel(QPainter &painter, const QRectF &body) const
{
    const QSizeF label = labelSize();
    qreal x = body.center().x() - label.width() / 2;
    const qreal centreY = body.center().y();
    const QColor color = style_->textColor();
    if (!symbol_.empty()) {
        const qreal size = symbolSize_.value_or(style_->metrics().labelSize);
        const qreal box = DSSymbol::boxSize(size);
        DSSymbol::draw(painter, QRectF(x, centreY - box / 2, box, box), symbol_, size, color);
        x += box + (text().isEmpty() ? 0 : symbolSpacing_);
    }
    if (!text().isEmpty()) {
        const QFont font = style_->labelFont();
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(color);
        const qreal baseline = centreY - metrics.height() / 2 + metrics.ascent();
        painter.drawText(QPointF(x, baseline), text());
    }
}

void DSButton::paintEvent(QPaintEvent *)
{
    // Programmatic setDown() emits no signal; the paint that follows it catches up.
    followPressedState();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool pressed = pressProgress_ > 0.5;
    painter.setOpacity(style_->opacity(pressed));
    const QRectF body = QRectF(rect());
    style_->paintBackground(painter, body, pressed);
    paintLabel(painter, body);
}
