#include "platform/db/connection.h"

#include "platform/db/sql_text.h"
#include "platform/db/sql_values.h"
#include "platform/error.h"

#include <sqlite3.h>

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <mutex>

namespace veltra::db {

using data::FieldType;

struct Connection::Result {
    data::Packet packet;
    qint64 affected = 0;
};

// The handle the interrupter stops and the mark it leaves; the handle is cleared under the lock
// before the connection closes it.
struct Connection::InterruptTarget {
    std::mutex mutex;
    sqlite3* sqlite = nullptr;
    std::atomic<bool> interrupted{false};
};

LimitError::LimitError(Kind kind, qint64 limit)
    : Error(kind == Kind::Rows   ? QStringLiteral("La consulta superó el límite de %1 filas").arg(limit)
            : kind == Kind::Time ? QStringLiteral("La consulta superó el tiempo límite de %1 segundos")
                                       .arg(double(limit) / 1000.0)
            : kind == Kind::Bytes ? QStringLiteral("La respuesta de la consulta superó el límite de %1 MB")
                                        .arg(double(limit) / (1024.0 * 1024.0))
            : kind == Kind::Memory ? QStringLiteral("La consulta superó el límite de memoria de %1 MB")
                                         .arg(double(limit) / (1024.0 * 1024.0))
                                   : QStringLiteral("La consulta fue interrumpida")),
      kind_(kind) {}

namespace {

qint64 monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// PostgreSQL stops producing rows once the bound is passed; a line break keeps a trailing
// comment of the statement from swallowing the bound.
QString limitedText(const QString& sql, qint64 rows) {
    QString inner = sql.trimmed();
    if (inner.endsWith(QLatin1Char(';'))) inner.chop(1);
    return QStringLiteral("SELECT * FROM (\n%1\n) veltra_acotada LIMIT %2").arg(inner).arg(rows);
}

// A row larger than the bound fails in the database, before its bytes come over: the failing
// cast's message carries the marker that tells it from other errors.
constexpr const char* kTooLargeMarker = "veltra_fila_excedida";
QString sizedText(const QString& sql, qint64 bytes) {
    QString inner = sql.trimmed();
    if (inner.endsWith(QLatin1Char(';'))) inner.chop(1);
    return QStringLiteral(
               "SELECT * FROM (\n%1\n) veltra_medida WHERE CASE WHEN "
               "pg_column_size(veltra_medida.*) <= %2 THEN TRUE ELSE CAST('%3 ' || "
               "pg_column_size(veltra_medida.*) AS BOOLEAN) END")
        .arg(inner)
        .arg(bytes)
        .arg(QLatin1String(kTooLargeMarker));
}

// The resident size of this process; 0 when it cannot be read.
qint64 residentBytes() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    long long size = 0, resident = 0;
    if (std::sscanf(text, "%lld %lld", &size, &resident) != 2) return 0;
    return qint64(resident) * qint64(::sysconf(_SC_PAGESIZE));
}

// What a value weighs in an answer (a text by its characters, as it travels), near enough to
// bound one.
qint64 heldBytes(const Variant& v) {
    if (v.type() == VarType::String) return 32 + qint64(v.toString().size());
    if (v.type() == VarType::ByteArray) return 32 + qint64(v.toByteArray().size());
    return 32;
}

QString nextName() {
    static QAtomicInt counter;
    return QStringLiteral("veltra-db-%1").arg(counter.fetchAndAddRelaxed(1));
}

QString sqlErrorText(const QSqlError& e) {
    const QString text =
        e.databaseText().trimmed().isEmpty() ? e.text().trimmed() : e.databaseText().trimmed();
    return text.isEmpty() ? QStringLiteral("error desconocido de la base de datos") : text;
}

QString sqliteError(sqlite3* h) {
    return QString(static_cast<const QChar*>(sqlite3_errmsg16(h)));
}

// The values in marker order; a name that is not given is an error, as the platform's was.
QList<Variant> orderedValues(const QStringList& names, const Params& params) {
    QList<Variant> values;
    values.reserve(names.size());
    for (const QString& name : names) {
        auto it = std::find_if(params.begin(), params.end(), [&](const data::ParamValue& p) {
            return p.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == params.end()) throw Error(QStringLiteral("Falta el valor del parámetro '%1'").arg(name));
        values << it->value;
    }
    return values;
}

void bindSqlite(sqlite3* h, sqlite3_stmt* st, int i, const Variant& v) {
    int rc = SQLITE_OK;
    switch (v.type()) {
        case VarType::Unassigned:
        case VarType::Null:
            rc = sqlite3_bind_null(st, i);
            break;
        case VarType::SmallInt:
        case VarType::Integer:
        case VarType::Int64:
            rc = sqlite3_bind_int64(st, i, v.toInt64());
            break;
        case VarType::Boolean:
            rc = sqlite3_bind_int(st, i, v.toBool() ? 1 : 0);
            break;
        case VarType::Double:
        case VarType::Currency:
            rc = sqlite3_bind_double(st, i, v.toDouble());
            break;
        case VarType::Date: {
            const QString s = dateTimeText(v.toDateTime());
            rc = sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        case VarType::String: {
            const QString s = v.toString();
            rc = sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        case VarType::ByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case VarType::Array:
            throw Error(QStringLiteral("Un arreglo no puede ser el valor de un parámetro"));
    }
    if (rc != SQLITE_OK) throw Error(sqliteError(h));
}

Variant sqliteValue(sqlite3_stmt* st, int i, FieldType type) {
    const int storage = sqlite3_column_type(st, i);
    if (storage == SQLITE_NULL) return Variant::null();
    auto text = [&] {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        return QString::fromUtf8(p, sqlite3_column_bytes(st, i));
    };
    switch (type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::LargeInt:
            if (storage == SQLITE_INTEGER) {
                const sqlite3_int64 n = sqlite3_column_int64(st, i);
                if (type == FieldType::SmallInt) return Variant::smallInt(std::int16_t(n));
                if (type == FieldType::Integer && n >= INT32_MIN && n <= INT32_MAX) return Variant(int(n));
                return Variant(std::int64_t(n));
            }
            if (storage == SQLITE_FLOAT) return Variant(sqlite3_column_double(st, i));
            return Variant(text());
        case FieldType::Float:
        case FieldType::Currency:
            if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
                const double d = sqlite3_column_double(st, i);
                return type == FieldType::Currency ? Variant::currency(d) : Variant(d);
            }
            return Variant(text());
        case FieldType::Boolean:
            if (storage == SQLITE_INTEGER) return Variant(sqlite3_column_int64(st, i) != 0);
            return Variant(text());
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime: {
            if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)
                return Variant::date(sqlite3_column_double(st, i));
            const QString s = text();
            dt::TDateTime d = 0;
            if (parseDateTimeText(s, d)) return Variant::date(d);
            return Variant(s);
        }
        case FieldType::Blob:
            return Variant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                      sqlite3_column_bytes(st, i)));
        default:
            if (storage == SQLITE_BLOB)
                return Variant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                          sqlite3_column_bytes(st, i)));
            return Variant(text());
    }
}

