#include "Platform/ProjectStore.h"

#include "Platform/Diagnostics.h"
#include "Platform/ProjectStoreError.h"
#include "Platform/SQLiteDatabase.h"

#include <QStandardPaths>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// "NMBR": tells our files from every other SQLite file.
constexpr std::int64_t storeApplicationID = 0x4E4D4252;
constexpr std::int64_t schemaVersion = 1;

constexpr std::string_view createSchema = R"sql(
    CREATE TABLE Project (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        name TEXT NOT NULL,
        awsRegion TEXT NOT NULL,
        createdAt INTEGER NOT NULL,
        lastScannedAt INTEGER,
        credentialKeychainID TEXT NOT NULL,
        infrastructureJSON BLOB,
        assessmentJSON BLOB,
        lastAssessedAt INTEGER
    ) STRICT;
)sql";

template<typename Column> const Project::Attribute &attribute(Column column)
{
    return Project::schemaMetadata.at(static_cast<std::size_t>(column));
}

// Dates are stored as nanoseconds since 1970, the clock's own resolution, so a date reads
// back equal to the one written.
std::int64_t toStored(Project::Date date)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count();
}

Project::Date fromStored(std::int64_t nanoseconds)
{
    return Project::Date(
        std::chrono::duration_cast<Project::Date::duration>(std::chrono::nanoseconds(nanoseconds)));
}

std::optional<Project::Date> optionalDate(const SQLiteDatabase::Statement &row, int column)
{
    if (row.isNull(column))
        return std::nullopt;
    return fromStored(row.integer(column));
}

std::string inQuotes(const std::string &path)
{
    return "\u201c" + path + "\u201d";
}

[[noreturn]] void fail(const std::string &message)
{
    throw ProjectStoreError(message);
}

[[noreturn]] void failDamaged(const std::string &path)
{
    fail("The project store " + inQuotes(path) + " is damaged. It was left as it is.");
}

// The stored type of each kind of attribute.
std::string_view columnType(Project::Attribute::Type type)
{
    switch (type) {
    case Project::Attribute::Type::text:
        return "TEXT";
    case Project::Attribute::Type::date:
        return "INTEGER";
    case Project::Attribute::Type::bytes:
        return "BLOB";
    }
    return {};
}

void bind(SQLiteDatabase::Statement &statement, int index, const std::optional<std::string> &blob)
{
    if (blob)
        statement.bindBlob(index, *blob);
    else
        statement.bindNull(index);
}

void bind(SQLiteDatabase::Statement &statement, int index, std::optional<Project::Date> date)
{
    if (date)
        statement.bindInteger(index, toStored(*date));
    else
        statement.bindNull(index);
}

// One attribute of one row, or none when it is NULL or cannot be read (reported on standard
// output, like a failed save).
template<typename Read>
auto readColumn(SQLiteDatabase &db, std::string_view column, std::int64_t id, Read read)
    -> std::optional<decltype(read(std::declval<const SQLiteDatabase::Statement &>()))>
{
    try {
        // The column name comes from the fixed schema table, never from outside.
        auto statement
            = db.prepare("SELECT " + std::string(column) + " FROM Project WHERE id = ?1");
        statement.bindInteger(1, id);
        if (!statement.step() || statement.isNull(0))
            return std::nullopt;
        return read(statement);
    } catch (const SQLiteDatabase::Failure &failure) {
        Diagnostics::printLine(
            std::string("[ProjectStore] could not read a project: ") + failure.what());
        return std::nullopt;
    }
}

// Held while a store is opened. Processes that open one new store at once would otherwise
// race to create its table and to switch its journal mode, and SQLite refuses one of them
// at once rather than wait where the two could block each other. The lock is on the folder,
// since a second descriptor of the store file itself would drop SQLite's own locks on it when
// closed. Where the file system has no such locks, opening goes ahead without.
class FolderLock
{
public:
    explicit FolderLock(const fs::path &folder)
        : m_descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_descriptor >= 0) {
            while (::flock(m_descriptor, LOCK_EX) != 0 && errno == EINTR) { }
        }
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    ~FolderLock()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor); // releases the lock
    }

private:
    int m_descriptor;
};

// Ends a failed transaction; a rollback that fails too changes nothing more on disk.
void rollBack(SQLiteDatabase &db) noexcept
{
    try {
        db.execute("ROLLBACK");
    } catch (const SQLiteDatabase::Failure &) { }
}

} // namespace

ProjectStore::ProjectStore(const std::string &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
{
    open();
}

ProjectStore::~ProjectStore()
{
    for (const auto &[id, project] : m_projects)
        project->detach();
}

std::string ProjectStore::defaultPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return (fs::path(folder.toStdString()) / "projects.sqlite").string();
}

