/*
 * Draws a push button from its own copy of a DSButtonStyle and animates its press. Signals and
 * paints both lead to followPressedState(), which compares isDown() with m_followsDown and moves
 * m_pressProgress between 0 and 1, at once or through m_pressAnimation. paintEvent() reads that
 * progress as pressed or not, PressAndGlowEffect as a continuous amount. sizeHint() and
 * paintLabel() share labelSize(), so measuring and drawing must change together.
 */
#include "DesignSystem/DSButton.h"

#include "DesignSystem/DSEasing.h"
#include "DesignSystem/DSShadow.h"
#include "DesignSystem/DSSymbol.h"

#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QPainter>
#include <QTimer>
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
        , m_button(button)
    { }

    // The room draw() may paint in. A glow with blur 10 and offset (0, 4) and a press offset of 1
    // give a reach of 17, so 17 points are added left and right and 22 above and below. The full
    // press offset is counted whatever the progress, so the area stays the same during a press.
    QRectF boundingRectFor(const QRectF &rect) const override
    {
        const DSButtonStyle &style = m_button->buttonStyle();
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
        // NoPad yields the button's own rectangle without the glow's margin, so `body` below is
        // the button itself. Its size is taken in points: a pixmap 200 pixels wide at a ratio of 2
        // counts as 100.
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
        if (source.isNull())
            return;
        const QRectF body(QPointF(offset), source.deviceIndependentSize());
        const DSButtonStyle &style = m_button->buttonStyle();

        painter->save();
        if (const auto press = style.press()) {
            const qreal progress = m_button->pressProgress();
            // With a pressed scale of 0.96, half way through the press gives 1 - 0.04 * 0.5 =
            // 0.98.
            const qreal scale = 1.0 - (1.0 - press->pressedScale) * progress;
            const QPointF centre = body.center();
            // Moving to the centre, scaling and moving back shrinks the button about its centre
            // rather than towards the origin. The sinking offset is in the first move, so it is
            // not scaled.
            painter->translate(centre.x(), centre.y() + press->pressedOffset * progress);
            painter->scale(scale, scale);
            painter->translate(-centre.x(), -centre.y());
        }
        // Painted after the transform and before the pixmap, so the glow moves with the button and
        // lies beneath it.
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
    DSButton *m_button;
};

} // namespace

// The style is cloned, so a temporary will do.
DSButton::DSButton(const QString &text, const DSButtonStyle &style, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(style.clone())
{
    setText(text);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Must exist before applyStyle() runs below, which stops it.
    m_pressAnimation = new QVariantAnimation(this);
    m_pressAnimation->setEasingCurve(DSEasing::easeOut());
    connect(
        m_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_pressProgress = value.toReal();
            // The effect is redrawn for the new scale and offset, the button itself because its
            // pressed look may have changed.
            if (graphicsEffect() != nullptr)
                graphicsEffect()->update();
            update();
        });
    connect(this, &QAbstractButton::pressed, this, &DSButton::followPressedState);
    connect(this, &QAbstractButton::released, this, &DSButton::followPressedState);
    applyStyle();
}

DSButton::~DSButton()
{
    // The effect reads the style, which goes before the QWidget part that still repaints (a
    // focused button loses its focus as it is destroyed).
    setGraphicsEffect(nullptr);
}

void DSButton::setButtonStyle(const DSButtonStyle &style)
{
    // The clone is made before the old style is released, so passing the button's own
    // buttonStyle() works.
    m_style = style.clone();
    applyStyle();
}

void DSButton::applyStyle()
{
    m_pressAnimation->stop();
    // A press running under the old style is not carried on: the progress jumps to the button's
    // present state, and m_followsDown with it, so the next paint sees no change to animate.
    m_pressProgress = isDown() ? 1 : 0;
    m_followsDown = isDown();
    if (m_style->press() || m_style->glow()) {
        // An effect already in place is kept, as it looks up the style through the button. The
        // cast gives null for no effect or one of another kind, and then a new one is installed.
        if (dynamic_cast<PressAndGlowEffect *>(graphicsEffect()) == nullptr)
            setGraphicsEffect(new PressAndGlowEffect(this));
    } else {
        setGraphicsEffect(nullptr);
    }
    setFont(m_style->labelFont());
    updateGeometry();
    update();
}

void DSButton::setSymbol(std::string_view name, std::optional<qreal> size, qreal spacing)
{
    // An empty name removes the symbol, since measuring and painting both test for that.
    m_symbol = std::string(name);
    m_symbolSize = size;
    m_symbolSpacing = spacing;
    updateGeometry();
    update();
}