// Columns without a declared type (expressions) take the type of their first value.
FieldType sqliteExpressionType(sqlite3_stmt* st, int i, bool haveRow) {
    if (!haveRow) return FieldType::String;
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            return FieldType::LargeInt;
        case SQLITE_FLOAT:
            return FieldType::Float;
        case SQLITE_BLOB:
            return FieldType::Blob;
        default:
            return FieldType::String;
    }
}

QVariant postgresBindValue(const Variant& v) {
    switch (v.type()) {
        case VarType::Unassigned:
        case VarType::Null:
            return QVariant(QMetaType(QMetaType::QString));
        case VarType::SmallInt:
        case VarType::Integer:
        case VarType::Int64:
            return QVariant(qlonglong(v.toInt64()));
        case VarType::Boolean:
            return QVariant(v.toBool());
        case VarType::Double:
        case VarType::Currency:
            return QVariant(v.toDouble());
        case VarType::Date:
            return QVariant(dateTimeText(v.toDateTime()));
        case VarType::String:
            return QVariant(v.toString());
        case VarType::ByteArray:
            return QVariant(v.toByteArray());
        case VarType::Array:
            break;
    }
    throw Error(QStringLiteral("Un arreglo no puede ser el valor de un parámetro"));
}

Variant postgresValue(const QVariant& q, FieldType type) {
    if (q.isNull()) return Variant::null();
    switch (type) {
        case FieldType::SmallInt:
            return Variant::smallInt(std::int16_t(q.toInt()));
        case FieldType::Integer:
            return Variant(q.toInt());
        case FieldType::LargeInt:
            return Variant(std::int64_t(q.toLongLong()));
        case FieldType::Float:
            return Variant(q.toDouble());
        case FieldType::Currency:
            return Variant::currency(q.toDouble());
        case FieldType::Boolean:
            return Variant(q.toBool());
        case FieldType::Date:
            return Variant::date(dt::fromQDate(q.toDate()));
        case FieldType::Time: {
            const QTime t = q.toTime();
            return Variant::date(dt::encodeTime(t.hour(), t.minute(), t.second(), t.msec()));
        }
        case FieldType::DateTime:
            return Variant::date(dt::fromQDateTime(q.toDateTime()));
        case FieldType::Blob:
            return Variant(q.toByteArray());
        default:
            return Variant(q.toString());
    }
}

}  // namespace

