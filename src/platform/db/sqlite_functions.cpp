#include "platform/db/sqlite_functions.h"

#include "platform/db/company_scope.h"

#include <sqlite3.h>

#include <QHash>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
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

// Set while this file prepares the scope tables' own statements: the only reads of a company
// table the authorizer lets through. A client's text never runs while it is set.
thread_local int t_ownStatements = 0;

struct OwnStatements {
    OwnStatements() { ++t_ownStatements; }
    ~OwnStatements() { --t_ownStatements; }
    OwnStatements(const OwnStatements&) = delete;
    OwnStatements& operator=(const OwnStatements&) = delete;
};

QByteArray quotedName(const QByteArray& name) {
    return '"' + QByteArray(name).replace('"', "\"\"") + '"';
}

// Statistics tell how many rows a table holds, whatever the company.
bool statisticsTable(const char* table) {
    return qstrnicmp(table, "sqlite_stat", 11) == 0 || qstricmp(table, "dbstat") == 0 ||
           qstricmp(table, "sqlite_dbpage") == 0;
}

// ---- scope tables: a virtual table per company table, in the temporary schema under the company
// table's name, that answers the session's rows of main's table and nothing else.

struct IdleStatement {
    QByteArray plan;  // the plan's idxStr
    bool none = false;
    sqlite3_stmt* stmt = nullptr;
};

struct ScopeTable {
    sqlite3_vtab base{};
    sqlite3* db = nullptr;
    QByteArray table;           // quoted, in main
    QList<QByteArray> columns;  // quoted
    QByteArray companyColumn;   // quoted
    double rows = 1;            // about how many main's table holds
    struct Index {
        QList<int> columns;  // in order
        bool unique = false;
    };
    QList<Index> indexes;
    // Statements of closed cursors, kept by their text: a correlated subquery opens a cursor for
    // every row of the outer query.
    QList<IdleStatement> idle;
};

constexpr int kIdleStatements = 8;
constexpr char kCompanies[] = "\x01";

struct ScopeCursor {
    sqlite3_vtab_cursor base{};
    sqlite3_stmt* stmt = nullptr;
    QByteArray plan;    // the idxStr stmt was made from
    bool none = false;  // made for no companies
    bool eof = true;
};

int setError(sqlite3_vtab* vtab, int rc, sqlite3* db) {
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(db));
    return rc;
}

// What the plan needs of main's table: its size (its largest rowid, read at once) and the columns
// of its indexes, so that SQLite picks joins as it would over the table itself.
void readPlanFacts(sqlite3* db, const QByteArray& name, ScopeTable& table) {
    auto each = [db](const QByteArray& sql, const QByteArray& arg,
                     const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, arg.constData(), int(arg.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) row(st);
        }
        sqlite3_finalize(st);
    };
    each("SELECT MAX(rowid) FROM main." + table.table, QByteArray(),
         [&](sqlite3_stmt* st) { table.rows = qMax(1.0, sqlite3_column_double(st, 0)); });
    QList<QPair<QByteArray, bool>> names;
    each("SELECT name, \"unique\" FROM pragma_index_list(?1, 'main') WHERE partial = 0", name,
         [&](sqlite3_stmt* st) {
             names << qMakePair(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                                sqlite3_column_int(st, 1) != 0);
         });
    for (const auto& [index, unique] : names) {
        ScopeTable::Index i;
        i.unique = unique;
        each("SELECT cid FROM pragma_index_info(?1, 'main') ORDER BY seqno", index,
             [&](sqlite3_stmt* st) { i.columns << sqlite3_column_int(st, 0); });
        if (!i.columns.isEmpty()) table.indexes << i;
    }
}

// Rows main's statement visits under those constraints (column: kind, 'E' equal or 'R' range),
// estimated as SQLite estimates an index of a table it has no statistics of: equal values of an
// index's first columns find about 10, 9, 8, 7, 6 and then 5 rows, a whole unique key one, a range
// a quarter. Dividing the table's size instead made a lookup by most of a key look costly, and
// SQLite then scanned a whole table for every row of a small one rather than look rows up.
double visitedRows(const ScopeTable& table, const QHash<int, char>& constraints) {
    double best = table.rows;
    if (constraints.value(-1) == 'E') return 1;
    static constexpr double kEqual[] = {10, 9, 8, 7, 6};
    for (const ScopeTable::Index& index : table.indexes) {
        qsizetype equal = 0;
        while (equal < index.columns.size() && constraints.value(index.columns[equal]) == 'E') ++equal;
        double rows = table.rows;
        if (equal == index.columns.size() && index.unique)
            rows = 1;
        else if (equal > 0)
            rows = qMin(table.rows, equal <= 5 ? kEqual[equal - 1] : 5.0);
        if (equal < index.columns.size() && constraints.value(index.columns[equal]) == 'R') rows /= 4;
        best = qMin(best, rows);
    }
    return qMax(1.0, best);
}

