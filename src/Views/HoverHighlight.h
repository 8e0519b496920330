#pragma once

#include <QObject>
#include <QRectF>

class QPainter;
class QVariantAnimation;
class QWidget;

// The light outline a view gains while the pointer is over it, eased in and out over 0.12 s.
// The view paints it last, over its own content, with paint().
class HoverHighlight : public QObject
{
    Q_OBJECT

public:
    // Follows the pointer over `view` and repaints it while the outline changes.
    explicit HoverHighlight(QWidget *view);

    bool hovering() const { return m_hovering; }
    // 0 without an outline, 1 with the full outline; between the two while it eases.
    qreal strength() const;

    // The outline on `shape`, a rounded rectangle of radius 14.
    void paint(QPainter &painter, const QRectF &shape) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHovering(bool hovering);

    QWidget *m_view;
    QVariantAnimation *m_animation;
    bool m_hovering = false;
};
