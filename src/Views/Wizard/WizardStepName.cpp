/*
 * Builds the name and region form and ties it to the shared model. The constructor copies the
 * model's values into the two fields, then connects their edits to the model's setters. The region
 * is also read again when the model reports a change, while the name is read once, at
 * construction. The methods after it only hand out the controls for focus handling.
 */
#include "Views/Wizard/WizardStepName.h"

#include "DesignSystem/Color.h"
#include "DesignSystem/DSFont.h"
#include "DesignSystem/DSPlainText.h"
#include "DesignSystem/ToQString.h"
#include "ViewModels/WizardPresentation.h"
#include "ViewModels/WizardViewModel.h"
#include "Views/Wizard/DSField.h"
#include "Views/Wizard/DSRegionPicker.h"
#include "Views/Wizard/WizardBadge.h"
#include "Views/Wizard/WizardLabel.h"
#include "Views/Wizard/WizardTextField.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace WP = WizardPresentation;

WizardStepName::WizardStepName(std::shared_ptr<WizardViewModel> viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_nameField(new WizardTextField(
          QStringLiteral("e.g. acme-production"), DSFont::inter(13.5, FontWeight::regular)))
    , m_regionPicker(new DSRegionPicker)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(36);
    layout->addWidget(new WizardBadge("cloud", 0.12), 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    layout->addWidget(new WizardLabel(toQString(WP::projectTitle),
                          DSFont::inter(20, FontWeight::bold), Color::dsFg),
        0, Qt::AlignHCenter);
    layout->addSpacing(8);
    auto *subtitle = new DSPlainText(toQString(WP::projectSubtitle),
        DSFont::inter(13.5, FontWeight::regular), Color::dsFgDim, 380);
    subtitle->setTextAlignment(Qt::AlignHCenter);
    subtitle->setExtraLineSpacing(2);
    layout->addWidget(subtitle, 0, Qt::AlignHCenter);
    layout->addSpacing(24);

    // The form has no parent until addLayout below, which also moves its fields under this widget.
    auto *form = new QVBoxLayout;
    form->setContentsMargins(40, 0, 40, 32);
    form->setSpacing(16);
    form->addWidget(new DSField(QStringLiteral("Project name"), m_nameField));
    form->addWidget(new DSField(QStringLiteral("Region to scan"), m_regionPicker));
    layout->addLayout(form);

    // Filled before the connections exist, so showing the model's values does not write them back.
    m_nameField->setText(toQString(m_viewModel->projectName()));
    m_regionPicker->setSelection(m_viewModel->selectedRegion());
    // QLineEdit emits textEdited for the user's typing but not for setText, so only real input
    // reaches the model.
    connect(m_nameField, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_viewModel->setProjectName(text.toStdString()); });
    connect(m_regionPicker, &DSRegionPicker::selectionChosen, this,
        [this](const std::string &code) { m_viewModel->setSelectedRegion(code); });
    connect(m_viewModel.get(), &WizardViewModel::selectedRegionChanged, this,
        [this] { m_regionPicker->setSelection(m_viewModel->selectedRegion()); });
}

QList<QWidget *> WizardStepName::tabOrder() const
{
    // The picker's inner button stands in the list, not the picker itself.
    return {m_nameField, m_regionPicker->button()};
}

QWidget *WizardStepName::firstField() const
{
    return m_nameField;
}
