#include "Views/Wizard/DSField.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSFont.h"
#include "Views/Wizard/WizardLabel.h"

#include <QVBoxLayout>

DSField::DSField(const QString &label, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_label(new WizardLabel(label, DSFont::inter(12, FontWeight::medium), Color::dsFgDim))
    , m_content(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_label, 0, Qt::AlignLeading);
    layout->addWidget(m_content);
    // The caption names the field for screen readers and for the label's buddy shortcut.
    m_label->setBuddy(m_content);
}