void DSButton::setActivityIndicator(bool shown)
{
    // A second call with true would otherwise start another timer and lose track of the first.
    if (shown == showsActivityIndicator())
        return;
    if (shown) {
        // The clock sets the ring's angle and the timer only asks for repaints, 25 a second, so a
        // late tick does not slow the turning.
        m_activityClock = std::make_unique<QElapsedTimer>();
        m_activityClock->start();
        m_activityTimer = new QTimer(this);
        m_activityTimer->setInterval(40);
        connect(m_activityTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        m_activityTimer->start();
    } else {
        delete m_activityTimer;
        // The null pointer is what showsActivityIndicator() reports as "not shown".
        m_activityTimer = nullptr;
        m_activityClock.reset();
    }
    updateGeometry();
    update();
}

void DSButton::followPressedState()
{
    const bool down = isDown();
    // Every paint calls this too. Without the comparison each paint would restart the animation or
    // request another paint, without end.
    if (down == m_followsDown)
        return;
    m_followsDown = down;
    const auto press = m_style->press();
    if (!press) {
        m_pressProgress = down ? 1 : 0;
        update();
        return;
    }
    m_pressAnimation->stop();
    // Starts from where the button is: released at 0.4, it eases from 0.4 to 0 instead of jumping
    // to 1 first.
    m_pressAnimation->setStartValue(m_pressProgress);
    m_pressAnimation->setEndValue(down ? 1.0 : 0.0);
    // Seconds to whole milliseconds, rounded so that a product just under 120 does not become 119.
    m_pressAnimation->setDuration(static_cast<int>(std::lround(press->pressSeconds * 1000)));
    m_pressAnimation->start();
}

QSizeF DSButton::labelSize() const
{
    const DSExactFont label = m_style->labelText();
    qreal width = text().isEmpty() ? 0 : label.horizontalAdvance(text());
    qreal height = label.height();
    // The ring takes the symbol's place, so one box is counted even if both are set. A text 50
    // wide with a box of 16 and spacing 6 makes 72; without text the spacing is dropped and 16
    // remains.
    if (!m_symbol.empty() || showsActivityIndicator()) {
        const qreal box = DSSymbol::boxSize(m_symbolSize.value_or(m_style->metrics().labelSize));
        width += box + (text().isEmpty() ? 0 : m_symbolSpacing);
        height = std::max(height, box);
    }
    return {width, height};
}

QSize DSButton::sizeHint() const
{
    const QSizeF label = labelSize();
    const DSButtonMetrics &m = m_style->metrics();
    return QSize(static_cast<int>(std::ceil(label.width() + 2 * m.horizontalPadding)),
        static_cast<int>(std::ceil(label.height() + 2 * m.verticalPadding)));
}

QSize DSButton::minimumSizeHint() const
{
    // No smaller than the hint, so a layout does not squeeze the label.
    return sizeHint();
}

void DSButton::paintLabel(QPainter &painter, const QRectF &body) const
{
    const QSizeF label = labelSize();
    // Symbol and text are centred as one group. `x` then moves right by the same amounts that
    // labelSize() added up.
    qreal x = body.center().x() - label.width() / 2;
    const qreal centreY = body.center().y();
    const QColor color = m_style->textColor();
    if (showsActivityIndicator()) {
        const qreal size = m_symbolSize.value_or(m_style->metrics().labelSize);
        const qreal box = DSSymbol::boxSize(size);
        // The inset leaves room for the 1.6-point pen, which reaches 0.8 beyond its path.
        const QRectF ring = QRectF(x, centreY - box / 2, box, box).adjusted(1.5, 1.5, -1.5, -1.5);
        // One turn a second; the ring's gap shows it turning.
        const int start = -int((m_activityClock->elapsed() % 1000) * 360 * 16 / 1000);
        painter.save();
        QColor faint = color;
        faint.setAlphaF(0.25F);
        painter.setPen(QPen(faint, 1.6));
        painter.drawEllipse(ring);
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree, and negative ones run clockwise: at 250 ms the
        // start is -1440, a quarter turn. The arc spans 100 degrees.
        painter.drawArc(ring, start, 100 * 16);
        painter.restore();
        x += box + (text().isEmpty() ? 0 : m_symbolSpacing);
    } else if (!m_symbol.empty()) {
        const qreal size = m_symbolSize.value_or(m_style->metrics().labelSize);
        const qreal box = DSSymbol::boxSize(size);
        DSSymbol::draw(painter, QRectF(x, centreY - box / 2, box, box), m_symbol, size, color);
        x += box + (text().isEmpty() ? 0 : m_symbolSpacing);
    }
    if (!text().isEmpty()) {
        const DSExactFont font = m_style->labelText();
        painter.setPen(color);
        const qreal baseline = centreY - font.height() / 2 + font.ascent();
        font.drawText(painter, QPointF(x, baseline), text());
    }
}

void DSButton::paintEvent(QPaintEvent *)
{
    // Programmatic setDown() emits no signal; the paint that follows it catches up.
    followPressedState();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The look switches half way through an eased press; a style without a press has only 0 or 1
    // here and switches at once.
    const bool pressed = m_pressProgress > 0.5;
    // Applies to background and label alike, but not to the glow, which the effect paints
    // separately.
    painter.setOpacity(m_style->opacity(pressed));
    const QRectF body = QRectF(rect());
    m_style->paintBackground(painter, body, pressed);
    paintLabel(painter, body);
}
