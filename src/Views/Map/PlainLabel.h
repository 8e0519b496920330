#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>

// A label of plain text (never read as markup) in a font and colour of its own.
inline QLabel *plainLabel(
    const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}
