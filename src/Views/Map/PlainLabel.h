#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>

// The colour a widget draws its text in (its palette's window and button text).
inline void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

// A label of plain text (never read as markup) in a font and colour of its own.
inline QLabel *plainLabel(
    const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}