int scopeConnect(sqlite3* db, void*, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
    if (argc < 4) {
        *err = sqlite3_mprintf("veltra_empresas: falta la tabla");
        return SQLITE_ERROR;
    }
    auto table = std::make_unique<ScopeTable>();
    table->db = db;
    QByteArray name = QByteArray(argv[3]).trimmed();
    if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
        name = name.mid(1, name.size() - 2).replace("\"\"", "\"");
    table->table = quotedName(name);
    QByteArray declared = "CREATE TABLE x(";
    {
        const OwnStatements own;
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = "SELECT name, type FROM pragma_table_info(?1, 'main') ORDER BY cid";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            *err = sqlite3_mprintf("%s", sqlite3_errmsg(db));
            return SQLITE_ERROR;
        }
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QByteArray column(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            const QByteArray type(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            if (!table->columns.isEmpty()) declared += ", ";
            declared += quotedName(column) + ' ' + type;
            table->columns << quotedName(column);
            if (column.compare("COD_EMPR", Qt::CaseInsensitive) == 0)
                table->companyColumn = quotedName(column);
        }
        sqlite3_finalize(st);
        readPlanFacts(db, name, *table);
    }
    if (table->companyColumn.isEmpty()) {
        *err = sqlite3_mprintf("veltra_empresas: la tabla %s no tiene COD_EMPR", name.constData());
        return SQLITE_ERROR;
    }
    declared += ')';
    const int rc = sqlite3_declare_vtab(db, declared.constData());
    if (rc != SQLITE_OK) return rc;
    *out = &table.release()->base;
    return SQLITE_OK;
}

int scopeDisconnect(sqlite3_vtab* vtab) {
    auto* table = reinterpret_cast<ScopeTable*>(vtab);
    for (const IdleStatement& idle : std::as_const(table->idle)) sqlite3_finalize(idle.stmt);
    delete table;
    return SQLITE_OK;
}

// Back to the table's idle statements, or finalized when there are enough.
void keepIdle(ScopeTable* table, ScopeCursor* c) {
    if (!c->stmt) return;
    sqlite3_reset(c->stmt);
    sqlite3_clear_bindings(c->stmt);
    if (table->idle.size() >= kIdleStatements) sqlite3_finalize(table->idle.takeFirst().stmt);
    table->idle.append({std::move(c->plan), c->none, c->stmt});
    c->stmt = nullptr;
}

// The plan's statement goes in idxStr: the columns it reads and the constraints SQLite hands
// down (SQLite checks them again), so that joins and lookups use main's indexes.
int scopeBestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
    const auto* table = reinterpret_cast<const ScopeTable*>(vtab);
    QByteArray sql = "SELECT rowid";
    for (int i = 0; i < table->columns.size(); ++i) {
        const bool used = (info->colUsed & (sqlite3_uint64(1) << qMin(i, 63))) != 0;
        sql += ", " + (used ? table->columns[i] : QByteArray("NULL"));
    }
    // the companies go in when the statement runs: the plan is kept across calls
    sql += " FROM main." + table->table + " WHERE " + kCompanies;
    QHash<int, char> constraints;
    int argument = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& k = info->aConstraint[i];
        // An IN list handed down value by value would run main's statement once per value.
        if (!k.usable || k.iColumn >= table->columns.size() || sqlite3_vtab_in(info, i, -1)) continue;
        const char* op = nullptr;
        switch (k.op) {
            case SQLITE_INDEX_CONSTRAINT_EQ:
                op = " = ";
                break;
            case SQLITE_INDEX_CONSTRAINT_GT:
                op = " > ";
                break;
            case SQLITE_INDEX_CONSTRAINT_GE:
                op = " >= ";
                break;
            case SQLITE_INDEX_CONSTRAINT_LT:
                op = " < ";
                break;
            case SQLITE_INDEX_CONSTRAINT_LE:
                op = " <= ";
                break;
            default:
                continue;
        }
        char& kind = constraints[k.iColumn];
        if (k.op == SQLITE_INDEX_CONSTRAINT_EQ)
            kind = 'E';
        else if (kind != 'E')
            kind = 'R';
        const QByteArray column = k.iColumn < 0 ? QByteArray("rowid") : table->columns[k.iColumn];
        info->aConstraintUsage[i].argvIndex = ++argument;
        info->aConstraintUsage[i].omit = 1;
        sql += " AND " + column + op + '?' + QByteArray::number(argument);
    }
    info->idxStr = sqlite3_mprintf("%s", sql.constData());
    info->needToFreeIdxStr = 1;
    const double rows = visitedRows(*table, constraints);
    info->estimatedRows = sqlite3_int64(rows);
    if (rows <= 1 && constraints.size() > 0) info->idxFlags |= SQLITE_INDEX_SCAN_UNIQUE;
    // a lookup costs its descent of the index besides the rows it reads
    info->estimatedCost = rows + (rows < table->rows ? std::log2(table->rows) : 0.0);
    return SQLITE_OK;
}

int scopeOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = &(new ScopeCursor)->base;
    return SQLITE_OK;
}

