/*
 * Checks a project record: its creation values, its schema, how graphs and assessments are turned
 * into stored bytes and back, and which signals its setters and saves emit. Tests build a project
 * through newProject, change it, then read both the decoded value and the raw stored bytes. Dates
 * come from a clock passed in at creation, so one test can move time by hand. SignalCount is
 * connected after the setup it should not count.
 */
#include "Models/Project.h"

#include "support/SampleRecords.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <tuple>
#include <vector>

namespace {

// Counts the emissions of one signal.
class SignalCount
{
public:
    // The lambda captures this, so a counter must stay where it was built and outlive the
    // emissions it counts. Emitter and context are the same project, so on one thread the count is
    // up to date when a setter returns.
    template<typename Signal> SignalCount(const Project &project, Signal signal)
    {
        QObject::connect(&project, signal, &project, [this] { ++m_count; });
    }
    int count() const { return m_count; }

private:
    int m_count = 0;
};

using nimbrel::test::sampleAssessment;
using nimbrel::test::sampleGraph;

// Without an argument the project runs on the system clock; SavesTouchOnlyTheirOwnAttributes
// passes its own.
std::shared_ptr<Project> newProject(Project::Clock clock = Project::systemClock())
{
    return Project::create(
        "Prod", "eu-west-1", "5F0C6E0B-8C1D-4E0E-9C55-2D3B0E4B6A11", std::move(clock));
}

TEST(Project, NewProjectHoldsOnlyItsCreationValues)
{
    const auto before = std::chrono::system_clock::now();
    const auto project = newProject();
    const auto after = std::chrono::system_clock::now();

    EXPECT_EQ(project->name(), "Prod");
    EXPECT_EQ(project->awsRegion(), "eu-west-1");
    EXPECT_EQ(project->credentialKeychainID(), "5F0C6E0B-8C1D-4E0E-9C55-2D3B0E4B6A11");
    // Both bounds are inclusive because the clock may not tick between two readings.
    EXPECT_GE(project->createdAt(), before);
    EXPECT_LE(project->createdAt(), after);
    EXPECT_EQ(project->lastScannedAt(), std::nullopt);
    EXPECT_EQ(project->lastAssessedAt(), std::nullopt);
    EXPECT_EQ(project->infrastructureJSON(), std::nullopt);
    EXPECT_EQ(project->loadGraph(), std::nullopt);
    EXPECT_EQ(project->loadAssessment(), std::nullopt);
    EXPECT_EQ(project->persistentID(), std::nullopt);
    EXPECT_EQ(Project::create("", "", "")->name(), "") << "an empty name is accepted";
}

TEST(Project, SchemaListsTheEightAttributesInOrder)
{
    using Type = Project::Attribute::Type;
    // Each tuple is name, type, mayBeAbsent, externalStorage. Comparing vectors makes order and
    // length count, so a new attribute needs a row at its own position.
    const std::vector<std::tuple<std::string, Type, bool, bool>> expected {
        {"name", Type::text, false, false},
        {"awsRegion", Type::text, false, false},
        {"createdAt", Type::date, false, false},
        {"lastScannedAt", Type::date, true, false},
        {"credentialKeychainID", Type::text, false, false},
        {"infrastructureJSON", Type::bytes, true, true},
        {"assessmentJSON", Type::bytes, true, true},
        {"lastAssessedAt", Type::date, true, false},
    };
    std::vector<std::tuple<std::string, Type, bool, bool>> actual;
    for (const auto &a : Project::schemaMetadata)
        actual.emplace_back(std::string(a.name), a.type, a.mayBeAbsent, a.externalStorage);
    EXPECT_EQ(actual, expected);
}

TEST(Project, GraphRoundTrip)
{
    const auto project = newProject();
    // Saving an empty graph must differ from never having saved one, which loads as nullopt.
    project->saveGraph(InfrastructureGraph {});
    ASSERT_TRUE(project->lastScannedAt());
    EXPECT_EQ(project->loadGraph(), InfrastructureGraph {}) << "an empty graph, not none";

    const InfrastructureGraph graph = sampleGraph();
    project->saveGraph(graph);
    const auto loaded = project->loadGraph();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, graph);
    EXPECT_EQ(loaded->edges, graph.edges) << "edges in the same order";
    EXPECT_EQ(loaded->resources.find("vpc-1")->parentID, std::nullopt);
}

TEST(Project, UndecodableBytesLoadAsNoneAndStay)
{
    const auto project = newProject();
    // Three ways to fail: text that is no JSON, valid JSON of the wrong shape, and no bytes at
    // all. Empty bytes must read back as present and empty, not as absent.
    for (const std::string bytes : {"not json", R"({"resources":{},"edges":[{"x":1}]})", ""}) {
        project->setInfrastructureJSON(bytes);
        project->setAssessmentJSON(bytes);
        EXPECT_EQ(project->loadGraph(), std::nullopt) << bytes;
        EXPECT_EQ(project->loadAssessment(), std::nullopt) << bytes;
        EXPECT_EQ(project->infrastructureJSON(), bytes);
        EXPECT_EQ(project->assessmentJSON(), bytes);
    }
}

