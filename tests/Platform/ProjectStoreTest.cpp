/*
 * Runs ProjectStore against real SQLite files: what survives a reopen, an abrupt exit or a second
 * connection, what becomes of deleted projects, and how locked, damaged or foreign files are
 * reported. An inserted project writes its own changes: setters and save calls go to its row at
 * once, with no further call on the store. Opening another ProjectStore on the same path therefore
 * shows what was committed, not what an object in memory holds. The damage tests also compare the
 * file's bytes before and after, since a refused file must stay as it was.
 */
#include "Platform/ProjectStore.h"
#include "Platform/ProjectStoreError.h"
#include "Platform/SQLiteDatabase.h"

#include "support/DamagedStore.h"
#include "support/SampleRecords.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nimbrel::test::sampleAssessment;
using nimbrel::test::sampleGraph;

// Creates only the folder; each test decides whether a store, a plain database or a broken file
// appears at path(). The folder is deleted with the fixture, after the stores local to the test
// body have closed.
class ProjectStoreTest : public testing::Test
{
protected:
    std::string path() const { return m_dir.path().toStdString() + "/projects.sqlite"; }
    std::string folder() const { return m_dir.path().toStdString(); }

private:
    QTemporaryDir m_dir;
};

// The file's bytes; empty for anything that is not a readable file.
std::string contents(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

void writeFile(const std::string &path, const std::string &bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the function returns. An existing file is truncated first.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Holds copies, so a snapshot keeps the old values when the project changes later. The defaulted
// comparison covers every member; an attribute added to Project is compared only once it is added
// both here and in snapshot().
struct Snapshot
{
    std::string name, region, credentialID;
    Project::Date createdAt;
    std::optional<Project::Date> lastScannedAt, lastAssessedAt;
    std::optional<std::string> graph, assessment;
    bool operator==(const Snapshot &) const = default;
};

// The braces fill Snapshot by position, so this order must follow its declaration. Two swapped
// strings or dates would still compile.
Snapshot snapshot(const Project &p)
{
    return {p.name(), p.awsRegion(), p.credentialKeychainID(), p.createdAt(), p.lastScannedAt(),
        p.lastAssessedAt(), p.infrastructureJSON(), p.assessmentJSON()};
}

TEST_F(ProjectStoreTest, EverythingSurvivesCloseAndReopen)
{
    std::vector<Snapshot> saved;
    {
        // The block closes this store, so the one opened after it has to read everything from the
        // file.
        ProjectStore store(path());
        EXPECT_TRUE(store.projects().empty());
        const auto older = Project::create("Old", "us-east-1", "id-1");
        store.insert(older);
        // Text that would break a statement built by pasting stays plain data.
        const auto newer
            = Project::create("It's \"new\"'); DROP TABLE Project;--", "eu-west-1", "id-2");
        // A full second apart, so the expected order does not depend on how fast the two create
        // calls ran.
        newer->setCreatedAt(older->createdAt() + std::chrono::seconds(1));
        store.insert(newer);
        newer->saveGraph(sampleGraph());
        newer->saveAssessment(sampleAssessment());
        // Taken after the saves, so it includes the dates they set, and in the newest-first order
        // that projects() returns.
        saved = {snapshot(*newer), snapshot(*older)};
    }

    ProjectStore reopened(path());
    const auto projects = reopened.projects();
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(snapshot(*projects[0]), saved[0]) << "newest first, every attribute, exact dates";
    EXPECT_EQ(snapshot(*projects[1]), saved[1]);
    EXPECT_EQ(projects[0]->loadGraph(), sampleGraph());
    EXPECT_EQ(projects[0]->loadAssessment(), sampleAssessment());
    EXPECT_EQ(projects[1]->loadGraph(), std::nullopt);
}

TEST_F(ProjectStoreTest, AProcessThatEndsRightAfterASaveLosesNothing)
{
    // No store is open before the fork, because an SQLite connection must not be carried into a
    // child process.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // No destructors, no close: only what was committed counts.
        auto store = new ProjectStore(path());
        const auto project = Project::create("Crashy", "ap-south-1", "id-9");
        store->insert(project);
        project->saveGraph(sampleGraph());
        // Ends the child without unwinding. Returning from the test body instead would destroy the
        // child's copy of the fixture and delete the folder that the parent still has to read.
        std::_Exit(0);
    }
    int status = 0;
    // The parent opens the file only after the child is gone, so no lock or open connection of the
    // child is left.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ProjectStore store(path());
    ASSERT_EQ(store.projects().size(), 1u);
    EXPECT_EQ(store.projects()[0]->name(), "Crashy");
    EXPECT_EQ(store.projects()[0]->loadGraph(), sampleGraph());
    // Nobody set this date by hand; saveGraph stores it together with the graph.
    EXPECT_TRUE(store.projects()[0]->lastScannedAt());
}

TEST_F(ProjectStoreTest, OneSharedObjectPerRow)
{
    ProjectStore store(path());
    int notifications = 0;
    QObject::connect(&store, &ProjectStore::projectsChanged, [&] { ++notifications; });

    const auto a = Project::create("Same", "us-east-1", "id");
    const auto b = Project::create("Same", "us-east-1", "id");
    // With equal names, regions and dates, only the order of insertion is left to tell the two
    // rows apart.
    b->setCreatedAt(a->createdAt());
    store.insert(a);
    store.insert(b);
    store.insert(a);
    EXPECT_EQ(notifications, 2) << "inserting a stored project again changes nothing";

    const auto first = store.projects();
    const auto second = store.projects();
    EXPECT_EQ(first, second) << "the same objects every time";
    EXPECT_EQ(first[0], b) << "equal dates: the later insert first";
    EXPECT_NE(a, b);
    EXPECT_NE(a->persistentID(), b->persistentID());

    // first[0] is b, so this is the object a. The graph is saved through the store's reference and
    // read back through the test's own.
    first[1]->saveGraph(sampleGraph());
    EXPECT_EQ(a->loadGraph(), sampleGraph()) << "a change through one reference shows in all";
}

TEST_F(ProjectStoreTest, RemoveDeletesTheRowOnly)
{
    ProjectStore store(path());
    const auto kept = Project::create("Kept", "us-east-1", "k");
    const auto gone = Project::create("Gone", "us-east-1", "g");
    store.insert(kept);
    store.insert(gone);
    gone->saveGraph(sampleGraph());

    int notifications = 0;
    QObject::connect(&store, &ProjectStore::projectsChanged, [&] { ++notifications; });
    store.remove(gone);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(store.projects(), std::vector<std::shared_ptr<Project>> {kept});
    EXPECT_EQ(gone->persistentID(), std::nullopt);
    EXPECT_EQ(gone->loadGraph(), sampleGraph()) << "a held object keeps its values";
    EXPECT_TRUE(gone->isDeleted());
    EXPECT_FALSE(kept->isDeleted());

    // Removing it a second time is accepted and emits no signal.
    store.remove(gone);
    EXPECT_EQ(notifications, 1);

    ProjectStore reopened(path());
    ASSERT_EQ(reopened.projects().size(), 1u);
    EXPECT_EQ(reopened.projects()[0]->name(), "Kept");
}

// A rescan or an analysis that ends after its project was deleted must neither change the held
// object nor bring the project back, whichever store the deletion went through.
TEST_F(ProjectStoreTest, ADeletedProjectDropsEveryLaterWriteAndIsNeverBroughtBack)
{
    ProjectStore store(path());
    const auto gone = Project::create("Gone", "us-east-1", "g");
    store.insert(gone);
    // Gives the project a graph and a scan date while it is still stored, so that the later
    // attempts to replace the one and clear the other would show in the snapshot.
    gone->saveGraph(InfrastructureGraph {});
    const Snapshot before = snapshot(*gone);
    store.remove(gone);

    int signals = 0;
    QObject::connect(gone.get(), &Project::changed, [&] { ++signals; });
    // Writes to a deleted project are dropped silently. They do not throw, unlike a write that the
    // store refuses for a project it still holds.
    gone->saveGraph(sampleGraph());
    gone->saveAssessment(sampleAssessment());
    gone->setName("Renamed after removal");
    gone->setLastScannedAt(std::nullopt);
    EXPECT_EQ(snapshot(*gone), Snapshot(before));
    EXPECT_EQ(signals, 0);

    store.insert(gone);
    EXPECT_TRUE(store.projects().empty()) << "a deleted project is not taken in again";
    EXPECT_EQ(gone->persistentID(), std::nullopt);
    // This store has never held the object, so the refusal has to rest on the project's own
    // deleted state and not on a record in the first store.
    ProjectStore other(path());
    other.insert(gone);
    EXPECT_TRUE(other.projects().empty());

    ProjectStore reopened(path());
    EXPECT_TRUE(reopened.projects().empty());
}

TEST_F(ProjectStoreTest, ASaveThroughAStaleCopyOfADeletedRowWritesNothing)
{
    // Two stores over one file, as two processes would have: one deletes, the other still
    // holds the project and saves into it afterwards.
    ProjectStore first(path());
    first.insert(Project::create("Shared", "us-east-1", "s"));
    ProjectStore second(path());
    ASSERT_EQ(second.projects().size(), 1u);
    // Taken before the deletion, so the object still carries the ID of the row that the other
    // store is about to delete.
    const auto stale = second.projects()[0];

    first.remove(first.projects()[0]);
    // The insert has to follow the deletion to put ID reuse to the test. A plain SQLite rowid is
    // one above the largest in the table, so an emptied table would hand out 1 again, and the
    // stale save below would then land in the new project's row.
    const auto next = Project::create("Next", "eu-west-1", "n");
    first.insert(next);
    EXPECT_NE(next->persistentID(), stale->persistentID()) << "row ids are never reused";

    // Neither call throws; with the row gone there is nothing to update.
    stale->saveGraph(sampleGraph());
    stale->setName("Stale");

    ProjectStore reopened(path());
    ASSERT_EQ(reopened.projects().size(), 1u);
    EXPECT_EQ(reopened.projects()[0]->name(), "Next");
    EXPECT_EQ(reopened.projects()[0]->loadGraph(), std::nullopt);
    EXPECT_EQ(reopened.projects()[0]->lastScannedAt(), std::nullopt);
}

// Writes that the store cannot commit reach the caller, and the object keeps what is stored.
struct RefusedWrite
{
    const char *name;
    std::function<void(Project &)> write;
};

// Covers single setters, clearing with nullopt and the save calls. The test stores a name, a graph
// and a scan date first, so a new name or a cleared value that slipped into the object in spite of
// the refusal would show in the snapshot.
const RefusedWrite refusedWrites[] = {
    {"setName", [](Project &p) { p.setName("Renamed"); }},
    {"setLastScannedAt", [](Project &p) { p.setLastScannedAt(std::nullopt); }},
    {"setInfrastructureJSON", [](Project &p) { p.setInfrastructureJSON(std::nullopt); }},
    {"saveGraph", [](Project &p) { p.saveGraph(InfrastructureGraph {}); }},
    {"saveAssessment", [](Project &p) { p.saveAssessment(AIAssessment {}); }},
};

TEST_F(ProjectStoreTest, AWriteTheStoreRefusesThrowsAndTheProjectKeepsItsStoredValues)
{
    ProjectStore store(path());
    const auto project = Project::create("Kept", "us-east-1", "k");
    store.insert(project);
    project->saveGraph(sampleGraph());
    project->saveAssessment(sampleAssessment());
    const Snapshot stored = snapshot(*project);

    // Another connection to the file makes every change to a row fail.
    SQLiteDatabase other(path(), SQLiteDatabase::OpenMode::existing);
    // A trigger belongs to the file's schema, so it also fires for updates made through the
    // store's own connection. ABORT undoes the statement and passes on its text, which is why the
    // expected error ends in "refused by a test".
    other.execute("CREATE TRIGGER refuse BEFORE UPDATE ON Project "
                  "BEGIN SELECT RAISE(ABORT, 'refused by a test'); END");

    int signals = 0;
    QObject::connect(project.get(), &Project::changed, [&] { ++signals; });
    for (const RefusedWrite &write : refusedWrites) {
        SCOPED_TRACE(write.name);
        try {
            write.write(*project);
            // Reached only if the write returned normally. The failure is not fatal, so the
            // remaining writes are still tried.
            ADD_FAILURE() << "the refused write was not reported";
        } catch (const ProjectStoreError &error) {
            EXPECT_EQ(std::string(error.what()),
                "The change to the project could not be saved: refused by a test.");
        }
        EXPECT_EQ(snapshot(*project), stored);
    }
    EXPECT_EQ(signals, 0);

    other.execute("DROP TRIGGER refuse");
    // The snapshots in the loop cover the object in memory; this one shows that the row did not
    // change either.
    ProjectStore reopened(path());
    EXPECT_EQ(snapshot(*reopened.projects().at(0)), stored);
}

TEST_F(ProjectStoreTest, ASaveWhileAnotherProcessHoldsTheFileLockedFailsAfterTheBusyTimeOut)
{
    ProjectStore store(path());
    const auto project = Project::create("Busy", "us-east-1", "b");
    store.insert(project);

    SQLiteDatabase other(path(), SQLiteDatabase::OpenMode::existing);
    // IMMEDIATE takes the write lock at once instead of at the first write, and the lock is held
    // until COMMIT.
    other.execute("BEGIN IMMEDIATE");
    EXPECT_THROW(project->saveGraph(sampleGraph()), ProjectStoreError);
    // Graph and scan date are saved together, so a failed save must leave both unset.
    EXPECT_EQ(project->infrastructureJSON(), std::nullopt);
    EXPECT_EQ(project->lastScannedAt(), std::nullopt);
    other.execute("COMMIT");

    // The failed attempt leaves the object usable: the same call succeeds once the lock is gone.
    project->saveGraph(sampleGraph());
    EXPECT_EQ(ProjectStore(path()).projects().at(0)->loadGraph(), sampleGraph());
}

// Two processes that start at once (two windows of a first launch) both open the new store.
TEST_F(ProjectStoreTest, TwoProcessesCreatingOneFreshStoreAtOnceBothOpenIt)
{
    // A race does not show on every run, hence the many rounds. Each uses a path whose folders do
    // not exist yet, so creating them is part of the race.
    for (int round = 0; round < 30; ++round) {
        const std::string store
            = folder() + "/round-" + std::to_string(round) + "/Nimbrel/projects.sqlite";
        // The pipe is a starting gate. No byte is ever written to it; both children block in read
        // until every copy of the write end is closed, and then start together.
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < 2; ++i) {
            const pid_t child = fork();
            ASSERT_NE(child, -1);
            if (child == 0) {
                // The child inherits the write end too. While it kept that copy open, its own read
                // would never see the end of the pipe.
                close(gate[1]);
                char byte;
                (void)!read(gate[0], &byte, 1); // returns once the parent closes its end
                try {
                    ProjectStore opened(store);
                    std::_Exit(0);
                } catch (const std::exception &error) {
                    // A test failure recorded in the child would not reach the parent, so the
                    // reason goes to standard error and the exit status carries the result.
                    std::fprintf(stderr, "round %d: %s\n", round, error.what());
                    std::_Exit(1);
                }
            }
            children.push_back(child);
        }
        close(gate[0]);
        // Once the children have closed their copies, this close lets them go. It has to come
        // before waitpid, or the parent would wait for children that wait for it.
        close(gate[1]);
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        // The store that came out of the race must also open normally afterwards.
        EXPECT_NO_THROW(ProjectStore {store});
    }
}

