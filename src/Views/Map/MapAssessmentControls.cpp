/*
 * Connects the assessment model to the screen in both directions. The button passes clicks to the
 * model and redraws itself from the model's state, while the presenter shows or hides the error
 * card and the assessment sheet as the models' flags change. Closing either one writes its flag
 * back, so that the flags match what is on show.
 */
#include "Views/Map/MapAssessmentControls.h"

#include "DesignSystem/DSAlertModifier.h"
#include "DesignSystem/DSPrimaryButtonStyle.h"
#include "Views/AssessmentView.h"
#include "Views/Map/InfrastructureMapModel.h"
#include "Views/Map/MapAssessmentModel.h"

MapAIButton::MapAIButton(MapAssessmentModel &model, QWidget *parent)
    : DSButton(QString(), DSPrimaryButtonStyle(DSPrimaryButtonStyle::Size::sm), parent)
    , m_model(model)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { m_model.pressButton(); });
    connect(&model, &MapAssessmentModel::buttonStateChanged, this, &MapAIButton::follow);
    follow();
}

// Also called once from the constructor, since the signal reports only later changes. The button
// is disabled during an analysis, so a second click cannot start another.
void MapAIButton::follow()
{
    const MapAssessmentModel::ButtonState state = m_model.buttonState();
    const bool analyzing = state == MapAssessmentModel::ButtonState::analyzing;
    setText(MapAssessmentModel::buttonText(state));
    setSymbol(analyzing ? "" : "sparkles", 11);
    setActivityIndicator(analyzing);
    setEnabled(!analyzing);
    // The size policy is fixed and the new text can change the size hint, so the button and its
    // parent both have to be measured again.
    updateGeometry();
    if (parentWidget() != nullptr)
        parentWidget()->updateGeometry();
}

MapAssessmentPresenter::MapAssessmentPresenter(
    QWidget &screen, InfrastructureMapModel &map, MapAssessmentModel &ai)
    : QObject(&screen)
    , m_screen(screen)
    , m_map(map)
    , m_ai(ai)
    , m_errorCard(dsAlert(&screen))
{
    m_errorCard->setOnRetry([this] { m_ai.runAIAnalysis(); });
    connect(m_errorCard, &DSAlertModifier::isPresentedChanged, this, [this](bool presented) {
        if (!presented)
            m_ai.setShowAnalysisError(false);
    });
    connect(&ai, &MapAssessmentModel::showAnalysisErrorChanged, this,
        &MapAssessmentPresenter::followShowAnalysisError);
    connect(&map, &InfrastructureMapModel::showAssessmentChanged, this,
        &MapAssessmentPresenter::followShowAssessment);
}

void MapAssessmentPresenter::followShowAnalysisError(bool shown)
{
    // The text is set before the card appears, so that it doesn't show an earlier error.
    if (shown)
        m_errorCard->setErrorText(m_ai.analysisError());
    m_errorCard->setPresented(shown);
}

void MapAssessmentPresenter::followShowAssessment()
{
    if (!m_map.showAssessment()) {
        if (m_sheet)
            m_sheet->close();
        return;
    }
    // A sheet already open is kept, and without an assessment there is nothing to show.
    if (m_sheet || !m_map.assessment())
        return;
    // Made afresh for each showing, with the assessment of this moment; Refresh runs the
    // analysis again once the sheet has closed.
    auto *sheet = new AssessmentView(
        *m_map.assessment(), m_map.viewModel()->project()->name(), [this] { m_ai.runAIAnalysis(); },
        &m_screen);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // QDialog emits finished however the sheet is closed, so the flag is cleared for the user's
    // closing as well as the model's.
    connect(sheet, &QDialog::finished, this, [this] { m_map.setShowAssessment(false); });
    m_sheet = sheet;
    sheet->open();
}