Connection::Connection(const DatabaseUrl& url, Access access, const ColumnList& deniedColumns)
    : url_(url),
      access_(access),
      denied_(deniedColumns),
      name_(nextName()),
      target_(std::make_shared<InterruptTarget>()) {
    open();
}

void Connection::open() {
    if (url_.engine == Engine::SQLite) {
        // a new database file may name a folder that does not exist yet
        if (access_ == Access::ReadWrite) QDir().mkpath(QFileInfo(url_.path).absolutePath());
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(url_.path);
        if (access_ == Access::ReadOnly) db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    } else {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db_.setHostName(url_.host);
        db_.setPort(url_.port);
        db_.setUserName(url_.user);
        if (!url_.password.isEmpty()) db_.setPassword(url_.password);
        db_.setDatabaseName(url_.database);
    }
    if (url_.engine == Engine::SQLite) {
        // SQLite counts every allocation under one global lock unless told not to before its
        // first connection: the workers of a run read side by side and met on it.
        static const bool configured = [] {
            return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
        }();
        (void)configured;
    }
    if (!db_.open()) {
        const QString message = sqlErrorText(db_.lastError());
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw Error(QStringLiteral("No se pudo abrir la base de datos %1: %2").arg(url_.display(), message));
    }
    if (url_.engine == Engine::SQLite) {
        const QVariant h = db_.driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            sqlite_ = *static_cast<sqlite3* const*>(h.constData());
        if (!sqlite_) throw Error(QStringLiteral("El controlador de SQLite no da acceso a su conexión"));
        {
            std::lock_guard lock(target_->mutex);
            target_->sqlite = sqlite_;
        }
        registerSqliteFunctions(sqlite_);
        if (access_ == Access::ReadWrite) {
            // Many request threads read while one writes.
            sqlite3_exec(sqlite_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
            sqlite3_exec(sqlite_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        }
        // A report's GROUP BY sorts tens of thousands of groups in a temporary tree, which by
        // default spills into a file under /var/tmp once past its 2 MB cache: every worker then
        // writes and reads back its own temporary file.
        sqlite3_exec(sqlite_, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
        if (access_ == Access::ReadOnly) {
            installCompanyViews(sqlite_);
            installReadOnlyAuthorizer(sqlite_, &denied_);
        }
    } else {
        // notices (an existing table skipped by CREATE ... IF NOT EXISTS) are not errors
        execPlain(QStringLiteral("SET client_min_messages TO WARNING"));
    }
}

void Connection::reopen() {
    failedQueries_.clear();
    dropStatements();
    {
        std::lock_guard lock(target_->mutex);
        target_->sqlite = nullptr;
    }
    sqlite_ = nullptr;
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
    lost_ = true;  // until a new one is open
    inTransaction_ = false;
    // A vanished SQLite file would come back empty and without its tables.
    if (url_.engine == Engine::SQLite && !QFileInfo::exists(url_.path))
        throw Error(QStringLiteral("No se pudo abrir la base de datos %1: el archivo ya no existe")
                        .arg(url_.display()));
    open();
    lost_ = false;
}

bool Connection::connectionLost() const {
    if (url_.engine == Engine::SQLite) {
        const int primary = sqliteErrorCode_ & 0xff;
        return primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN ||
               sqliteErrorCode_ == SQLITE_READONLY_DBMOVED;
    }
    // QPSQL answers open only while libpq's status of the connection is good.
    if (!db_.isOpen()) return true;
    // class 08: connection exception; 57P01-57P03: the server shut down or is starting
    return pgSqlState_.startsWith(QLatin1String("08")) || pgSqlState_ == QLatin1String("57P01") ||
           pgSqlState_ == QLatin1String("57P02") || pgSqlState_ == QLatin1String("57P03");
}

template <typename Step>
auto Connection::withReconnect(Step step, bool rerun) -> decltype(step()) {
    if (lost_) reopen();
    sqliteErrorCode_ = 0;
    pgSqlState_.clear();
    try {
        return step();
    } catch (const Error&) {
        if (!connectionLost()) throw;
        if (inTransaction_) {
            // What the transaction did is gone with the connection: running the rest on a new one
            // would commit half of it.
            inTransaction_ = false;
            lost_ = true;
            throw;
        }
        if (!rerun) {
            // a change may have been applied before the answer was lost: running it again could
            // apply it twice, so the caller hears the error and the next call reconnects
            lost_ = true;
            throw;
        }
    }
    reopen();
    sqliteErrorCode_ = 0;
    pgSqlState_.clear();
    return step();
}

void Connection::failSqlite() {
    sqliteErrorCode_ = sqlite3_extended_errcode(sqlite_);
    if ((sqliteErrorCode_ & 0xff) == SQLITE_INTERRUPT && (limits_ || target_->interrupted)) failBound();
    if ((sqliteErrorCode_ & 0xff) == SQLITE_TOOBIG && limits_ && limits_->maxBytes >= 0)
        throw LimitError(LimitError::Kind::Bytes, limits_->maxBytes);
    throw Error(sqliteError(sqlite_));
}

void Connection::failBound() {
    if (target_->interrupted) throw LimitError(LimitError::Kind::Interrupted, 0);
    if (grewTooMuch_) throw LimitError(LimitError::Kind::Memory, limits_ ? limits_->maxGrowthBytes : 0);
    throw LimitError(LimitError::Kind::Time, limits_ ? limits_->timeoutMs : 0);
}

int Connection::sqliteProgress(void* self) {
    const auto* c = static_cast<const Connection*>(self);
    if (c->target_->interrupted) return 1;
    // Every quarter million steps: often enough to stop a temporary tree at tens of megabytes.
    if (c->residentAtStart_ > 0 && ++c->progressCalls_ % 256 == 0 &&
        residentBytes() - c->residentAtStart_ > c->limits_->maxGrowthBytes) {
        c->grewTooMuch_ = true;
        return 1;
    }
    return c->deadline_ > 0 && monotonicMs() >= c->deadline_ ? 1 : 0;
}

std::function<void()> Connection::interrupter() {
    target_->interrupted = false;
    std::shared_ptr<InterruptTarget> target = target_;
    if (url_.engine == Engine::SQLite) {
        return [target] {
            std::lock_guard lock(target->mutex);
            target->interrupted = true;
            if (target->sqlite) sqlite3_interrupt(target->sqlite);
        };
    }
    // A backend is cancelled from another session of the same role.
    const qint64 backend = scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt64();
    const DatabaseUrl url = url_;
    return [target, url, backend] {
        target->interrupted = true;
        try {
            Connection other(url, Access::ReadOnly);
            other.select(QStringLiteral("SELECT pg_cancel_backend(:PID)"),
                         {{QStringLiteral("PID"), FieldType::LargeInt, Variant(backend)}});
        } catch (const Error&) {
            // the statement ended meanwhile, or the database is gone: nothing left to stop
        }
    };
}

void Connection::failPostgres(const QSqlError& e) {
    pgSqlState_ = e.nativeErrorCode();
    // 57014: the statement was cancelled, by its timeout or by the interrupter
    if (pgSqlState_ == QLatin1String("57014") && (limits_ || target_->interrupted)) failBound();
    if (limits_ && limits_->maxBytes >= 0 && e.databaseText().contains(QLatin1String(kTooLargeMarker)))
        throw LimitError(LimitError::Kind::Bytes, limits_->maxBytes);
    if (e.type() == QSqlError::ConnectionError && pgSqlState_.isEmpty())
        pgSqlState_ = QStringLiteral("08000");
    throw Error(sqlErrorText(e));
}

Connection::~Connection() {
    if (inTransaction_) rollback();
    {
        std::lock_guard lock(target_->mutex);
        target_->sqlite = nullptr;
    }
    failedQueries_.clear();
    dropStatements();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

QString Connection::driverName() const {
    return url_.engine == Engine::SQLite ? QStringLiteral("SQLITE") : QStringLiteral("PG");
}

data::Packet Connection::select(const QString& sql, const Params& params) {
    return run(sql, params, true).packet;
}

data::Packet Connection::select(const QString& sql, const Params& params, const ReadLimits& limits) {
    if (target_->interrupted) throw LimitError(LimitError::Kind::Interrupted, 0);
    const bool bounded = url_.engine == Engine::SQLite || access_ == Access::ReadOnly;
    if (!bounded) return select(sql, params);
    QString text =
        url_.engine == Engine::PostgreSQL && limits.maxRows >= 0 ? limitedText(sql, limits.maxRows + 1) : sql;
    if (url_.engine == Engine::PostgreSQL && limits.maxBytes >= 0) text = sizedText(text, limits.maxBytes);
    // SQLite refuses a longer value or row ("string or blob too big") before it allocates it.
    const int valueLimit =
        sqlite_ && limits.maxBytes >= 0
            ? sqlite3_limit(sqlite_, SQLITE_LIMIT_LENGTH, int(qMin<qint64>(limits.maxBytes, INT_MAX)))
            : -1;
    limits_ = &limits;
    deadline_ = limits.timeoutMs > 0 ? monotonicMs() + limits.timeoutMs : 0;
    grewTooMuch_ = false;
    residentAtStart_ = sqlite_ && limits.maxGrowthBytes >= 0 ? residentBytes() : 0;
    struct Reset {
        Connection& c;
        int valueLimit;
        ~Reset() {
            c.limits_ = nullptr;
            c.deadline_ = 0;
            c.residentAtStart_ = 0;
            if (valueLimit >= 0 && c.sqlite_) sqlite3_limit(c.sqlite_, SQLITE_LIMIT_LENGTH, valueLimit);
        }
    } reset{*this, valueLimit};
    return run(text, params, true).packet;
}

qint64 Connection::execute(const QString& sql, const Params& params) {
    if (access_ == Access::ReadOnly)
        throw Error(QStringLiteral("La conexión es de solo lectura: no admite cambios"));
    return run(sql, params, false).affected;
}

Variant Connection::scalar(const QString& sql, const Params& params) {
    const data::Packet p = select(sql, params);
    if (p.rows.isEmpty() || p.fields.isEmpty()) return Variant();
    return p.rows.first().first();
}

Connection::Result Connection::run(const QString& sql, const Params& params, bool wantRows) {
    const bool pg = url_.engine == Engine::PostgreSQL;
    // PostgreSQL runs every statement of the text it receives: the check reads that text, markers
    // numbered as PostgreSQL reads them.
    const PositionalSql positional = pg ? toNumbered(sql) : toPositional(sql);
    if (hasSeveralStatements(sql) || (pg && hasSeveralStatements(positional.sql)))
        throw Error(QStringLiteral("Se recibió más de una sentencia SQL; se ejecuta una por llamada"));
    // QtSql would turn a "?" of a prepared text into a marker of its own, changing what the check read.
    if (pg && !positional.names.isEmpty() && positional.sql.contains(QLatin1Char('?')))
        throw Error(QStringLiteral("Una sentencia con parámetros no puede contener el signo \"?\""));
    const QList<Variant> values = orderedValues(positional.names, params);
    return withReconnect([&] { return runOnce(positional.sql, values, wantRows); }, wantRows);
}

Connection::Result Connection::runOnce(const QString& sql, const QList<Variant>& values, bool wantRows) {
    return url_.engine == Engine::SQLite ? runSqlite(sql, values, wantRows)
                                         : runPostgres(sql, values, wantRows);
}

Connection::Result Connection::runSqlite(const QString& sql, const QList<Variant>& values, bool wantRows) {
    sqlite3_stmt* st = sqliteStatement(sql);
    if (!st) return {};  // only blanks or comments
    // kept for the next call with the same text, whatever the outcome of this one
    const auto keep = [this, &sql](sqlite3_stmt* s) { keepStatement(sql, s); };
    std::unique_ptr<sqlite3_stmt, decltype(keep)> guard(st, keep);
    for (int i = 0; i < values.size(); ++i) bindSqlite(sqlite_, st, i + 1, values[i]);
    if (limits_) sqlite3_progress_handler(sqlite_, 1000, &Connection::sqliteProgress, this);
    std::unique_ptr<sqlite3, void (*)(sqlite3*)> progress(
        limits_ ? sqlite_ : nullptr, +[](sqlite3* h) { sqlite3_progress_handler(h, 0, nullptr, nullptr); });
    const qint64 maxRows = limits_ ? limits_->maxRows : -1;
    const qint64 maxBytes = limits_ ? limits_->maxBytes : -1;
    qint64 bytes = 0;

    Result r;
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) failSqlite();
    const int columns = sqlite3_column_count(st);
    if (wantRows) {
        r.packet.fields.reserve(columns);
        for (int i = 0; i < columns; ++i) {
            data::PacketField f;
            f.name = QString(static_cast<const QChar*>(sqlite3_column_name16(st, i)));
            const void* decl = sqlite3_column_decltype16(st, i);
            f.type = decl ? sqliteFieldType(QString(static_cast<const QChar*>(decl)), f.size)
                          : sqliteExpressionType(st, i, rc == SQLITE_ROW);
            r.packet.fields << f;
        }
    }
    while (rc == SQLITE_ROW) {
        if (maxRows >= 0 && r.packet.rows.size() >= maxRows)
            throw LimitError(LimitError::Kind::Rows, maxRows);
        if (wantRows) {
            VariantArray row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i) {
                row << sqliteValue(st, i, r.packet.fields[i].type);
                bytes += heldBytes(row.last());
            }
            if (maxBytes >= 0 && bytes > maxBytes) throw LimitError(LimitError::Kind::Bytes, maxBytes);
            r.packet.rows << std::move(row);
        }
        rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) failSqlite();
    }
    r.affected = sqlite3_changes64(sqlite_);
    return r;
}

sqlite3_stmt* Connection::sqliteStatement(const QString& sql) {
    if (const auto it = statements_.constFind(sql); it != statements_.cend()) {
        sqlite3_stmt* st = it.value();
        statements_.erase(it);
        return st;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare16_v3(sqlite_, sql.utf16(), int(sql.size() * 2), SQLITE_PREPARE_PERSISTENT, &st,
                             nullptr) != SQLITE_OK) {
        sqliteErrorCode_ = sqlite3_extended_errcode(sqlite_);
        const QString message = sqliteError(sqlite_);
        sqlite3_finalize(st);
        throw Error(message);
    }
    return st;
}

void Connection::keepStatement(const QString& sql, sqlite3_stmt* st) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // the handle may have been replaced while it ran: the statement belongs to the old one
    if (sqlite3_db_handle(st) != sqlite_ || statements_.contains(sql)) {
        sqlite3_finalize(st);
        return;
    }
    if (statements_.size() >= kStatementCache) dropStatements();
    statements_.insert(sql, st);
}

