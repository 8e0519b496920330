#pragma once

#include <QColor>
#include <QWidget>

// The scan step's 4-point bar: a faint track and a glowing fill from its left end. The widget
// is taller than the bar by the glow's reach above and below it.
class ScanProgressBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal glowMargin = 6;

    explicit ScanProgressBar(QWidget *parent = nullptr);

    // The fill's share of the width (its width never drops below a 4-point stub), colour and
    // glow opacity.
    void setFill(double progress, const QColor &color, qreal glowOpacity);
    double progress() const { return m_progress; }
    // The fill's width at the bar's present width.
    double fillWidth() const;

    QSize sizeHint() const override { return {100, static_cast<int>(4 + 2 * glowMargin)}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_progress = 0;
    QColor m_color;
    qreal m_glowOpacity = 0.6;
};