TEST_F(ProjectStoreTest, FileIsASchemaVersionedWALStoreInAPrivateFolder)
{
    // Two folder levels are missing here, and the store has to create them.
    const std::string nested = folder() + "/data/Nimbrel/projects.sqlite";
    {
        ProjectStore store(nested);
    }
    // The folder must have exactly mode 0700, while for the file it is enough that group and
    // others have no access.
    EXPECT_EQ(fs::status(fs::path(nested).parent_path()).permissions() & fs::perms::all,
        fs::perms::owner_all);
    EXPECT_EQ(fs::status(nested).permissions() & (fs::perms::group_all | fs::perms::others_all),
        fs::perms::none);

    SQLiteDatabase db(nested, SQLiteDatabase::OpenMode::existing);
    // WAL mode is recorded in the file itself, so a plain connection that never set it still
    // reports it.
    EXPECT_EQ(db.queryText("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(db.queryInteger("PRAGMA user_version"), 1);
}

// Leaves a closed store behind. When the last connection closes, SQLite moves the write-ahead log
// into the main file, so callers can read, copy or alter that one file and have all the data.
void makeStoreWithProject(const std::string &path)
{
    ProjectStore store(path);
    const auto project = Project::create("P", "us-east-1", "id");
    store.insert(project);
    project->saveGraph(sampleGraph());
}

using nimbrel::test::makeStoreWithDamagedGraphPages;

// The whole message is compared, so the wording and the curly quotes must match exactly.
std::string damagedText(const std::string &path)
{
    return "The project store \u201c" + path + "\u201d is damaged. It was left as it is.";
}

TEST_F(ProjectStoreTest, OpeningReadsNoGraphSoOnlyTheFullCheckFindsDamageThere)
{
    makeStoreWithDamagedGraphPages(path());
    const std::string before = contents(path());
    {
        ProjectStore store(path());
        ASSERT_EQ(store.projects().size(), 1u);
        const auto project = store.projects()[0];
        EXPECT_EQ(project->name(), "Damaged graph");
        EXPECT_EQ(project->loadGraph(), std::nullopt) << "a read that fails finds no graph";

        try {
            // Runs while the store is still open, so the check has to work beside another
            // connection.
            ProjectStore::verifyIntegrity(path());
            FAIL() << "the damaged page went unnoticed";
        } catch (const ProjectStoreError &error) {
            EXPECT_EQ(std::string(error.what()), damagedText(path()));
        }
    }
    // Compared after the block, so that anything written while the store closes would be noticed
    // as well.
    EXPECT_EQ(contents(path()), before);
}

TEST_F(ProjectStoreTest, TheFullCheckFindsDamagedRowsAndPassesAHealthyStore)
{
    makeStoreWithProject(path());
    std::string bytes = contents(path());
    // Page 2 covers bytes 4096 to 8191. A larger file is certain to contain it whole, which keeps
    // the loop below within bounds.
    ASSERT_GT(bytes.size(), 8192u);
    // Page 2 holds the table's rows: scribble over it, keep the header intact.
    for (std::size_t i = 4096 + 8; i < 8192; ++i)
        bytes[i] = char(i * 7);
    const std::string healthy = folder() + "/healthy.sqlite";
    // Copied before the damaged bytes are written, so the two files differ in page 2 alone.
    fs::copy_file(path(), healthy);
    writeFile(path(), bytes);

    try {
        // Opening may or may not stumble over the rows; either way it says so in these words.
        ProjectStore store(path());
    } catch (const ProjectStoreError &error) {
        EXPECT_EQ(std::string(error.what()), damagedText(path()));
    }
    // Whether or not opening noticed the damage, the full check has to.
    EXPECT_THROW(ProjectStore::verifyIntegrity(path()), ProjectStoreError);
    EXPECT_EQ(contents(path()), bytes);

    EXPECT_NO_THROW(ProjectStore::verifyIntegrity(healthy));
    EXPECT_THROW(ProjectStore::verifyIntegrity(folder() + "/missing.sqlite"), ProjectStoreError);
    EXPECT_FALSE(fs::exists(folder() + "/missing.sqlite")) << "the check creates nothing";
}

struct BadFileCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores, and
    // must be unique in the table.
    const char *name;
    // Leaves a file at the path that the store must refuse.
    void (*make)(const std::string &path);
    // A part of the message; the test looks for the file's path in it separately.
    const char *expectedText;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const BadFileCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class UnusableStoreFile : public ProjectStoreTest, public testing::WithParamInterface<BadFileCase>
{ };

TEST_P(UnusableStoreFile, IsReportedAndLeftUntouched)
{
    GetParam().make(path());
    const std::string before = contents(path());
    // The empty braces become a default-constructed iterator, which marks the end. Counting
    // entries catches journal files, which the comparison of the file's own bytes cannot see.
    const auto entriesBefore = std::distance(fs::directory_iterator(folder()), {});

    try {
        ProjectStore store(path());
        // Returns from the test at once, since a store that opened leaves no error to examine.
        FAIL() << "opened";
    } catch (const ProjectStoreError &error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().expectedText), std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()).find(path()), std::string::npos) << error.what();
    }
    EXPECT_EQ(contents(path()), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), {}), entriesBefore)
        << "no journal or other file created beside it";
}

