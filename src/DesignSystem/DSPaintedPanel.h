#pragma once

#include <QWidget>

#include <functional>

class QPainter;

// A widget whose own drawing is one function, called with an antialiasing painter and the
// widget's rectangle: the grounds, strips and dividers that screens lay out like any widget.
class DSPaintedPanel : public QWidget
{
public:
    using Paint = std::function<void(QPainter &painter, const QRectF &rect)>;

    explicit DSPaintedPanel(Paint paint, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Paint m_paint;
};
