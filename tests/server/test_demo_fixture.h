// Demo databases shared by the schema and demo tests: one on SQLite and, when the test
// PostgreSQL server runs, one on PostgreSQL, both made once per test program with the same seed,
// size and reference date. Also a small statement runner that binds :NAME values by name.
#pragma once

#include "platform/db/connection.h"
#include "server/demo/demo_data.h"

#include <QVariantMap>
#include <memory>

namespace veltra::test {

constexpr int kDemoEmployees = 60;
constexpr std::uint64_t kDemoSeed = 77;
const QString kDemoPassword = QStringLiteral("Clave-Demo-Ñandú");
inline QDate demoToday() {
    return QDate(2024, 3, 15);
}
QByteArray demoKey();

struct DemoDb {
    std::unique_ptr<db::Connection> connection;
    demo::DemoSummary summary;
};

DemoDb& sqliteDemo();
DemoDb* postgresDemo();  // nullptr when PostgreSQL is not available
QString postgresUnavailableReason();

// Runs a statement with :NAME values (each name bound wherever it appears); answers all rows.
QList<QVariantList> rows(db::Connection& c, const QString& sql, const QVariantMap& values = {});
QVariant value(db::Connection& c, const QString& sql, const QVariantMap& values = {});
// A value in a form equal on both engines: dates as text, padded CHAR texts trimmed.
QString normalized(const QVariant& v);

}  // namespace veltra::test