int scopeClose(sqlite3_vtab_cursor* cursor) {
    auto* c = reinterpret_cast<ScopeCursor*>(cursor);
    keepIdle(reinterpret_cast<ScopeTable*>(cursor->pVtab), c);
    delete c;
    return SQLITE_OK;
}

int scopeNext(sqlite3_vtab_cursor* cursor) {
    auto* c = reinterpret_cast<ScopeCursor*>(cursor);
    const int rc = sqlite3_step(c->stmt);
    c->eof = rc != SQLITE_ROW;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return SQLITE_OK;
    const auto* table = reinterpret_cast<const ScopeTable*>(cursor->pVtab);
    return setError(cursor->pVtab, rc, table->db);
}

int scopeFilter(sqlite3_vtab_cursor* cursor, int, const char* idxStr, int argc, sqlite3_value** argv) {
    auto* c = reinterpret_cast<ScopeCursor*>(cursor);
    auto* table = reinterpret_cast<ScopeTable*>(cursor->pVtab);
    const std::optional<QList<int>>& companies = threadCompanies();
    const bool none = !companies || companies->isEmpty();
    if (c->stmt && c->none == none && qstrcmp(c->plan, idxStr) == 0) {
        sqlite3_reset(c->stmt);
    } else {
        keepIdle(table, c);
        c->none = none;
        for (int k = int(table->idle.size()) - 1; k >= 0; --k) {
            if (table->idle[k].none != none || table->idle[k].plan != idxStr) continue;
            IdleStatement idle = table->idle.takeAt(k);
            c->stmt = idle.stmt;
            c->plan = std::move(idle.plan);
            break;
        }
        if (!c->stmt) {
            c->plan = idxStr;
            QByteArray sql = c->plan;
            // the companies themselves are read by veltra_empresa() as the statement runs
            sql.replace(kCompanies, none ? QByteArray("0") : "veltra_empresa(" + table->companyColumn + ")");
            const OwnStatements own;
            const int rc = sqlite3_prepare_v3(table->db, sql.constData(), int(sql.size()),
                                              SQLITE_PREPARE_PERSISTENT, &c->stmt, nullptr);
            if (rc != SQLITE_OK) return setError(cursor->pVtab, rc, table->db);
        }
    }
    for (int i = 0; i < argc; ++i) sqlite3_bind_value(c->stmt, i + 1, argv[i]);
    return scopeNext(cursor);
}

int scopeEof(sqlite3_vtab_cursor* cursor) {
    return reinterpret_cast<ScopeCursor*>(cursor)->eof ? 1 : 0;
}

int scopeColumn(sqlite3_vtab_cursor* cursor, sqlite3_context* ctx, int i) {
    sqlite3_result_value(ctx, sqlite3_column_value(reinterpret_cast<ScopeCursor*>(cursor)->stmt, i + 1));
    return SQLITE_OK;
}

int scopeRowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
    *rowid = sqlite3_column_int64(reinterpret_cast<ScopeCursor*>(cursor)->stmt, 0);
    return SQLITE_OK;
}

const sqlite3_module kScopeModule = {
    0,          scopeConnect, scopeConnect, scopeBestIndex, scopeDisconnect, scopeDisconnect,
    scopeOpen,  scopeClose,   scopeFilter,  scopeNext,      scopeEof,        scopeColumn,
    scopeRowid, nullptr,      nullptr,      nullptr,        nullptr,         nullptr,
    nullptr,    nullptr,      nullptr,      nullptr,        nullptr,         nullptr,
};

int readOnlyAuthorizer(void* user, int action, const char* a, const char* b, const char* database,
                       const char*) {
    if (t_ownStatements > 0) return SQLITE_OK;
    switch (action) {
        case SQLITE_SELECT:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_FUNCTION:
            // This build of SQLite lets fts3_tokenizer answer and replace a tokenizer's memory address.
            return qstricmp(b, "fts3_tokenizer") == 0 ? SQLITE_DENY : SQLITE_OK;
        case SQLITE_READ: {
            // A company table is read by its scope table only, whatever view or common table
            // expression names it: the view argument is any name a statement gives.
            if (database && qstricmp(database, "main") == 0 && companyTable(a)) return SQLITE_DENY;
            if (statisticsTable(a)) return SQLITE_DENY;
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
    sqlite3_create_module(handle, "veltra_empresas", &kScopeModule, nullptr);
    for (const QString& table : companyTables()) {
        const QByteArray t = quotedName(table.toUtf8());
        const QByteArray sql =
            "CREATE VIRTUAL TABLE IF NOT EXISTS temp." + t + " USING veltra_empresas(" + t + ")";
        sqlite3_exec(handle, sql.constData(), nullptr, nullptr, nullptr);
    }
}

void installReadOnlyAuthorizer(sqlite3* handle, const ColumnList* deniedColumns) {
    sqlite3_set_authorizer(handle, readOnlyAuthorizer, const_cast<ColumnList*>(deniedColumns));
}

}  // namespace veltra::db
