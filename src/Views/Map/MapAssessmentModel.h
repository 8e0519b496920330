#pragma once

#include "Models/AIAssessment.h"
#include "Models/AIProviderType.h"
#include "Models/InfrastructureGraph.h"
#include "Services/AI/AIAPIKeyStore.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class InfrastructureMapModel;

// The map screen's AI button and the analysis behind it, without a display: whether an
// analysis runs, what the error card says, and what a press does. The assessment itself, and
// whether its sheet is shown, live in the screen's InfrastructureMapModel. Main thread only.
//
// An analysis outlives the screen that started it: its result is saved into its project even
// when the screen has gone meanwhile (then nothing else is touched), and a project deleted
// meanwhile gets nothing at all.
class MapAssessmentModel : public QObject
{
    Q_OBJECT

public:
    // What an analysis calls on. Tests hand in fakes.
    struct Services
    {
        // The provider chosen in the settings, read afresh at every press.
        std::function<AIProviderType()> providerType;
        // The stored key of a provider; none when none is stored; throws when the keyring
        // cannot be read.
        std::function<std::optional<std::string>(AIAPIKeyStore::Provider)> loadKey;
        // One assessment of the graph, off the main thread, with the provider of that moment.
        std::function<QFuture<AIAssessment>(std::shared_ptr<const InfrastructureGraph>)> analyze;

        // AISettings, AIAPIKeyStore and AIProviderFactory on the worker pool.
        static Services standard();
    };

    enum class ButtonState {
        assess, // "AI assess"
        report, // "AI report"
        analyzing, // progress, "Analyzing…", disabled
    };

    // A child of `map`, so it never outlives the screen's model.
    explicit MapAssessmentModel(
        InfrastructureMapModel &map, Services services = Services::standard());

    // Replaces what later analyses call on (tests).
    void setServices(Services services) { m_services = std::move(services); }

    bool isAnalyzing() const { return m_isAnalyzing; }
    ButtonState buttonState() const;
    static QString buttonText(ButtonState state);

    // The error card's text, and whether the card is up (the card's buttons close it).
    const std::optional<std::string> &analysisError() const { return m_analysisError; }
    bool showAnalysisError() const { return m_showAnalysisError; }
    void setShowAnalysisError(bool shown);

    // The AI button: the cached assessment's sheet when there is one, else an analysis.
    void pressButton();
    // Starts an analysis of the map's graph with the chosen provider's key; the sheet of
    // Refresh and the card's Retry call it too. Does nothing while an analysis runs, or
    // without a graph. A missing key, or a keyring that cannot be read, puts up the card
    // instead, and no request is made.
    void runAIAnalysis();

    // "No <provider> API key saved. Go to Settings → <section> and paste your `<prefix>…` key."
    static std::string missingKeyMessage(AIProviderType type);

Q_SIGNALS:
    void buttonStateChanged();
    void showAnalysisErrorChanged(bool shown);

private:
    void setIsAnalyzing(bool analyzing);
    void showError(std::string text);
    void finish(QFuture<AIAssessment> done);

    InfrastructureMapModel &m_map;
    Services m_services;
    bool m_isAnalyzing = false;
    std::optional<std::string> m_analysisError;
    bool m_showAnalysisError = false;
};
