#pragma once

#include <QLineEdit>

// A single-line input of the wizard's forms: no platform frame, text inset 12 by 10 points on
// a rounded input-field fill with a hairline border, which turns to the accent colour while
// the field has the focus.
class WizardTextField : public QLineEdit
{
    Q_OBJECT

public:
    WizardTextField(const QString &placeholder, const QFont &font, QWidget *parent = nullptr);
};