void ProjectStore::open()
{
    const fs::path file(m_path);
    const fs::path folder = file.parent_path();
    std::error_code error;
    // A folder that exists already, perhaps made a moment ago by another process opening the
    // same store, is used as it is.
    if (!folder.empty() && !fs::is_directory(folder, error)) {
        // Only the user may list or read the projects and their graphs.
        if (fs::create_directories(folder, error))
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
        if (error)
            fail("The folder for the project store, " + inQuotes(folder.string())
                + ", could not be created: " + error.message() + ".");
    }
    const FolderLock lock(folder.empty() ? fs::path(".") : folder);

    const bool isNew = !fs::exists(file, error);
    if (!isNew && !fs::is_regular_file(file, error))
        fail("The project store " + inQuotes(m_path) + " could not be opened: it is not a file.");

    try {
        m_db = std::make_unique<SQLiteDatabase>(m_path,
            isNew ? SQLiteDatabase::OpenMode::createIfMissing : SQLiteDatabase::OpenMode::existing);
        if (isNew)
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                fs::perm_options::replace, error);
        if (m_db->isReadOnly())
            fail("The project store " + inQuotes(m_path)
                + " could not be opened: it cannot be written.");
        m_db->execute("PRAGMA busy_timeout = 5000");

        const std::int64_t applicationID = m_db->queryInteger("PRAGMA application_id").value_or(0);
        const std::int64_t pageCount = m_db->queryInteger("PRAGMA page_count").value_or(0);
        if (applicationID == 0 && pageCount == 0)
            initialise();
        if (m_db->queryInteger("PRAGMA application_id").value_or(0) != storeApplicationID)
            fail("The file " + inQuotes(m_path)
                + " is not a Nimbrel project store. It was left as it is.");

        const std::int64_t version = m_db->queryInteger("PRAGMA user_version").value_or(0);
        if (version > schemaVersion)
            fail("The project store " + inQuotes(m_path)
                + " was written by a newer version of Nimbrel. It was left as it is.");
        if (version < 1)
            failDamaged(m_path);
        // The header and the schema only: a check of every page would read the whole file, so
        // it runs later, off the main thread (verifyIntegrity).
        checkSchema();

        m_db->queryText("PRAGMA journal_mode = WAL");
        // Each commit reaches the disk before it returns.
        m_db->execute("PRAGMA synchronous = FULL");
        loadRows();
    } catch (const SQLiteDatabase::Failure &failure) {
        m_db.reset();
        switch (failure.primaryCode()) {
        case SQLITE_NOTADB:
            fail("The file " + inQuotes(m_path)
                + " is not a Nimbrel project store, or it is damaged. It was left as it is.");
        case SQLITE_CORRUPT:
            failDamaged(m_path);
        default:
            fail("The project store " + inQuotes(m_path) + " could not be opened: " + failure.what()
                + ".");
        }
    } catch (const ProjectStoreError &) {
        m_db.reset();
        throw;
    }
}

void ProjectStore::initialise()
{
    m_db->execute("BEGIN IMMEDIATE");
    try {
        // Another process opening the same new file may have set it up since it was looked
        // at; the write lock taken above makes this second look the one that counts.
        if (m_db->queryInteger("PRAGMA application_id").value_or(0) == 0
            && m_db->queryInteger("SELECT count(*) FROM sqlite_schema").value_or(0) == 0) {
            m_db->execute("PRAGMA application_id = " + std::to_string(storeApplicationID));
            m_db->execute("PRAGMA user_version = " + std::to_string(schemaVersion));
            m_db->execute(createSchema);
        }
        m_db->execute("COMMIT");
    } catch (...) {
        rollBack(*m_db);
        throw;
    }
}

void ProjectStore::checkSchema()
{
    struct Expected
    {
        std::string_view name;
        std::string_view type;
        bool notNull;
    };
    std::vector<Expected> expected {{"id", "INTEGER", false}};
    for (const Project::Attribute &info : Project::schemaMetadata)
        expected.push_back({info.name, columnType(info.type), !info.mayBeAbsent});

    auto columns
        = m_db->prepare("SELECT name, type, \"notnull\" FROM pragma_table_info('Project')");
    std::size_t index = 0;
    while (columns.step()) {
        if (index == expected.size() || columns.text(0) != expected[index].name
            || columns.text(1) != expected[index].type
            || (columns.integer(2) != 0) != expected[index].notNull)
            failDamaged(m_path);
        ++index;
    }
    if (index != expected.size())
        failDamaged(m_path);
}

void ProjectStore::verifyIntegrity(const std::string &path)
{
    try {
        SQLiteDatabase db(path, SQLiteDatabase::OpenMode::readOnly);
        db.execute("PRAGMA busy_timeout = 5000");
        if (db.queryText("PRAGMA quick_check").value_or("") != "ok")
            failDamaged(path);
    } catch (const SQLiteDatabase::Failure &failure) {
        if (failure.primaryCode() == SQLITE_CORRUPT || failure.primaryCode() == SQLITE_NOTADB)
            failDamaged(path);
        fail("The project store " + inQuotes(path) + " could not be read: " + failure.what() + ".");
    }
}