void Connection::dropStatements() {
    for (sqlite3_stmt* st : std::as_const(statements_)) sqlite3_finalize(st);
    statements_.clear();
    pgStatements_.clear();
}

Connection::Result Connection::runPostgres(const QString& sql, const QList<Variant>& values, bool wantRows) {
    const bool ownTransaction = access_ == Access::ReadOnly;
    if (ownTransaction) {
        // The companies are those of the role the connection logged in as (see company_scope.h).
        execPlain(QStringLiteral("START TRANSACTION READ ONLY"));
    }
    if (ownTransaction && limits_ && limits_->timeoutMs > 0) {
        try {
            execPlain(QStringLiteral("SET LOCAL statement_timeout = %1").arg(limits_->timeoutMs));
        } catch (...) {
            endReadOnly();
            throw;
        }
    }
    const qint64 maxRows = limits_ ? limits_->maxRows : -1;
    const qint64 maxBytes = limits_ ? limits_->maxBytes : -1;
    qint64 bytes = 0;
    Result r;
    // A statement with parameters is prepared on the server once and kept by its text.
    std::shared_ptr<QSqlQuery> query;
    if (!values.isEmpty()) {
        if (const auto it = pgStatements_.constFind(sql); it != pgStatements_.cend()) {
            query = it.value();
            pgStatements_.erase(it);
        }
    }
    const bool prepared = bool(query);
    if (!query) query = std::make_shared<QSqlQuery>(db_);
    try {
        QSqlQuery& q = *query;
        bool ok = false;
        if (values.isEmpty()) {
            q.setForwardOnly(true);
            q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
            ok = q.exec(sql);
        } else {
            if (!prepared) {
                q.setForwardOnly(true);
                q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
            }
            ok = prepared || q.prepare(sql);
            for (int i = 0; i < values.size(); ++i) q.bindValue(i, postgresBindValue(values[i]));
            ok = ok && q.exec();
        }
        if (!ok) failPostgres(q.lastError());
        if (wantRows && q.isSelect()) {
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i) {
                const QSqlField f = rec.field(i);
                data::PacketField pf;
                pf.name = f.name();
                pf.type = postgresFieldType(f.typeID());
                if (pf.type == FieldType::String || pf.type == FieldType::FixedChar)
                    pf.size = qMax(0, f.length());
                r.packet.fields << pf;
            }
            const int columns = rec.count();
            while (q.next()) {
                if (maxRows >= 0 && r.packet.rows.size() >= maxRows)
                    throw LimitError(LimitError::Kind::Rows, maxRows);
                VariantArray row;
                row.reserve(columns);
                for (int i = 0; i < columns; ++i) {
                    row << postgresValue(q.value(i), r.packet.fields[i].type);
                    bytes += heldBytes(row.last());
                }
                if (maxBytes >= 0 && bytes > maxBytes) throw LimitError(LimitError::Kind::Bytes, maxBytes);
                r.packet.rows << std::move(row);
            }
        }
        r.affected = q.numRowsAffected();
    } catch (...) {
        // Freeing the prepared statement fails while the transaction is aborted: keep it until
        // the connection is usable again.
        failedQueries_.push_back(std::move(query));
        if (ownTransaction) endReadOnly();
        throw;
    }
    failedQueries_.clear();
    if (!values.isEmpty()) {
        query->finish();  // the result goes; the statement stays prepared
        if (pgStatements_.size() >= kStatementCache) pgStatements_.clear();
        pgStatements_.insert(sql, std::move(query));
    }
    query.reset();
    if (ownTransaction) endReadOnly();
    return r;
}

