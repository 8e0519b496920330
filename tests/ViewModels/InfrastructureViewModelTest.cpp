/*
 * Checks how the view model opens a project's stored graph and how a rescan carries a new graph
 * from the scan to the model and the store. Most tests use fake services, where a scan stays
 * pending until the test calls deliver or fail with its index, so the test decides when and in
 * which order scans end. The last test uses the standard services with a keyring and a fake
 * server. A rescan ends through the Qt event loop, so a test has to wait for it before checking
 * the outcome.
 */
#include "ViewModels/InfrastructureViewModel.h"

#include "Platform/ProjectStore.h"
#include "Platform/SQLiteDatabase.h"
#include "Services/KeychainError.h"
#include "Services/KeychainService.h"

#include "Services/ScannerTestSupport.h"
#include "support/FakeRescanServices.h"
#include "support/PrivateKeyring.h"
#include "support/SampleRecords.h"
#include "support/WidgetTestHelpers.h"

#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Kind = AWSServiceType;
using Group = InfrastructureViewModel::ServiceGroup;
using nimbrel::test::sampleAssessment;
using nimbrel::test::sampleGraph;
using nimbrel::test::waitUntil;

using nimbrel::test::graphOf;

// An exception_ptr can be read only by rethrowing it. A null pointer gives a text of its own, so a
// comparison with an expected message fails readably instead of ending the program.
std::string errorText(const std::exception_ptr &error)
{
    if (!error)
        return "(none)";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    }
}

using FakeServices = nimbrel::test::FakeRescanServices;

class InfrastructureViewModelTest : public testing::Test
{
protected:
    InfrastructureViewModelTest()
        : store(dir.path().toStdString() + "/projects.sqlite")
        , project(Project::create("Prod", "us-east-1", "keychain-id-7"))
    {
        // A rescan writes its result only to a project that is still in the store, as the test
        // with the deleted project shows, so the project has to be inserted first.
        store.insert(project);
    }

    // The model takes over the stored graph when it is made, so a test has to prepare the project
    // before this call.
    std::shared_ptr<InfrastructureViewModel> open()
    {
        return InfrastructureViewModel::make(project, fake.services());
    }

    // When the wait runs out, ASSERT_TRUE leaves only this function; the calling test goes on to
    // its own checks.
    static void finish(const QFuture<void> &rescan)
    {
        ASSERT_TRUE(waitUntil([&] { return rescan.isFinished(); }));
    }

    // Has to stay before store, whose path is made from it. Members are destroyed in reverse
    // order, so the database is also closed before its directory is removed.
    QTemporaryDir dir;
    ProjectStore store;
    std::shared_ptr<Project> project;
    FakeServices fake;
};

struct OpeningCase
{
    const char *name;
    std::optional<std::string> storedJSON;
    // False both for a missing and for an unreadable graph; a graph without resources still counts
    // as one.
    bool hasGraph;
    std::vector<Group> groups;
};

class OpeningAProject : public InfrastructureViewModelTest,
                        public testing::WithParamInterface<OpeningCase>
{ };

TEST_P(OpeningAProject, StartsFromTheStoredGraphWithoutScanning)
{
    project->setInfrastructureJSON(GetParam().storedJSON);
    const auto model = open();
    EXPECT_EQ(model->graph() != nullptr, GetParam().hasGraph);
    EXPECT_EQ(model->serviceGroups(), GetParam().groups);
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->error()) << "an unreadable graph is no error";
    // The fakes record each call, so empty lists show that opening neither read the keyring nor
    // started a scan.
    EXPECT_TRUE(fake.scans.empty() && fake.keychainReads.empty());
}