void ProjectStore::loadRows()
{
    // lastAssessedAt is stored after the graph and the assessment, so reading it would walk
    // through every graph's pages; a project reads it when asked.
    auto rows = m_db->prepare("SELECT id, name, awsRegion, createdAt, lastScannedAt, "
                              "credentialKeychainID FROM Project");
    while (rows.step()) {
        Project::Row row;
        row.id = rows.integer(0);
        row.name = rows.text(1);
        row.awsRegion = rows.text(2);
        row.createdAt = fromStored(rows.integer(3));
        row.lastScannedAt = optionalDate(rows, 4);
        row.credentialKeychainID = rows.text(5);

        auto project = std::shared_ptr<Project>(new Project());
        project->assignRow(row, this);
        m_projects.emplace(row.id, std::move(project));
    }
}

std::vector<std::shared_ptr<Project>> ProjectStore::projects() const
{
    std::vector<std::shared_ptr<Project>> list;
    list.reserve(m_projects.size());
    for (const auto &[id, project] : m_projects)
        list.push_back(project);
    // Equal dates fall back to the row id, so the later insert still comes first.
    std::sort(list.begin(), list.end(), [](const auto &lhs, const auto &rhs) {
        if (lhs->createdAt() != rhs->createdAt())
            return lhs->createdAt() > rhs->createdAt();
        return *lhs->persistentID() > *rhs->persistentID();
    });
    return list;
}

void ProjectStore::insert(const std::shared_ptr<Project> &project)
{
    // A deleted project stays deleted: taking it in again would bring back what the user removed.
    if (!project || project->persistentID() || project->isDeleted())
        return;
    try {
        auto statement = m_db->prepare(
            "INSERT INTO Project (name, awsRegion, createdAt, lastScannedAt, "
            "credentialKeychainID, infrastructureJSON, assessmentJSON, lastAssessedAt) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        statement.bindText(1, project->name())
            .bindText(2, project->awsRegion())
            .bindInteger(3, toStored(project->createdAt()))
            .bindText(5, project->credentialKeychainID());
        bind(statement, 4, project->lastScannedAt());
        bind(statement, 6, project->infrastructureJSON());
        bind(statement, 7, project->assessmentJSON());
        bind(statement, 8, project->lastAssessedAt());
        statement.run();
    } catch (const SQLiteDatabase::Failure &failure) {
        fail(std::string("The project could not be saved: ") + failure.what() + ".");
    }
    const std::int64_t id = m_db->lastInsertRowID();
    project->attach(this, id);
    m_projects.emplace(id, project);
    Q_EMIT projectsChanged();
}

void ProjectStore::remove(const std::shared_ptr<Project> &project)
{
    if (!project || !project->persistentID())
        return;
    const std::int64_t id = *project->persistentID();
    const auto found = m_projects.find(id);
    if (found == m_projects.end() || found->second != project)
        return;
    // The object stays usable for whoever still holds it, blobs included.
    project->infrastructureJSON();
    project->assessmentJSON();
    project->lastAssessedAt();
    try {
        m_db->prepare("DELETE FROM Project WHERE id = ?1").bindInteger(1, id).run();
    } catch (const SQLiteDatabase::Failure &failure) {
        fail(std::string("The project could not be deleted: ") + failure.what() + ".");
    }
    m_projects.erase(found);
    project->markDeleted();
    Q_EMIT projectsChanged();
}

void ProjectStore::write(std::int64_t id, std::initializer_list<Write> writes)
{
    static_assert(
        static_cast<std::size_t>(Column::lastAssessedAt) + 1 == Project::schemaMetadata.size());
    try {
        m_db->execute("BEGIN IMMEDIATE");
        try {
            for (const Write &change : writes) {
                const Project::Attribute &info = attribute(change.column);
                // The column name comes from the fixed table above, never from outside.
                auto statement = m_db->prepare(
                    "UPDATE Project SET " + std::string(info.name) + " = ?1 WHERE id = ?2");
                if (const auto *date = std::get_if<Project::Date>(&change.value))
                    statement.bindInteger(1, toStored(*date));
                else if (const auto *bytes = std::get_if<std::string>(&change.value))
                    info.type == Project::Attribute::Type::bytes ? statement.bindBlob(1, *bytes)
                                                                 : statement.bindText(1, *bytes);
                else
                    statement.bindNull(1);
                statement.bindInteger(2, id).run();
            }
            m_db->execute("COMMIT");
        } catch (...) {
            rollBack(*m_db);
            throw;
        }
    } catch (const SQLiteDatabase::Failure &failure) {
        fail(std::string("The change to the project could not be saved: ") + failure.what() + ".");
    }
}

ProjectStore::Value ProjectStore::valueOf(const std::optional<Project::Date> &date)
{
    if (date)
        return *date;
    return std::monostate {};
}

ProjectStore::Value ProjectStore::valueOf(const std::optional<std::string> &bytes)
{
    if (bytes)
        return *bytes;
    return std::monostate {};
}

std::optional<std::string> ProjectStore::readBlob(std::int64_t id, Column column)
{
    return readColumn(*m_db, attribute(column).name, id,
        [](const SQLiteDatabase::Statement &row) { return row.blob(0); });
}

std::optional<Project::Date> ProjectStore::readDate(std::int64_t id, Column column)
{
    return readColumn(*m_db, attribute(column).name, id,
        [](const SQLiteDatabase::Statement &row) { return fromStored(row.integer(0)); });
}
