#include "Views/Map/MapAssessmentModel.h"

#include "Platform/ProjectStore.h"
#include "Services/AI/AIAnalysisError.h"
#include "ViewModels/InfrastructureViewModel.h"
#include "Views/Map/InfrastructureMapModel.h"

#include "support/SampleRecords.h"
#include "support/WidgetTestHelpers.h"

#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using State = MapAssessmentModel::ButtonState;
using nimbrel::test::waitUntil;

// Scripted services: a key per provider, or a keyring failure; each analysis waits for the
// test to answer it.
struct Script
{
    AIProviderType provider = AIProviderType::openAIAPI;
    std::optional<std::string> key = "sk-test";
    bool keyringFails = false;
    std::vector<AIAPIKeyStore::Provider> keysRead;
    std::vector<std::shared_ptr<QPromise<AIAssessment>>> pending;

    MapAssessmentModel::Services services()
    {
        MapAssessmentModel::Services s;
        s.providerType = [this] { return provider; };
        s.loadKey = [this](AIAPIKeyStore::Provider which) -> std::optional<std::string> {
            keysRead.push_back(which);
            if (keyringFails)
                throw AIAnalysisError::apiError(-25308, "Keychain read failed (OSStatus -25308)");
            return key;
        };
        s.analyze = [this](std::shared_ptr<const InfrastructureGraph>) {
            auto promise = std::make_shared<QPromise<AIAssessment>>();
            promise->start();
            pending.push_back(promise);
            return promise->future();
        };
        return s;
    }

    void answer(std::size_t which, const AIAssessment &assessment)
    {
        pending.at(which)->addResult(assessment);
        pending.at(which)->finish();
    }

    template<typename Error> void fail(std::size_t which, const Error &error)
    {
        pending.at(which)->setException(std::make_exception_ptr(error));
        pending.at(which)->finish();
    }
};

class MapAssessmentModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store = std::make_unique<ProjectStore>(m_dir.path().toStdString() + "/projects.sqlite");
        m_project = Project::create("prod", "us-east-1", "id-1");
        m_store->insert(m_project);
        m_project->saveGraph(nimbrel::test::sampleGraph());
        makeScreen();
    }

    // A fresh screen model over the project, as a screen coming into view has.
    void makeScreen()
    {
        m_map = std::make_unique<InfrastructureMapModel>(InfrastructureViewModel::make(m_project));
        m_map->appeared();
        m_ai = new MapAssessmentModel(*m_map, m_script.services());
    }

    // Lets the continuation of an answered analysis run.
    static void settle() { QCoreApplication::processEvents(); }

    QTemporaryDir m_dir;
    std::unique_ptr<ProjectStore> m_store;
    std::shared_ptr<Project> m_project;
    Script m_script;
    std::unique_ptr<InfrastructureMapModel> m_map;
    MapAssessmentModel *m_ai = nullptr;
};

TEST_F(MapAssessmentModelTest, ASuccessIsCachedSavedAndShown)
{
    EXPECT_EQ(m_ai->buttonState(), State::assess);
    m_ai->pressButton();
    EXPECT_EQ(m_ai->buttonState(), State::analyzing);
    EXPECT_EQ(MapAssessmentModel::buttonText(State::analyzing), QStringLiteral("Analyzing\u2026"));
    ASSERT_EQ(m_script.pending.size(), 1u);
    EXPECT_EQ(m_script.keysRead, std::vector {AIAPIKeyStore::Provider::openAI});

    const AIAssessment review = nimbrel::test::sampleAssessment("Fine.");
    m_script.answer(0, review);
    ASSERT_TRUE(waitUntil([&] { return !m_ai->isAnalyzing(); }));
    EXPECT_EQ(m_map->assessment(), review);
    EXPECT_TRUE(m_map->showAssessment());
    EXPECT_EQ(m_project->loadAssessment(), review);
    EXPECT_FALSE(m_ai->showAnalysisError());

    // Closing the sheet leaves "AI report", which opens the same assessment without a request.
    m_map->setShowAssessment(false);
    EXPECT_EQ(m_ai->buttonState(), State::report);
    m_ai->pressButton();
    EXPECT_TRUE(m_map->showAssessment());
    EXPECT_EQ(m_script.pending.size(), 1u);

    // A stored assessment reads "AI report" on the next screen, without opening the sheet.
    makeScreen();
    EXPECT_EQ(m_ai->buttonState(), State::report);
    EXPECT_FALSE(m_map->showAssessment());
}

