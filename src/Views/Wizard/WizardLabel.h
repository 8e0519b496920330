#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

// One line of the wizard's text in a given font and colour. Its text is always plain text,
// whatever it holds: names and messages from AWS or a profile file are never read as markup.
class WizardLabel : public QLabel
{
    Q_OBJECT

public:
    WizardLabel(
        const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

    void setColor(const QColor &color);
};
