#pragma once

#include <QWidget>

#include <string_view>

class QHBoxLayout;

// The panels that float over the map canvas. Each keeps its own distance from the canvas's
// edges as a transparent outer margin, so the screen only aligns it to its corner or edge.

// Zoom in, zoom out and fit, top to bottom, in the bottom-right corner.
class MapZoomControls : public QWidget
{
    Q_OBJECT

public:
    explicit MapZoomControls(QWidget *parent = nullptr);

Q_SIGNALS:
    void zoomInRequested();
    void zoomOutRequested();
    void fitRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
};

// What the colours of subnets and edges mean, in the top-right corner.
class MapLegend : public QWidget
{
    Q_OBJECT

public:
    explicit MapLegend(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The capsule centred at the bottom edge that holds the map's commands: the Export menu, then
// the AI button. Each is handed in by the part of the application that provides it; the bar
// keeps their order whichever comes first, and stays hidden while it holds neither.
class MapBottomBar : public QWidget
{
    Q_OBJECT

public:
    explicit MapBottomBar(QWidget *parent = nullptr);

    // The control that opens the Export menu; replaces an earlier one.
    void setExportControl(QWidget *control);
    // The AI button; replaces an earlier one.
    void setAIControl(QWidget *control);
    QWidget *exportControl() const { return m_export; }
    QWidget *aiControl() const { return m_ai; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void place(QWidget *&slot, QWidget *control, int index);

    QHBoxLayout *m_row;
    QWidget *m_export = nullptr;
    QWidget *m_ai = nullptr;
};