TEST_F(MapAssessmentModelTest, AMissingKeyNamesTheProviderAndSendsNothing)
{
    struct Case
    {
        AIProviderType provider;
        std::optional<std::string> key;
        AIAPIKeyStore::Provider entry;
        std::string message;
    };
    const std::vector<Case> cases {
        {AIProviderType::claudeAPI, std::nullopt, AIAPIKeyStore::Provider::anthropic,
            "No Anthropic API key saved. Go to Settings \u2192 Claude API and paste your "
            "`sk-ant-\u2026` key."},
        {AIProviderType::openAIAPI, "", AIAPIKeyStore::Provider::openAI,
            "No OpenAI API key saved. Go to Settings \u2192 OpenAI API and paste your `sk-\u2026` "
            "key."},
        {AIProviderType::deepSeekAPI, std::nullopt, AIAPIKeyStore::Provider::deepSeek,
            "No DeepSeek API key saved. Go to Settings \u2192 DeepSeek API and paste your "
            "`sk-\u2026` key."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        m_script.provider = c.provider;
        m_script.key = c.key;
        m_script.keysRead.clear();
        int stateChanges = 0;
        const auto connection = QObject::connect(
            m_ai, &MapAssessmentModel::buttonStateChanged, [&] { ++stateChanges; });
        m_ai->pressButton();
        QObject::disconnect(connection);
        EXPECT_EQ(m_script.keysRead, std::vector {c.entry});
        EXPECT_EQ(m_ai->analysisError(), c.message);
        EXPECT_TRUE(m_ai->showAnalysisError());
        EXPECT_EQ(stateChanges, 0) << "no spinner";
        EXPECT_TRUE(m_script.pending.empty()) << "no request";
        m_ai->setShowAnalysisError(false);
    }
}

TEST_F(MapAssessmentModelTest, AKeyringThatCannotBeReadShowsItsOwnText)
{
    m_script.keyringFails = true;
    m_ai->pressButton();
    EXPECT_EQ(m_ai->analysisError(), "API error (-25308): Keychain read failed (OSStatus -25308)");
    EXPECT_TRUE(m_ai->showAnalysisError());
    EXPECT_FALSE(m_ai->isAnalyzing());
    EXPECT_TRUE(m_script.pending.empty());
}

TEST_F(MapAssessmentModelTest, AFailureAfterASuccessKeepsTheEarlierAssessment)
{
    const AIAssessment first = nimbrel::test::sampleAssessment("First.");
    m_ai->pressButton();
    m_script.answer(0, first);
    ASSERT_TRUE(waitUntil([&] { return !m_ai->isAnalyzing(); }));
    m_map->setShowAssessment(false);

    // Refresh from the sheet asks again; this time the provider fails.
    m_ai->runAIAnalysis();
    ASSERT_EQ(m_script.pending.size(), 2u);
    m_script.fail(1, AIAnalysisError::apiError(429, "OpenAI API: Rate limit reached"));
    ASSERT_TRUE(waitUntil([&] { return !m_ai->isAnalyzing(); }));
    EXPECT_EQ(m_ai->analysisError(), "API error (429): OpenAI API: Rate limit reached");
    EXPECT_TRUE(m_ai->showAnalysisError());
    EXPECT_FALSE(m_map->showAssessment());
    EXPECT_EQ(m_ai->buttonState(), State::report);
    EXPECT_EQ(m_map->assessment(), first);
    EXPECT_EQ(m_project->loadAssessment(), first);
}

TEST_F(MapAssessmentModelTest, ASecondPressWhileRunningStartsNothing)
{
    m_ai->pressButton();
    m_ai->runAIAnalysis(); // Retry or Refresh arriving meanwhile
    m_ai->pressButton();
    EXPECT_EQ(m_script.pending.size(), 1u);
    EXPECT_EQ(m_script.keysRead.size(), 1u);
    m_script.answer(0, nimbrel::test::sampleAssessment());
    ASSERT_TRUE(waitUntil([&] { return !m_ai->isAnalyzing(); }));
}

TEST_F(MapAssessmentModelTest, TheScreenGoneBeforeTheAnswerStillSavesAndTouchesNothing)
{
    m_ai->pressButton();
    m_map.reset(); // the workspace closed: the screen's models are destroyed
    const AIAssessment review = nimbrel::test::sampleAssessment("Late.");
    m_script.answer(0, review);
    ASSERT_TRUE(waitUntil([&] { return m_project->loadAssessment().has_value(); }));
    EXPECT_EQ(m_project->loadAssessment(), review);

    // A failure after the screen has gone changes nothing.
    makeScreen();
    m_ai->runAIAnalysis();
    m_map.reset();
    m_script.fail(1, AIAnalysisError::invalidResponse());
    settle();
    EXPECT_EQ(m_project->loadAssessment(), review);
}

TEST_F(MapAssessmentModelTest, AProjectDeletedBeforeTheAnswerGetsNothing)
{
    m_ai->pressButton();
    m_store->remove(m_project);
    ASSERT_TRUE(m_project->isDeleted());
    m_script.answer(0, nimbrel::test::sampleAssessment());
    ASSERT_TRUE(waitUntil([&] { return !m_ai->isAnalyzing(); }));
    EXPECT_EQ(m_project->assessmentJSON(), std::nullopt);
    EXPECT_FALSE(m_map->showAssessment());

    ProjectStore reopened(m_store->path());
    EXPECT_TRUE(reopened.projects().empty()) << "the deleted project did not come back";
}

TEST_F(MapAssessmentModelTest, WithoutAGraphNothingHappens)
{
    m_project = Project::create("empty", "us-east-1", "id-2");
    m_store->insert(m_project);
    makeScreen();
    m_ai->pressButton();
    EXPECT_TRUE(m_script.keysRead.empty());
    EXPECT_FALSE(m_ai->showAnalysisError());
    EXPECT_EQ(m_ai->buttonState(), State::assess);
}

} // namespace
