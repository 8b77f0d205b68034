/*
 * Opens one QtSql connection under a name of its own, prepares it for its engine and turns QtSql's
 * false results into veltra::Error. The constructor leaves the connection open and the destructor
 * closes and unregisters it, so queries made from it must be gone by then. Statements with values
 * go through prepare, binding and the static exec, which is the path scalar takes.
 */
#include "server/schema/connection.h"

#include "platform/error.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>

namespace veltra::schema {

namespace {

QString errorText(const QSqlError& e) {
    const QString text = e.text().trimmed();
    return text.isEmpty() ? QStringLiteral("error desconocido") : text;
}

QString nextConnectionName() {
    // Only uniqueness matters, so relaxed ordering is enough. Names run veltra-schema-0,
    // veltra-schema-1 and so on; a repeated name would make QtSql replace the connection already
    // registered under it.
    static QAtomicInt counter;
    return QStringLiteral("veltra-schema-%1").arg(counter.fetchAndAddRelaxed(1));
}

}  // namespace

Connection::Connection(const DatabaseUrl& url) : url_(url), name_(nextConnectionName()) {
    if (url_.engine == Engine::SQLite) {
        const QFileInfo file(url_.path);
        // SQLite creates a missing database file but not the directory it lies in.
        QDir().mkpath(file.absolutePath());
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(file.absoluteFilePath());
        // Milliseconds: a statement that meets another connection's lock waits up to ten seconds
        // before it fails.
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db_.setHostName(url_.host);
        db_.setPort(url_.port);
        db_.setDatabaseName(url_.database);
        // Left unset, the user and password fall to the PostgreSQL client library's own defaults.
        if (!url_.user.isEmpty()) db_.setUserName(url_.user);
        if (!url_.password.isEmpty()) db_.setPassword(url_.password);
    }
    if (!db_.isValid() || !db_.open()) {
        // The error is read before db_ is reset, which would lose it. The clean-up is done here
        // because a constructor that throws does not run the destructor.
        const QString why = errorText(db_.lastError());
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw Error(
            QStringLiteral("No fue posible conectar con la base de datos %1: %2").arg(url_.display(), why));
    }
    if (url_.engine == Engine::SQLite) {
        // request threads read while a run writes: write-ahead logging keeps readers unblocked
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    } else {
        exec(QStringLiteral("SET client_min_messages TO WARNING"));
    }
}

Connection::~Connection() {
    db_.close();
    // QtSql wants no copy of the connection alive when its name is removed, so the member is
    // emptied first.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

void Connection::exec(const QString& sql) {
    QSqlQuery q(db_);
    if (!q.exec(sql))
        throw Error(QStringLiteral("Error de base de datos: %1\n%2")
                        .arg(errorText(q.lastError()), sql.trimmed().left(200)));
}

QSqlQuery Connection::prepare(const QString& sql) {
    QSqlQuery q(db_);
    if (!q.prepare(sql))
        throw Error(QStringLiteral("Error de base de datos al preparar: %1\n%2")
                        .arg(errorText(q.lastError()), sql.trimmed().left(200)));
    return q;
}

void Connection::exec(QSqlQuery& query, const QString& context) {
    if (!query.exec())
        throw Error(
            QStringLiteral("Error de base de datos en %1: %2").arg(context, errorText(query.lastError())));
}

QVariant Connection::scalar(const QString& sql, const QVariantList& values) {
    QSqlQuery q = prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    exec(q, sql.left(60));
    // No row gives an invalid QVariant, whose toInt() is 0.
    return q.next() ? q.value(0) : QVariant();
}

bool Connection::tableExists(const QString& table) {
    const QStringList tables = db_.tables(QSql::Tables);
    // PostgreSQL folds unquoted names to lower case, so SV_VERSI may be listed as sv_versi.
    for (const QString& t : tables)
        if (t.compare(table, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void Connection::begin() {
    if (!db_.transaction())
        throw Error(
            QStringLiteral("No fue posible iniciar la transacción: %1").arg(errorText(db_.lastError())));
}

void Connection::commit() {
    // When this raises inside Transaction::commit, done_ stays false and the destructor rolls
    // back.
    if (!db_.commit())
        throw Error(
            QStringLiteral("No fue posible confirmar la transacción: %1").arg(errorText(db_.lastError())));
}

// A failure is ignored: Transaction calls this from its destructor, possibly while another
// exception is unwinding, where a second one would end the program.
void Connection::rollback() noexcept {
    db_.rollback();
}

}  // namespace veltra::schema