// The undecodable text is well-formed JSON with a string where the list of edges belongs, so it
// passes the parser and fails only when the graph is decoded.
const OpeningCase openingCases[] = {
    {"NothingStored", std::nullopt, false, {}},
    {"Undecodable", R"({"resources": {}, "edges": "not a list"})", false, {}},
    {"NoResources", InfrastructureGraph {}.toJSON(), true, {}},
    // Declaration order decides, whatever the counts: vpc, subnet, ec2, ... before s3.
    {"BucketsVPCAndInstances",
        graphOf({{"b1", Kind::s3}, {"i1", Kind::ec2}, {"v1", Kind::vpc}, {"b2", Kind::s3},
                    {"i2", Kind::ec2}, {"i3", Kind::ec2}})
            .toJSON(),
        true, {{Kind::vpc, 1}, {Kind::ec2, 3}, {Kind::s3, 2}}},
    {"GlueJobsAndInstances",
        graphOf({{"j1", Kind::glueJob}, {"j2", Kind::glueJob}, {"j3", Kind::glueJob},
                    {"i1", Kind::ec2}})
            .toJSON(),
        true, {{Kind::ec2, 1}, {Kind::glueJob, 3}}},
};
// The case names become part of the test names, where GoogleTest allows only letters, digits and
// underscores and no duplicates.
INSTANTIATE_TEST_SUITE_P(InfrastructureViewModel, OpeningAProject, testing::ValuesIn(openingCases),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST_F(InfrastructureViewModelTest, ASuccessfulRescanShowsAndStoresTheNewGraphInOrder)
{
    project->saveGraph(sampleGraph());
    project->saveAssessment(sampleAssessment());
    const auto stampBefore = project->lastScannedAt();
    const auto model = open();

    // Signals of the model and of the project go into one list, so that their order across the two
    // objects can be checked.
    std::vector<std::string> events;
    for (auto [signal, name] : {std::pair {&InfrastructureViewModel::graphChanged, "graph"},
             {&InfrastructureViewModel::serviceGroupsChanged, "groups"},
             {&InfrastructureViewModel::isLoadingChanged, "isLoading"},
             {&InfrastructureViewModel::errorChanged, "error"}}) {
        // The loading flag is read inside the handler, which shows that it already has its new
        // value when the signal is sent.
        QObject::connect(model.get(), signal, [&events, name = std::string(name), &model] {
            events.push_back(
                name == "isLoading" ? name + "=" + (model->isLoading() ? "1" : "0") : name);
        });
    }
    QObject::connect(
        project.get(), &Project::infrastructureJSONChanged, [&] { events.push_back("stored"); });

    const auto rescan = model->rescan();
    // No event loop has run since the call, so these checks cover what rescan() does before it
    // returns: it sets the flag, reads the project's keyring item and starts a single scan.
    EXPECT_TRUE(model->isLoading());
    EXPECT_EQ(fake.keychainReads, std::vector<std::string> {"keychain-id-7"});
    ASSERT_EQ(fake.scans.size(), 1u);
    EXPECT_EQ(fake.scans[0], FakeServices::credentials()) << "the region is the credentials' own";

    const InfrastructureGraph fresh = graphOf({{"q1", Kind::sqs}, {"v1", Kind::vpc}});
    fake.deliver(0, fresh);
    finish(rescan);

    // The scan succeeds, so the one "error" comes from clearing the field at the start. The graph
    // is shown before it is stored, and loading ends last, so a listener that waits for that finds
    // the graph, the store and the groups up to date.
    EXPECT_EQ(events,
        (std::vector<std::string> {
            "isLoading=1", "error", "graph", "stored", "groups", "isLoading=0"}));
    ASSERT_TRUE(model->graph());
    EXPECT_EQ(*model->graph(), fresh);
    EXPECT_EQ(model->serviceGroups(), (std::vector<Group> {{Kind::vpc, 1}, {Kind::sqs, 1}}));
    EXPECT_FALSE(model->error());
    EXPECT_EQ(project->loadGraph(), fresh);
    EXPECT_GT(project->lastScannedAt(), stampBefore);
    EXPECT_EQ(project->loadAssessment(), sampleAssessment()) << "the assessment stays";

    // A second store on the same file shows that the graph was written to disk and not just held
    // by the project object.
    ProjectStore reopened(store.path());
    EXPECT_EQ(reopened.projects().at(0)->loadGraph(), fresh);
}

TEST_F(InfrastructureViewModelTest, AScanThatHasEndedAlreadyIsTakenAfterWhatTheScannerPosted)
{
    // A scanner that finished at once: its last field change is still on its way to the main
    // thread when the rescan gets the graph.
    std::vector<std::string> events;
    auto services = fake.services();
    services.scan = [&events](const AWSCredentials &) {
        // Queued calls to one thread run in the order they were posted. This one is posted before
        // the rescan sees the finished future, so it runs first as long as the rescan queues its
        // own continuation instead of running it on the spot.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&events] { events.push_back("scanner's last change"); },
            Qt::QueuedConnection);
        // The promise is finished before its future is handed out, so the caller gets one that is
        // complete already. Finishing it also matters because a QPromise destroyed while
        // unfinished cancels its future.
        QPromise<InfrastructureGraph> promise;
        promise.start();
        promise.addResult(graphOf({{"q1", Kind::sqs}}));
        promise.finish();
        return promise.future();
    };
    const auto model = InfrastructureViewModel::make(project, services);
    QObject::connect(model.get(), &InfrastructureViewModel::graphChanged,
        [&events] { events.push_back("graph"); });

    const auto rescan = model->rescan();
    EXPECT_TRUE(model->isLoading()) << "the rescan ended inside rescan()";
    EXPECT_TRUE(events.empty());
    finish(rescan);
    QCoreApplication::processEvents(); // whatever came too late, and nothing outlives `events`

    EXPECT_EQ(events, (std::vector<std::string> {"scanner's last change", "graph"}));
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(project->loadGraph(), graphOf({{"q1", Kind::sqs}}));
}

