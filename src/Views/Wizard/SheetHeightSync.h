#pragma once

#include <QObject>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QWidget;

// Keeps a sheet's window exactly as large as its content: each request is carried out on a
// later turn of the event loop, never inside the layout pass that measured the content, and
// only when the window is more than half a point off. The window's top edge and horizontal
// centre stay where they are.
class SheetHeightSync : public QObject
{
    Q_OBJECT

public:
    explicit SheetHeightSync(QWidget *window);

    // Asks for a content area of this size; a height that is not above 0 asks for nothing.
    void sync(qreal width, qreal height);

    // The window's new geometry for content of `size`, or none when it already fits.
    static std::optional<QRectF> targetGeometry(const QRectF &current, const QSizeF &size);

private:
    QWidget *m_window;
};