const std::vector<BadFileCase> badFileCases {
    {"NotSQLite",
        [](const std::string &path) { writeFile(path, std::string(8192, '\x5a') + "text"); },
        "is not a Nimbrel project store, or it is damaged"},
    {"SomeoneElsesDatabase",
        [](const std::string &path) {
            // A valid SQLite file with a table of its own, so it has to be refused for what it
            // contains and not for its format.
            SQLiteDatabase db(path, SQLiteDatabase::OpenMode::createIfMissing);
            db.execute("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me');");
        },
        "is not a Nimbrel project store. It was left as it is."},
    {"WrittenByANewerVersion",
        [](const std::string &path) {
            makeStoreWithProject(path);
            SQLiteDatabase db(path, SQLiteDatabase::OpenMode::existing);
            // Version 2 is one above the 1 that a new store carries. Switching the journal mode to
            // DELETE takes the file out of WAL mode, so reading it needs no -wal or -shm file
            // beside it and the entry count can stay the same.
            db.execute("PRAGMA user_version = 2; PRAGMA journal_mode = DELETE;");
        },
        "was written by a newer version of Nimbrel"},
    {"ChangedSchema",
        [](const std::string &path) {
            makeStoreWithProject(path);
            SQLiteDatabase db(path, SQLiteDatabase::OpenMode::existing);
            // The version number stays at 1, so only the renamed column gives the file away.
            db.execute("ALTER TABLE Project RENAME COLUMN awsRegion TO region; "
                       "PRAGMA journal_mode = DELETE;");
        },
        "is damaged. It was left as it is."},
    {"ADirectory", [](const std::string &path) { fs::create_directory(path); },
        "could not be opened"},
};

// Names the tests after their cases; without this function they would be numbered.
INSTANTIATE_TEST_SUITE_P(ProjectStore, UnusableStoreFile, testing::ValuesIn(badFileCases),
    [](const auto &testCase) { return std::string(testCase.param.name); });

} // namespace