TEST_F(InfrastructureViewModelTest, AMissingKeychainItemKeepsEverythingAndScansNothing)
{
    project->saveGraph(sampleGraph());
    const auto stamp = project->lastScannedAt();
    const auto model = open();
    const auto groups = model->serviceGroups();
    fake.keychainFailure = KeychainError::itemNotFound();

    // Attached after opening, so it counts only what the rescan sends.
    QSignalSpy graphSignals(model.get(), &InfrastructureViewModel::graphChanged);
    finish(model->rescan());

    EXPECT_EQ(errorText(model->error()), "No credentials found for this project.");
    EXPECT_FALSE(model->isLoading());
    EXPECT_TRUE(fake.scans.empty());
    EXPECT_EQ(graphSignals.count(), 0);
    EXPECT_EQ(*model->graph(), sampleGraph());
    EXPECT_EQ(model->serviceGroups(), groups);
    EXPECT_EQ(project->loadGraph(), sampleGraph());
    EXPECT_EQ(project->lastScannedAt(), stamp);
}

TEST_F(InfrastructureViewModelTest, AFailedScanReplacesTheEarlierErrorAndKeepsTheGraph)
{
    project->saveGraph(sampleGraph());
    const auto stamp = project->lastScannedAt();
    const auto model = open();
    const auto groups = model->serviceGroups();

    auto first = model->rescan();
    fake.fail(0, "UnauthorizedOperation: not allowed (HTTP 403)");
    finish(first);
    EXPECT_EQ(errorText(model->error()), "UnauthorizedOperation: not allowed (HTTP 403)");

    auto second = model->rescan();
    EXPECT_FALSE(model->error()) << "cleared when the rescan starts";
    EXPECT_TRUE(model->isLoading());
    // Scans are numbered in the order they were started, so 1 is the second rescan's.
    fake.fail(1, "Could not resolve host");
    finish(second);

    EXPECT_EQ(errorText(model->error()), "Could not resolve host");
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(*model->graph(), sampleGraph());
    EXPECT_EQ(model->serviceGroups(), groups);
    EXPECT_EQ(project->lastScannedAt(), stamp);
    EXPECT_EQ(project->loadGraph(), sampleGraph());
}

