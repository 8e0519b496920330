#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A thin owner of one SQLite connection and its prepared statements. Values reach SQL only
// through bound parameters; statement texts are fixed strings of the caller's.
class SQLiteDatabase
{
public:
    // A failed SQLite call: the result code and SQLite's own message (never any bound value).
    class Failure : public std::runtime_error
    {
    public:
        Failure(int code, const std::string &message);
        int code() const { return m_code; }
        // The primary result code (SQLITE_CORRUPT, SQLITE_NOTADB, …).
        int primaryCode() const { return m_code & 0xff; }

    private:
        int m_code;
    };

    class Statement
    {
    public:
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;
        Statement(Statement &&other) noexcept;
        Statement &operator=(Statement &&) = delete;
        ~Statement();

        // Parameters are numbered from 1.
        Statement &bindNull(int index);
        Statement &bindInteger(int index, std::int64_t value);
        Statement &bindText(int index, std::string_view value);
        Statement &bindBlob(int index, std::string_view bytes);

        // True while a row is available; false once the statement is done.
        bool step();
        // Runs to completion, ignoring rows.
        void run();

        bool isNull(int column) const;
        std::int64_t integer(int column) const;
        std::string text(int column) const;
        std::string blob(int column) const;

    private:
        friend class SQLiteDatabase;
        Statement(sqlite3 *db, sqlite3_stmt *statement);
        void check(int result) const;

        sqlite3 *m_db;
        sqlite3_stmt *m_statement;
    };

    enum class OpenMode {
        // The file must exist already.
        existing,
        // Created when missing.
        createIfMissing,
        // The file must exist; nothing is ever written through this connection.
        readOnly,
    };

    SQLiteDatabase(const std::string &path, OpenMode mode);
    SQLiteDatabase(const SQLiteDatabase &) = delete;
    SQLiteDatabase &operator=(const SQLiteDatabase &) = delete;
    ~SQLiteDatabase();

    Statement prepare(std::string_view sql);
    // Runs statements that take no parameters (pragmas, schema, transactions).
    void execute(std::string_view sql);
    // The first column of the first row of a parameterless query, as an integer.
    std::optional<std::int64_t> queryInteger(std::string_view sql);
    std::optional<std::string> queryText(std::string_view sql);

    bool isReadOnly() const;
    std::int64_t lastInsertRowID() const;

private:
    void check(int result) const;

    sqlite3 *m_db = nullptr;
};
