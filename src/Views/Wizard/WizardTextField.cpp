#include "Views/Wizard/WizardTextField.h"

#include "DesignSystem/Color.h"

#include <QPalette>

namespace {

QString css(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

} // namespace

WizardTextField::WizardTextField(const QString &placeholder, const QFont &font, QWidget *parent)
    : QLineEdit(parent)
{
    setFont(font);
    setPlaceholderText(placeholder);
    QPalette p = palette();
    p.setColor(QPalette::PlaceholderText, Color::dsFgDimmer);
    setPalette(p);
    // A style sheet rather than painting: the line edit keeps its own text, caret and
    // selection drawing, and only its frame changes.
    setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                                 " border-radius: 10px; padding: 9px 11px;"
                                 " selection-background-color: %4; }"
                                 "QLineEdit:focus { border-color: %5; }")
                      .arg(css(Color::dsBg2), css(Color::dsFg), css(Color::dsLine2),
                          css(Color::withOpacity(Color::dsAccent, 0.35)), css(Color::dsAccent)));
}