TEST_F(InfrastructureViewModelTest, OverlappingRescansWriteIsLoadingOnlyWhenItChanges)
{
    const auto model = open();
    QSignalSpy loading(model.get(), &InfrastructureViewModel::isLoadingChanged);
    // Neither scan has been answered when the second call is made, so both run at once, as numbers
    // 0 and 1.
    auto first = model->rescan();
    auto second = model->rescan();
    EXPECT_EQ(loading.count(), 1) << "true written over true sends nothing";

    // Answering the later scan first separates the order of finishing from the order of starting.
    fake.deliver(1, graphOf({{"second", Kind::sns}}));
    finish(second);
    EXPECT_FALSE(model->isLoading()) << "the first to finish ends the loading state";
    EXPECT_EQ(loading.count(), 2);

    fake.deliver(0, graphOf({{"first", Kind::s3}}));
    finish(first);
    // Two signals in all, for true and then false. The scan that ends late writes false over
    // false, which sends nothing.
    EXPECT_EQ(loading.count(), 2);
    EXPECT_EQ(*model->graph(), graphOf({{"first", Kind::s3}})) << "the last to finish stays";
    EXPECT_EQ(project->loadGraph(), graphOf({{"first", Kind::s3}}));
}

TEST_F(InfrastructureViewModelTest, ARescanOutlivesTheWorkspaceThatStartedIt)
{
    auto model = open();
    const std::weak_ptr<InfrastructureViewModel> watch = model;
    auto rescan = model->rescan();
    // Drops the test's own reference, so from here on the model lives only as long as something in
    // the running rescan holds it.
    model.reset();
    EXPECT_FALSE(watch.expired()) << "the running rescan holds its model";

    fake.deliver(0, sampleGraph());
    finish(rescan);
    EXPECT_EQ(project->loadGraph(), sampleGraph());
    // The last reference may go a moment after the future is finished, so this waits instead of
    // checking at once.
    EXPECT_TRUE(waitUntil([&] { return watch.expired(); })) << "and lets go once it has ended";
}

TEST_F(InfrastructureViewModelTest, ARescanThatEndsAfterItsProjectWasDeletedChangesNothing)
{
    project->saveGraph(sampleGraph());
    const auto stamp = project->lastScannedAt();
    auto model = open();
    auto rescan = model->rescan();
    // The scan is still pending here. The test keeps its own pointer to the project, so the
    // object's fields can be checked after it has left the store.
    store.remove(project);

    // Both spies are attached after the removal, so that signals sent by the removal itself are
    // not counted.
    QSignalSpy graphSignals(model.get(), &InfrastructureViewModel::graphChanged);
    QSignalSpy stored(project.get(), &Project::changed);
    fake.deliver(0, graphOf({{"late", Kind::s3}}));
    finish(rescan);

    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(graphSignals.count(), 0);
    EXPECT_EQ(*model->graph(), sampleGraph());
    EXPECT_EQ(stored.count(), 0);
    EXPECT_EQ(project->lastScannedAt(), stamp);
    EXPECT_TRUE(store.projects().empty());
    // A late result that was written as a new or restored record would show up in the file, even
    // if the first store's list stayed empty.
    ProjectStore reopened(store.path());
    EXPECT_TRUE(reopened.projects().empty()) << "nothing was brought back";
}

