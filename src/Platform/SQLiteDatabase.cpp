/*
 * Turns failing result codes from opening, preparing, binding and stepping into thrown Failures,
 * and releases SQLite's handles in destructors. A connection compiles SQL into a Statement, on
 * which the caller binds parameters, steps, and then reads the columns of the current row. The
 * single-value queries run that whole sequence themselves. The connection is opened without
 * SQLite's own mutex, so it and its statements must not be used by two threads at once.
 */
#include "Platform/SQLiteDatabase.h"

#include <sqlite3.h>

#include <utility>

namespace {

// sqlite3_errmsg describes the connection's most recent call, so it is used only when that call's
// code is the one being reported. Otherwise the general text for the code is returned.
std::string messageOf(sqlite3 *db, int result)
{
    if (db != nullptr && sqlite3_errcode(db) == result)
        return sqlite3_errmsg(db);
    return sqlite3_errstr(result);
}

} // namespace

SQLiteDatabase::Failure::Failure(int code, const std::string &message)
    : std::runtime_error(message)
    , m_code(code)
{ }

SQLiteDatabase::Statement::Statement(sqlite3 *db, sqlite3_stmt *statement)
    : m_db(db)
    , m_statement(statement)
{ }

// The moved-from statement is left null, which sqlite3_finalize ignores, so the handle is
// finalized once.
SQLiteDatabase::Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db)
    , m_statement(std::exchange(other.m_statement, nullptr))
{ }

SQLiteDatabase::Statement::~Statement()
{
    // The result is dropped because sqlite3_finalize only repeats the error of the last step,
    // which step() has already thrown.
    sqlite3_finalize(m_statement);
}

void SQLiteDatabase::Statement::check(int result) const
{
    if (result != SQLITE_OK)
        throw Failure(result, messageOf(m_db, result));
}

SQLiteDatabase::Statement &SQLiteDatabase::Statement::bindNull(int index)
{
    check(sqlite3_bind_null(m_statement, index));
    return *this;
}

SQLiteDatabase::Statement &SQLiteDatabase::Statement::bindInteger(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(m_statement, index, value));
    return *this;
}

SQLiteDatabase::Statement &SQLiteDatabase::Statement::bindText(int index, std::string_view value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller may pass a
    // temporary.
    check(sqlite3_bind_text64(
        m_statement, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

SQLiteDatabase::Statement &SQLiteDatabase::Statement::bindBlob(int index, std::string_view bytes)
{
    // A zero-length blob still has to be a blob, not NULL, so never pass a null pointer.
    static const char empty = 0;
    check(sqlite3_bind_blob64(
        m_statement, index, bytes.empty() ? &empty : bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    return *this;
}

bool SQLiteDatabase::Statement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    throw Failure(result, messageOf(m_db, result));
}

void SQLiteDatabase::Statement::run()
{
    while (step()) { }
}

bool SQLiteDatabase::Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::int64_t SQLiteDatabase::Statement::integer(int column) const
{
    // SQLite reads NULL as 0 here, so a caller that must tell the two apart asks isNull() first.
    return sqlite3_column_int64(m_statement, column);
}

std::string SQLiteDatabase::Statement::text(int column) const
{
    // The text is fetched before its size because fetching may convert the value to UTF-8, and the
    // size must be that of the converted text. Using the size keeps embedded zero bytes.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return data == nullptr ? std::string() : std::string(data, std::size_t(size));
}

std::string SQLiteDatabase::Statement::blob(int column) const
{
    // SQLite returns a null pointer for a zero-length blob as well as for NULL. Both become an
    // empty string; isNull() tells them apart.
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return data == nullptr ? std::string() : std::string(data, std::size_t(size));
}

SQLiteDatabase::SQLiteDatabase(const std::string &path, OpenMode mode)
{
    int flags = (mode == OpenMode::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE)
        | SQLITE_OPEN_NOMUTEX;
    if (mode == OpenMode::createIfMissing)
        flags |= SQLITE_OPEN_CREATE;
    const int result = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (result != SQLITE_OK) {
        // A failed open can still leave a handle, which holds the message, so the text is copied
        // before closing. The destructor does not run when a constructor throws, so the handle has
        // to be closed here.
        const std::string message = messageOf(m_db, result);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw Failure(result, message);
    }
    // Later failures carry extended codes, whose low byte is the primary code:
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff gives 5, SQLITE_BUSY.
    sqlite3_extended_result_codes(m_db, 1);
}

SQLiteDatabase::~SQLiteDatabase()
{
    // With statements still open, sqlite3_close_v2 puts off the real close until the last one is
    // finalized.
    sqlite3_close_v2(m_db);
}

void SQLiteDatabase::check(int result) const
{
    if (result != SQLITE_OK)
        throw Failure(result, messageOf(m_db, result));
}

SQLiteDatabase::Statement SQLiteDatabase::prepare(std::string_view sql)
{
    sqlite3_stmt *statement = nullptr;
    // Only the first statement in the text is compiled; anything after it is ignored, since no
    // tail pointer is passed.
    check(sqlite3_prepare_v2(m_db, sql.data(), int(sql.size()), &statement, nullptr));
    return Statement(m_db, statement);
}

void SQLiteDatabase::execute(std::string_view sql)
{
    // sqlite3_exec needs a terminated string, which a view does not promise. It runs the
    // statements in turn and stops at the first error.
    const std::string text(sql);
    check(sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr));
}

std::optional<std::int64_t> SQLiteDatabase::queryInteger(std::string_view sql)
{
    Statement statement = prepare(sql);
    // No row and a NULL value both give none; rows after the first are not read.
    if (!statement.step() || statement.isNull(0))
        return std::nullopt;
    return statement.integer(0);
}

std::optional<std::string> SQLiteDatabase::queryText(std::string_view sql)
{
    Statement statement = prepare(sql);
    if (!statement.step() || statement.isNull(0))
        return std::nullopt;
    return statement.text(0);
}

bool SQLiteDatabase::isReadOnly() const
{
    // SQLite can fall back to read-only when a file opened for writing is not writable, so the
    // mode asked for does not settle this.
    return sqlite3_db_readonly(m_db, "main") == 1;
}

std::int64_t SQLiteDatabase::lastInsertRowID() const
{
    // The next successful insert on this connection replaces the value, so read it straight after
    // the insert it belongs to.
    return sqlite3_last_insert_rowid(m_db);
}
