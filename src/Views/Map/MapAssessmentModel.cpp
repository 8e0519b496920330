#include "Views/Map/MapAssessmentModel.h"

#include "Models/AISettings.h"
#include "Services/AI/AIProviderFactory.h"
#include "ViewModels/WhenFinished.h"
#include "Views/Map/InfrastructureMapModel.h"

#include <QPointer>
#include <QPromise>
#include <QtConcurrent>

namespace {

std::string describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "The analysis failed.";
    }
}

} // namespace

MapAssessmentModel::Services MapAssessmentModel::Services::standard()
{
    Services services;
    services.providerType = [] { return AISettings::load().providerType; };
    services.loadKey
        = [](AIAPIKeyStore::Provider provider) { return AIAPIKeyStore::load(provider); };
    services.analyze = [](std::shared_ptr<const InfrastructureGraph> graph) {
        // The provider of this moment's settings; its request runs on the pool.
        std::shared_ptr<const AIAnalysisProvider> provider = AIProviderFactory::make();
        return QtConcurrent::run([provider, graph](QPromise<AIAssessment> &promise) {
            try {
                promise.addResult(provider->analyze(*graph));
            } catch (...) {
                promise.setException(std::current_exception());
            }
        });
    };
    return services;
}

MapAssessmentModel::MapAssessmentModel(InfrastructureMapModel &map, Services services)
    : QObject(&map)
    , m_map(map)
    , m_services(std::move(services))
{
    connect(&map, &InfrastructureMapModel::assessmentChanged, this,
        &MapAssessmentModel::buttonStateChanged);
}

MapAssessmentModel::ButtonState MapAssessmentModel::buttonState() const
{
    if (m_isAnalyzing)
        return ButtonState::analyzing;
    return m_map.hasCachedAssessment() ? ButtonState::report : ButtonState::assess;
}

QString MapAssessmentModel::buttonText(ButtonState state)
{
    switch (state) {
    case ButtonState::analyzing:
        return QStringLiteral("Analyzing\u2026");
    case ButtonState::report:
        return QStringLiteral("AI report");
    case ButtonState::assess:
        break;
    }
    return QStringLiteral("AI assess");
}

std::string MapAssessmentModel::missingKeyMessage(AIProviderType type)
{
    struct Row
    {
        const char *word;
        const char *prefix;
    };
    Row row {"OpenAI", "sk-"};
    if (type == AIProviderType::claudeAPI)
        row = {"Anthropic", "sk-ant-"};
    else if (type == AIProviderType::deepSeekAPI)
        row = {"DeepSeek", "sk-"};
    return std::string("No ") + row.word + " API key saved. Go to Settings \u2192 "
        + std::string(rawValue(type)) + " and paste your `" + row.prefix + "\u2026` key.";
}

void MapAssessmentModel::setShowAnalysisError(bool shown)
{
    if (shown == m_showAnalysisError)
        return;
    m_showAnalysisError = shown;
    Q_EMIT showAnalysisErrorChanged(shown);
}

void MapAssessmentModel::setIsAnalyzing(bool analyzing)
{
    if (analyzing == m_isAnalyzing)
        return;
    m_isAnalyzing = analyzing;
    Q_EMIT buttonStateChanged();
}

void MapAssessmentModel::showError(std::string text)
{
    m_analysisError = std::move(text);
    // A card already up is shown afresh with the new text.
    setShowAnalysisError(false);
    setShowAnalysisError(true);
}

void MapAssessmentModel::pressButton()
{
    if (m_isAnalyzing)
        return;
    if (m_map.hasCachedAssessment() && m_map.assessment()) {
        m_map.setShowAssessment(true);
        return;
    }
    runAIAnalysis();
}

void MapAssessmentModel::runAIAnalysis()
{
    // Refresh and Retry can come while the button is disabled; one analysis at a time.
    if (m_isAnalyzing)
        return;
    std::shared_ptr<const InfrastructureGraph> graph = m_map.viewModel()->graph();
    if (!graph)
        return;
    const AIProviderType type = m_services.providerType();
    std::optional<std::string> key;
    try {
        key = m_services.loadKey(AIAPIKeyStore::provider(type));
    } catch (...) {
        // A keyring that cannot be read is not a missing key: telling the user to paste a key
        // that is already there would not help.
        showError(describe(std::current_exception()));
        return;
    }
    if (!key || key->empty()) {
        showError(missingKeyMessage(type));
        return;
    }

    setIsAnalyzing(true);
    // The continuation runs on the main thread in the project's context and holds the project,
    // not the screen: the result reaches the project whatever became of the screen.
    const std::shared_ptr<Project> project = m_map.viewModel()->project();
    const QPointer<MapAssessmentModel> self(this);
    whenFinished(m_services.analyze(std::move(graph)), project.get(),
        [project, self](QFuture<AIAssessment> done) {
            if (project->isDeleted()) {
                if (self)
                    self->setIsAnalyzing(false);
                return;
            }
            if (!self) {
                // The screen has gone: the project still gets its assessment.
                try {
                    project->saveAssessment(done.result());
                } catch (...) { }
                return;
            }
            self->finish(std::move(done));
        });
}

void MapAssessmentModel::finish(QFuture<AIAssessment> done)
{
    try {
        AIAssessment assessment = done.result();
        m_map.setAssessment(assessment);
        m_map.viewModel()->project()->saveAssessment(assessment);
        m_map.setShowAssessment(true);
    } catch (...) {
        showError(describe(std::current_exception()));
    }
    setIsAnalyzing(false);
}
