#pragma once

#include "DesignSystem/DSButton.h"
#include "Views/AssessmentView.h"

#include <QObject>
#include <QPointer>

class DSAlertModifier;
class InfrastructureMapModel;
class MapAssessmentModel;

// The map's AI button: "AI assess", "AI report", or a spinning ring and "Analyzing…" while it
// is disabled during an analysis.
class MapAIButton : public DSButton
{
    Q_OBJECT

public:
    explicit MapAIButton(MapAssessmentModel &model, QWidget *parent = nullptr);

private:
    void follow();

    MapAssessmentModel &m_model;
};

// Puts up a map screen's assessment sheet and its error card when the screen's models ask
// for them, and tells the models when the user closes them. Lives as long as the screen.
class MapAssessmentPresenter : public QObject
{
    Q_OBJECT

public:
    MapAssessmentPresenter(QWidget &screen, InfrastructureMapModel &map, MapAssessmentModel &ai);

    // The sheet on screen, or none.
    AssessmentView *sheet() const { return m_sheet; }
    // The error card's modifier; the workspace gives it the way to open the Settings window.
    DSAlertModifier *errorCard() const { return m_errorCard; }

private:
    void followShowAssessment();
    void followShowAnalysisError(bool shown);

    QWidget &m_screen;
    InfrastructureMapModel &m_map;
    MapAssessmentModel &m_ai;
    QPointer<AssessmentView> m_sheet;
    DSAlertModifier *m_errorCard;
};