void Connection::endReadOnly() {
    // Session locks survive the rollback: one taken by a client's statement would hold up every
    // run that waits on it for as long as this connection lives.
    execPlain(QStringLiteral("ROLLBACK; SELECT pg_advisory_unlock_all()"));
    failedQueries_.clear();
}

void Connection::execPlain(const QString& sql) {
    if (sqlite_) {
        char* message = nullptr;
        if (sqlite3_exec(sqlite_, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            sqliteErrorCode_ = sqlite3_extended_errcode(sqlite_);
            const QString text = QString::fromUtf8(message);
            sqlite3_free(message);
            throw Error(text);
        }
        return;
    }
    QSqlQuery q(db_);
    if (!q.exec(sql)) failPostgres(q.lastError());
    q.finish();
    if (sql == QLatin1String("ROLLBACK") || sql == QLatin1String("COMMIT")) failedQueries_.clear();
}

QSqlQuery Connection::prepare(const QString& sql) {
    if (lost_) reopen();
    QSqlQuery q(db_);
    if (!q.prepare(sql))
        throw Error(QStringLiteral("Error de base de datos al preparar: %1\n%2")
                        .arg(sqlErrorText(q.lastError()), sql.trimmed().left(200)));
    return q;
}

void Connection::exec(QSqlQuery& query, const QString& context) {
    if (!query.exec())
        throw Error(
            QStringLiteral("Error de base de datos en %1: %2").arg(context, sqlErrorText(query.lastError())));
}

bool Connection::tableExists(const QString& table) {
    if (lost_) reopen();
    const QStringList tables = db_.tables(QSql::Tables);
    for (const QString& t : tables)
        if (t.compare(table, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void Connection::begin() {
    if (inTransaction_) throw Error(QStringLiteral("Ya hay una transacción abierta en esta conexión"));
    // IMMEDIATE takes the write lock up front, so that two writers wait instead of deadlocking.
    withReconnect([&] { execPlain(sqlite_ ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")); });
    inTransaction_ = true;
}

void Connection::commit() {
    if (!inTransaction_) throw Error(QStringLiteral("No hay una transacción abierta que confirmar"));
    withReconnect([&] { execPlain(QStringLiteral("COMMIT")); });
    inTransaction_ = false;
}

void Connection::rollback() noexcept {
    if (!inTransaction_) return;
    inTransaction_ = false;
    try {
        execPlain(QStringLiteral("ROLLBACK"));
    } catch (const Error&) {
        // the transaction is gone either way
        if (connectionLost()) lost_ = true;
    }
}

}  // namespace veltra::db
