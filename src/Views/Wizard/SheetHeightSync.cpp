#include "Views/Wizard/SheetHeightSync.h"

#include <QTimer>
#include <QWidget>

#include <cmath>

namespace {

constexpr qreal tolerance = 0.5;

} // namespace

SheetHeightSync::SheetHeightSync(QWidget *window)
    : QObject(window)
    , m_window(window)
{ }

std::optional<QRectF> SheetHeightSync::targetGeometry(const QRectF &current, const QSizeF &size)
{
    if (!(size.height() > 0) || !std::isfinite(size.width()))
        return std::nullopt;
    if (std::abs(current.height() - size.height()) <= tolerance
        && std::abs(current.width() - size.width()) <= tolerance)
        return std::nullopt;
    // Screen y grows downwards here, so the top edge stays by keeping y.
    return QRectF(current.x() + (current.width() - size.width()) * 0.5, current.y(), size.width(),
        size.height());
}

void SheetHeightSync::sync(qreal width, qreal height)
{
    if (!(height > 0))
        return;
    // This object is the window's child, so the call is dropped with the window.
    QTimer::singleShot(0, this, [this, width, height] {
        const auto target = targetGeometry(QRectF(m_window->geometry()), QSizeF(width, height));
        if (!target)
            return;
        const QRect rect = target->toAlignedRect();
        m_window->setFixedSize(rect.size());
        if (m_window->isVisible())
            m_window->setGeometry(rect);
    });
}
