#include "Views/Map/MapAssessmentControls.h"

#include "DesignSystem/DSAlertModifier.h"
#include "DesignSystem/DSAlertView.h"
#include "DesignSystem/DSButton.h"
#include "Services/AI/AIAnalysisError.h"
#include "Views/AssessmentView.h"
#include "Views/Map/InfrastructureMapView.h"
#include "Views/Map/MapAssessmentModel.h"
#include "Views/Map/MapPanels.h"

#include "support/SampleRecords.h"
#include "support/WidgetTestHelpers.h"

#include <QPromise>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using nimbrel::test::waitUntil;

class MapAssessmentControlsTest : public testing::Test
{
protected:
    MapAssessmentControlsTest()
    {
        m_project->saveGraph(nimbrel::test::sampleGraph());
        m_view = std::make_unique<InfrastructureMapView>(InfrastructureViewModel::make(m_project));
        MapAssessmentModel::Services services;
        services.providerType = [] { return AIProviderType::claudeAPI; };
        services.loadKey = [this](AIAPIKeyStore::Provider) { return m_key; };
        services.analyze = [this](std::shared_ptr<const InfrastructureGraph>) {
            auto promise = std::make_shared<QPromise<AIAssessment>>();
            promise->start();
            m_pending.push_back(promise);
            return promise->future();
        };
        m_view->assessment().setServices(services);
        m_button = static_cast<DSButton *>(m_view->bottomBar()->aiControl());
        m_view->resize(900, 600);
        m_view->show();
    }

    DSButton &button() const { return *m_button; }
    AssessmentView *sheet() const { return m_view->assessmentPresenter().sheet(); }
    // The sheet on screen; the test fails when there is none.
    AssessmentView &shownSheet() const
    {
        AssessmentView *shown = sheet();
        if (shown == nullptr || !shown->isVisible())
            throw std::runtime_error("no assessment sheet on screen");
        return *shown;
    }
    DSAlertView *card() const { return m_view->assessmentPresenter().errorCard()->card(); }

    std::shared_ptr<Project> m_project = Project::create("prod", "us-east-1", "id");
    std::optional<std::string> m_key = "sk-ant-test";
    std::vector<std::shared_ptr<QPromise<AIAssessment>>> m_pending;
    std::unique_ptr<InfrastructureMapView> m_view;
    DSButton *m_button = nullptr;
};

TEST_F(MapAssessmentControlsTest, AssessSpinnerSheetThenReport)
{
    ASSERT_NE(m_button, nullptr);
    EXPECT_EQ(button().text(), QStringLiteral("AI assess"));
    EXPECT_TRUE(button().isEnabled());
    EXPECT_FALSE(button().showsActivityIndicator());

    nimbrel::test::click(button());
    EXPECT_EQ(button().text(), QStringLiteral("Analyzing\u2026"));
    EXPECT_FALSE(button().isEnabled());
    EXPECT_TRUE(button().showsActivityIndicator());
    ASSERT_EQ(m_pending.size(), 1u);

    const AIAssessment review = nimbrel::test::sampleAssessment("All good.");
    m_pending[0]->addResult(review);
    m_pending[0]->finish();
    ASSERT_TRUE(waitUntil([&] {
        const AssessmentView *shown = sheet();
        return shown != nullptr && shown->isVisible();
    }));
    EXPECT_EQ(shownSheet().assessment(), review);
    EXPECT_EQ(shownSheet().projectName(), "prod");
    EXPECT_NE(shownSheet().refreshButton(), nullptr);
    EXPECT_EQ(button().text(), QStringLiteral("AI report"));
    EXPECT_TRUE(button().isEnabled());

    nimbrel::test::click(*shownSheet().closeButton());
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
    EXPECT_FALSE(m_view->model().showAssessment());

    // "AI report" shows the same assessment again, asking nothing.
    nimbrel::test::click(button());
    ASSERT_TRUE(waitUntil([&] {
        const AssessmentView *shown = sheet();
        return shown != nullptr && shown->isVisible();
    }));
    EXPECT_EQ(shownSheet().assessment(), review);
    EXPECT_EQ(m_pending.size(), 1u);

    // Refresh closes the sheet and asks again.
    nimbrel::test::click(*shownSheet().refreshButton());
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
    EXPECT_EQ(m_pending.size(), 2u);
    EXPECT_EQ(button().text(), QStringLiteral("Analyzing\u2026"));
    m_pending[1]->setException(
        std::make_exception_ptr(AIAnalysisError::apiError(529, "Anthropic API: Overloaded")));
    m_pending[1]->finish();
    ASSERT_TRUE(waitUntil([&] { return card() != nullptr; }));
    EXPECT_EQ(card()->content().title, "Anthropic request failed");
    EXPECT_EQ(card()->content().body, "API error (529): Anthropic API: Overloaded");
    EXPECT_EQ(button().text(), QStringLiteral("AI report")) << "the earlier assessment stays";

    // The card's Retry closes it and asks once more.
    ASSERT_NE(card()->primaryButton(), nullptr);
    nimbrel::test::click(*card()->primaryButton());
    EXPECT_EQ(m_pending.size(), 3u);
    EXPECT_FALSE(m_view->assessment().showAnalysisError());
}

TEST_F(MapAssessmentControlsTest, AMissingKeyPutsUpTheCardWithoutASpinner)
{
    m_key.reset();
    nimbrel::test::click(button());
    ASSERT_TRUE(waitUntil([&] { return card() != nullptr; }));
    EXPECT_EQ(card()->content().body,
        "No Anthropic API key saved. Go to Settings \u2192 Claude API and paste your "
        "`sk-ant-\u2026` key.");
    EXPECT_EQ(card()->content().title, "Anthropic request failed");
    EXPECT_FALSE(button().showsActivityIndicator());
    EXPECT_EQ(button().text(), QStringLiteral("AI assess"));
    EXPECT_TRUE(m_pending.empty());
}

} // namespace