TEST(Project, SavesTouchOnlyTheirOwnAttributes)
{
    Project::Date now = std::chrono::system_clock::now();
    // The clock reads now by reference, so now is declared first and outlives the project.
    const auto project = newProject([&now] { return now; });
    project->saveAssessment(sampleAssessment());
    const auto assessedAt = project->lastAssessedAt();
    ASSERT_TRUE(assessedAt);
    EXPECT_EQ(project->lastScannedAt(), std::nullopt);

    // Without this step both saves would carry the same instant and the strict comparison below
    // would fail.
    now += std::chrono::milliseconds(2);
    project->saveGraph(sampleGraph());
    EXPECT_EQ(project->loadAssessment(), sampleAssessment());
    EXPECT_EQ(project->lastAssessedAt(), assessedAt);
    ASSERT_TRUE(project->lastScannedAt());
    EXPECT_GT(*project->lastScannedAt(), *assessedAt);

    const auto graphBytes = project->infrastructureJSON();
    project->saveAssessment(sampleAssessment("Second."));
    EXPECT_EQ(project->loadAssessment(), sampleAssessment("Second.")) << "replaced entirely";
    EXPECT_EQ(project->infrastructureJSON(), graphBytes);
}

TEST(Project, StoredAssessmentIsSnakeCaseAndCamelCaseStillLoads)
{
    const auto project = newProject();
    project->saveAssessment(sampleAssessment());
    const auto stored = nlohmann::json::parse(*project->assessmentJSON());
    EXPECT_TRUE(stored.contains("executive_summary"));
    EXPECT_TRUE(stored.contains("cost_optimization"));
    EXPECT_TRUE(stored.contains("priority_actions"));
    EXPECT_FALSE(stored.contains("executiveSummary"));

    // Starting from the stored form keeps the values equal; erasing the snake_case keys afterwards
    // leaves the camelCase ones as the sole source for loading.
    auto camel = stored;
    camel["executiveSummary"] = camel["executive_summary"];
    camel["costOptimization"] = camel["cost_optimization"];
    camel["priorityActions"] = camel["priority_actions"];
    for (const char *key : {"executive_summary", "cost_optimization", "priority_actions"})
        camel.erase(key);
    project->setAssessmentJSON(camel.dump());
    EXPECT_EQ(project->loadAssessment(), sampleAssessment());
}

TEST(Project, GraphThatCannotBeEncodedKeepsTheLastGoodScan)
{
    const auto project = newProject();
    project->saveGraph(sampleGraph());
    const auto bytes = project->infrastructureJSON();
    const auto scannedAt = project->lastScannedAt();

    // Connected after the good save, so the expected count is 0.
    SignalCount changed(*project, &Project::changed);
    // The byte 0xff cannot occur in UTF-8, so encoding fails. The save must return without
    // throwing and leave bytes, date and signals untouched.
    project->saveGraph(sampleGraph("\xff\xfe not UTF-8"));
    EXPECT_EQ(project->infrastructureJSON(), bytes);
    EXPECT_EQ(project->lastScannedAt(), scannedAt);
    EXPECT_EQ(project->loadGraph(), sampleGraph());
    EXPECT_EQ(changed.count(), 0);

    // 0xc3 opens a two-byte UTF-8 sequence that is not completed. No assessment was saved earlier,
    // so both attributes stay absent.
    AIAssessment broken = sampleAssessment("\xc3");
    project->saveAssessment(broken);
    EXPECT_EQ(project->assessmentJSON(), std::nullopt);
    EXPECT_EQ(project->lastAssessedAt(), std::nullopt);
}

TEST(Project, ChangesAreSignalledOncePerChange)
{
    const auto project = newProject();
    SignalCount name(*project, &Project::nameChanged);
    SignalCount graph(*project, &Project::infrastructureJSONChanged);
    SignalCount scanned(*project, &Project::lastScannedAtChanged);
    SignalCount assessed(*project, &Project::lastAssessedAtChanged);
    SignalCount any(*project, &Project::changed);

    project->setName("Prod");
    EXPECT_EQ(name.count(), 0) << "an equal value is no change";
    project->setName("Staging");
    EXPECT_EQ(name.count(), 1);

    project->saveGraph(sampleGraph());
    project->saveGraph(sampleGraph());
    EXPECT_EQ(graph.count(), 1) << "the same bytes again are no change";
    EXPECT_EQ(scanned.count(), 2) << "but every save is a new scan date";
    EXPECT_EQ(assessed.count(), 0);
    // One for the new name and one for each save: the first save changes both bytes and date yet
    // emits changed once, the second changes the date alone.
    EXPECT_EQ(any.count(), 3);
}

} // namespace
