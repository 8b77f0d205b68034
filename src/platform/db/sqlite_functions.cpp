#include "platform/db/sqlite_functions.h"

#include "platform/db/company_scope.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace veltra::db {

namespace {

QString argText(sqlite3_value* v) {
    const void* p = sqlite3_value_text16(v);
    if (!p) return QString();
    return QString(static_cast<const QChar*>(p), sqlite3_value_bytes16(v) / 2);
}

void resultText(sqlite3_context* ctx, const QString& s) {
    sqlite3_result_text16(ctx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
}

void upperFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).toUpper());
}

void lowerFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).toLower());
}

void chrFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const sqlite3_int64 code = sqlite3_value_int64(argv[0]);
    if (code <= 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return sqlite3_result_error(ctx, "chr: código de carácter fuera de rango", -1);
    const char32_t c = char32_t(code);
    resultText(ctx, QString::fromUcs4(&c, 1));
}

// veltra_empresa(code): whether the calling thread's session may see that company's rows.
void companyFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const std::optional<QList<int>>& companies = threadCompanies();
    const bool known = sqlite3_value_type(argv[0]) != SQLITE_NULL;
    sqlite3_result_int(ctx, known && companies && companies->contains(sqlite3_value_int(argv[0])) ? 1 : 0);
}

bool companyTable(const char* table) {
    const QString t = QString::fromUtf8(table);
    for (const QString& c : companyTables())
        if (c.compare(t, Qt::CaseInsensitive) == 0) return true;
    return false;
}

int readOnlyAuthorizer(void* user, int action, const char* a, const char* b, const char* database,
                       const char* view) {
    switch (action) {
        case SQLITE_SELECT:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_FUNCTION:
            // This build of SQLite lets fts3_tokenizer answer and replace a tokenizer's memory address.
            return qstricmp(b, "fts3_tokenizer") == 0 ? SQLITE_DENY : SQLITE_OK;
        case SQLITE_READ: {
            // A company table is read through its view only, which shows the session's rows.
            if (!view && database && qstricmp(database, "main") == 0 && companyTable(a)) return SQLITE_DENY;
            const auto* denied = static_cast<const ColumnList*>(user);
            const QString table = QString::fromUtf8(a), column = QString::fromUtf8(b);
            for (const auto& [t, c] : *denied)
                if (t.compare(table, Qt::CaseInsensitive) == 0 && c.compare(column, Qt::CaseInsensitive) == 0)
                    return SQLITE_DENY;
            return SQLITE_OK;
        }
        default:
            return SQLITE_DENY;
    }
}

// A writer that finds the database locked tries again after a short pause, for about a minute.
// SQLite's own time-out sleeps up to 100 ms a try, long after the lock is free: with a run's
// workers writing their progress side by side, those sleeps were most of their waiting.
int busyWait(void*, int tries) {
    constexpr int kLimitMs = 60000;
    constexpr int kPauseUs = 250;
    if (tries >= kLimitMs * 1000 / kPauseUs) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(kPauseUs));
    return 1;
}

}  // namespace

void registerSqliteFunctions(sqlite3* handle) {
    constexpr int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    sqlite3_create_function16(handle, u"upper", 1, flags, nullptr, upperFn, nullptr, nullptr);
    sqlite3_create_function16(handle, u"lower", 1, flags, nullptr, lowerFn, nullptr, nullptr);
    sqlite3_create_function16(handle, u"chr", 1, flags, nullptr, chrFn, nullptr, nullptr);
    sqlite3_exec(handle, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
    sqlite3_busy_handler(handle, busyWait, nullptr);
}

void installCompanyViews(sqlite3* handle) {
    if (companyTables().isEmpty()) return;
    sqlite3_create_function16(handle, u"veltra_empresa", 1, SQLITE_UTF16, nullptr, companyFn, nullptr,
                              nullptr);
    for (const QString& table : companyTables()) {
        const QByteArray t = table.toUtf8().replace('"', "\"\"");
        const QByteArray sql = "CREATE TEMP VIEW IF NOT EXISTS \"" + t + "\" AS SELECT * FROM main.\"" + t +
                               "\" WHERE veltra_empresa(COD_EMPR)";
        sqlite3_exec(handle, sql.constData(), nullptr, nullptr, nullptr);
    }
}

void installReadOnlyAuthorizer(sqlite3* handle, const ColumnList* deniedColumns) {
    sqlite3_set_authorizer(handle, readOnlyAuthorizer, const_cast<ColumnList*>(deniedColumns));
}

}  // namespace veltra::db
