#pragma once

#include "Models/Project.h"

#include <QObject>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class SQLiteDatabase;

// The projects of this user, in one SQLite file (by default under the XDG data folder, in a
// folder only the user can enter). Every change is committed as it happens, so nothing is
// lost when the process ends right after it. The store keeps one Project object per row and
// hands out that object every time, so all windows share it. Main thread only.
//
// A file that cannot be opened, is damaged, or belongs to something else is reported through
// ProjectStoreError and never written, truncated or deleted. Opening checks the file's header
// and schema and reads the projects' names and dates, never their graphs, so it takes the same
// few milliseconds however large the graphs have grown; the check of every page is
// verifyIntegrity(), which reads the whole file and belongs on a worker thread.
class ProjectStore : public QObject
{
    Q_OBJECT

public:
    // Opens the store at `path`, creating the file (and its folder, mode 0700) when missing.
    // Throws ProjectStoreError.
    explicit ProjectStore(const std::string &path, QObject *parent = nullptr);
    ~ProjectStore() override;

    // The file in the application's data folder.
    static std::string defaultPath();

    // Reads every page of the store at `path` through a read-only connection of its own and
    // throws ProjectStoreError when any is damaged. Safe on any thread, also while a store
    // object has the file open; it writes nothing.
    static void verifyIntegrity(const std::string &path);

    const std::string &path() const { return m_path; }

    // Newest first by creation date.
    std::vector<std::shared_ptr<Project>> projects() const;

    // Writes the project, with whatever it already holds, as a new row; from then on its
    // changes are written through. A project already in this store, or one that was deleted
    // from a store, is left alone.
    // Throws ProjectStoreError when the row cannot be written.
    void insert(const std::shared_ptr<Project> &project);

    // Deletes the project's row. The object keeps its values but is no longer stored, and
    // every later write to it is dropped (Project::isDeleted).
    // Throws ProjectStoreError when the row cannot be deleted.
    void remove(const std::shared_ptr<Project> &project);

Q_SIGNALS:
    // A project was inserted or removed.
    void projectsChanged();

private:
    friend class Project;

    // Indexes into Project::schemaMetadata.
    enum class Column {
        name,
        awsRegion,
        createdAt,
        lastScannedAt,
        credentialKeychainID,
        infrastructureJSON,
        assessmentJSON,
        lastAssessedAt,
    };
    // NULL, a date, or text or bytes (by the column's type).
    using Value = std::variant<std::monostate, Project::Date, std::string>;
    struct Write
    {
        Column column;
        Value value;
    };

    static Value valueOf(const std::string &text) { return text; }
    static Value valueOf(Project::Date date) { return date; }
    static Value valueOf(const std::optional<Project::Date> &date);
    static Value valueOf(const std::optional<std::string> &bytes);

    // Writes the values of one row in one transaction, all or none. Throws ProjectStoreError
    // when the transaction cannot be committed (the file locked past the busy time-out, the
    // disk full); the row then holds what it held before.
    void write(std::int64_t id, std::initializer_list<Write> writes);
    std::optional<std::string> readBlob(std::int64_t id, Column column);
    std::optional<Project::Date> readDate(std::int64_t id, Column column);

    void open();
    void initialise();
    void checkSchema();
    void loadRows();

    std::string m_path;
    std::unique_ptr<SQLiteDatabase> m_db;
    std::map<std::int64_t, std::shared_ptr<Project>> m_projects;
};
