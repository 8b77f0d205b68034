/*
 * Builds the demo databases on first use and keeps them in function-local statics, so the first
 * call loads the schema and generates the data and later calls answer the same object. Rows
 * changed by one test are therefore seen by the tests after it. The query helpers run statements
 * over such a connection and turn cells into text that compares equal between engines.
 */
#include "test_demo_fixture.h"

#include "server/schema/schema_loader.h"
#include "support/postgres_server.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

namespace veltra::test {

namespace {

std::unique_ptr<DemoDb> makeDemo(const QString& url) {
    auto db = std::make_unique<DemoDb>();
    db->connection = std::make_unique<db::Connection>(db::DatabaseUrl::parse(url));
    schema::SchemaLoader::load(*db->connection);
    demo::DemoOptions o;
    o.employees = kDemoEmployees;
    o.seed = kDemoSeed;
    o.today = demoToday();
    o.password = kDemoPassword;
    o.serverKey = demoKey();
    db->summary = demo::DemoData::generate(*db->connection, o);
    return db;
}

QString pgReason;

}  // namespace

QByteArray demoKey() {
    return QByteArray(32, 'K');
}

DemoDb& sqliteDemo() {
    static std::unique_ptr<DemoDb> db = makeDemo(
        QStringLiteral("sqlite:") + QDir(tempDir("demo-sqlite")).filePath(QStringLiteral("demo.db")));
    return *db;
}

// A failed start is kept too: the null pointer stays in the static, so later calls do not try
// again. The reason is recorded during the first call, so postgresUnavailableReason() is empty
// before it.
DemoDb* postgresDemo() {
    static std::unique_ptr<DemoDb> db = [] {
        PostgresServer& pg = PostgresServer::instance();
        if (!pg.available()) {
            pgReason = pg.reason();
            return std::unique_ptr<DemoDb>();
        }
        const QString url = pg.createDatabase(QStringLiteral("demo_schema"));
        if (url.isEmpty()) {
            pgReason = pg.reason();
            return std::unique_ptr<DemoDb>();
        }
        return makeDemo(url);
    }();
    return db.get();
}

QString postgresUnavailableReason() {
    return pgReason;
}

QList<QVariantList> rows(db::Connection& c, const QString& sql, const QVariantMap& values) {
    // named values become positional ones, so that a name used twice is bound twice
    static const QRegularExpression name(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QString positional;
    QVariantList bound;
    qsizetype last = 0;
    // "a = :X OR b = :X" becomes "a = ? OR b = ?" with X's value bound twice. The scan knows no
    // SQL quoting: a colon before a letter inside a literal, or a "::" cast, counts as a name too.
    // A name missing from values binds an invalid variant.
    for (auto it = name.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        positional += sql.mid(last, m.capturedStart() - last) + QLatin1Char('?');
        last = m.capturedEnd();
        bound << values.value(m.captured(1));
    }
    positional += sql.mid(last);
    QSqlQuery q = c.prepare(positional);
    for (const QVariant& v : bound) q.addBindValue(v);
    db::Connection::exec(q, sql.left(40));
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
        out << row;
    }
    return out;
}

// A null answer means either no row or a null first cell.
QVariant value(db::Connection& c, const QString& sql, const QVariantMap& values) {
    const auto r = rows(c, sql, values);
    return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}

QString normalized(const QVariant& v) {
    if (v.isNull()) return QStringLiteral("<null>");
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Whole and floating numbers share one form, so 3 and 3.0 both give "3.00" whichever type the
    // driver answers.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return QString::number(v.toDouble(), 'f', 2);
    return v.toString().trimmed();
}

}  // namespace veltra::test
