#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// The platform's text styles and label colours, for what keeps the system's own look: the
// settings window, and the workspace's toolbar item and placeholder. Sizes follow the font of
// the widget the text stands in.
namespace SystemTextStyle {

QFont headline(const QWidget *widget);
QFont subheadline(const QWidget *widget);
QFont caption(const QWidget *widget);
// The secondary label colour: the widget's text colour, dimmed.
QColor secondary(const QWidget *widget);

// The platform's grey.
inline constexpr QColor gray {0x8E, 0x8E, 0x93};

} // namespace SystemTextStyle
