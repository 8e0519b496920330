/*
 * Fixes the text format before the text is set, and carries the colour in the palette rather than
 * a style sheet.
 */
#include "Views/Wizard/WizardLabel.h"

#include <QPalette>

WizardLabel::WizardLabel(
    const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFont(font);
    setColor(color);
    setText(text);
}

void WizardLabel::setColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}