TEST_F(InfrastructureViewModelTest, AGraphTheStoreCannotWriteIsShownWithTheStoresError)
{
    project->saveGraph(sampleGraph());
    const auto stamp = project->lastScannedAt();
    const auto model = open();
    // A second connection adds a trigger that aborts each update of the project table, so the save
    // fails inside SQLite with the chosen text. It has to come after saveGraph above, which needs
    // the table to be writable.
    SQLiteDatabase other(store.path(), SQLiteDatabase::OpenMode::existing);
    other.execute("CREATE TRIGGER refuse BEFORE UPDATE ON Project "
                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END");

    auto rescan = model->rescan();
    const InfrastructureGraph fresh = graphOf({{"q1", Kind::sqs}});
    fake.deliver(0, fresh);
    finish(rescan);

    EXPECT_EQ(
        errorText(model->error()), "The change to the project could not be saved: disk full.");
    EXPECT_FALSE(model->isLoading());
    // Model and project now hold different graphs: the result of the scan stays visible, while the
    // project falls back to the graph in the file, so that it never claims more than a restart
    // would find.
    EXPECT_EQ(*model->graph(), fresh);
    EXPECT_EQ(model->serviceGroups(), (std::vector<Group> {{Kind::sqs, 1}}));
    EXPECT_EQ(project->loadGraph(), sampleGraph()) << "the project holds what is stored";
    EXPECT_EQ(project->lastScannedAt(), stamp);
}

// The standard services: the credentials come from the desktop keyring and a real scanner asks
// the (fake) AWS endpoints, so the scanner made for the rescan lives until its scan is done.
class StandardRescan : public nimbrel::test::PrivateKeyringTest
{
protected:
    void SetUp() override
    {
        PrivateKeyringTest::SetUp();
        // A variable for a single service takes precedence over the general AWS_ENDPOINT_URL set
        // below, so one left over from the developer's shell would lead requests past the fake
        // server.
        for (const auto &service : AWS::ServiceDescriptor::all())
            env.unset(AWS::Endpoint::overrideVariableName(service));
        // A proxy could likewise draw the requests away from the local server.
        for (const char *proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            env.unset(proxy);
        env.set("AWS_ENDPOINT_URL", server.baseURL());
        server.setFallback(emptyAccount({}));
    }

    nimbrel::test::ScopedEnvironment env;
    nimbrel::test::FakeHttpServer server;
};

TEST_F(StandardRescan, LoadsTheKeychainItemScansAndStoresTheGraph)
{
    QTemporaryDir dir;
    ProjectStore store(dir.path().toStdString() + "/projects.sqlite");
    const auto project = Project::create("Prod", "eu-central-1", nimbrel::test::uniqueAccount());
    store.insert(project);
    const auto model = InfrastructureViewModel::make(project);

    // Nothing has been saved under the project's keyring account yet, so this rescan fails before
    // it sends a request. The same model is used again below, which shows that it recovers.
    const auto missing = model->rescan();
    ASSERT_TRUE(waitUntil([&] { return missing.isFinished(); }));
    EXPECT_EQ(errorText(model->error()), "No credentials found for this project.");
    EXPECT_TRUE(server.requests().empty());

    // The region saved here differs from the project's eu-central-1, so the requests reveal which
    // of the two the scan used.
    KeychainService::save({"AKIDRESCAN", "rescan-secret", "us-east-1", std::nullopt},
        project->credentialKeychainID());
    const auto rescan = model->rescan();
    ASSERT_TRUE(waitUntil([&] { return rescan.isFinished(); }, 60000));
    // Removed before the assertions below, since a failing ASSERT leaves the test and would leave
    // the item in the keyring.
    KeychainService::remove(project->credentialKeychainID());

    EXPECT_FALSE(model->error()) << errorText(model->error());
    ASSERT_TRUE(model->graph());
    EXPECT_TRUE(model->graph()->resources.contains("vpc-1"));
    EXPECT_EQ(model->serviceGroups(), (std::vector<Group> {{Kind::vpc, 1}}));
    EXPECT_EQ(project->loadGraph(), *model->graph());
    ASSERT_FALSE(server.requests().empty());
    // AWS's request signature names date, region and service in this header, separated by slashes,
    // so the region can be found between two of them.
    EXPECT_NE(server.requests().front().header("Authorization").value_or("").find("/us-east-1/"),
        std::string::npos)
        << "the region of the stored credentials";
}

} // namespace
