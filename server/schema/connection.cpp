#include "server/schema/connection.h"

#include "platform/error.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>

namespace veltra::schema {

namespace {

QString errorText(const QSqlError& e) {
    const QString text = e.text().trimmed();
    return text.isEmpty() ? QStringLiteral("error desconocido") : text;
}

QString nextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("veltra-schema-%1").arg(counter.fetchAndAddRelaxed(1));
}

}  // namespace

DatabaseUrl DatabaseUrl::parse(const QString& text) {
    DatabaseUrl u;
    if (text.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        u.engine = Engine::SQLite;
        u.path = text.mid(7);
        if (u.path.startsWith(QLatin1String("//"))) u.path = u.path.mid(2);  // sqlite:///abs/path
        if (u.path.isEmpty())
            throw Error(QStringLiteral("Falta el archivo de la base de datos en la URL \"%1\"").arg(text));
        return u;
    }
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("postgresql") || scheme == QLatin1String("postgres"))) {
        u.engine = Engine::PostgreSQL;
        u.host = url.host().isEmpty() ? QStringLiteral("127.0.0.1") : url.host();
        u.port = url.port(5432);
        u.user = url.userName();
        u.password = url.password();
        u.database = url.path().mid(1);
        if (u.database.isEmpty())
            throw Error(QStringLiteral("Falta el nombre de la base de datos en la URL \"%1\"").arg(u.display()));
        return u;
    }
    throw Error(QStringLiteral("URL de base de datos no válida: se espera sqlite:/ruta/archivo.db o "
                               "postgresql://usuario@servidor:puerto/base"));
}

QString DatabaseUrl::display() const {
    if (engine == Engine::SQLite) return QStringLiteral("sqlite:") + path;
    QString who = user.isEmpty() ? QString() : user + QLatin1Char('@');
    return QStringLiteral("postgresql://%1%2:%3/%4").arg(who, host).arg(port).arg(database);
}

Connection::Connection(const DatabaseUrl& url) : url_(url), name_(nextConnectionName()) {
    if (url_.engine == Engine::SQLite) {
        const QFileInfo file(url_.path);
        QDir().mkpath(file.absolutePath());
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(file.absoluteFilePath());
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db_.setHostName(url_.host);
        db_.setPort(url_.port);
        db_.setDatabaseName(url_.database);
        if (!url_.user.isEmpty()) db_.setUserName(url_.user);
        if (!url_.password.isEmpty()) db_.setPassword(url_.password);
    }
    if (!db_.isValid() || !db_.open()) {
        const QString why = errorText(db_.lastError());
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw Error(QStringLiteral("No fue posible conectar con la base de datos %1: %2").arg(url_.display(), why));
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
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

void Connection::exec(const QString& sql) {
    QSqlQuery q(db_);
    if (!q.exec(sql)) throw Error(QStringLiteral("Error de base de datos: %1\n%2").arg(errorText(q.lastError()), sql.trimmed().left(200)));
}

QSqlQuery Connection::prepare(const QString& sql) {
    QSqlQuery q(db_);
    if (!q.prepare(sql))
        throw Error(QStringLiteral("Error de base de datos al preparar: %1\n%2").arg(errorText(q.lastError()), sql.trimmed().left(200)));
    return q;
}

void Connection::exec(QSqlQuery& query, const QString& context) {
    if (!query.exec()) throw Error(QStringLiteral("Error de base de datos en %1: %2").arg(context, errorText(query.lastError())));
}

QVariant Connection::scalar(const QString& sql, const QVariantList& values) {
    QSqlQuery q = prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    exec(q, sql.left(60));
    return q.next() ? q.value(0) : QVariant();
}

bool Connection::tableExists(const QString& table) {
    const QStringList tables = db_.tables(QSql::Tables);
    for (const QString& t : tables)
        if (t.compare(table, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void Connection::begin() {
    if (!db_.transaction()) throw Error(QStringLiteral("No fue posible iniciar la transacción: %1").arg(errorText(db_.lastError())));
}

void Connection::commit() {
    if (!db_.commit()) throw Error(QStringLiteral("No fue posible confirmar la transacción: %1").arg(errorText(db_.lastError())));
}

void Connection::rollback() noexcept { db_.rollback(); }

}  // namespace veltra::schema
