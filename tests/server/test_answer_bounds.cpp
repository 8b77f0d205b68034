// A client statement cannot make the server grow without bound, on SQLite and PostgreSQL: an
// answer larger than its limit (64 MB) is refused while its rows are read, a single huge value is
// refused by the engine before it is built, SQLite's temporary trees are bounded by what one
// statement may grow the process, PostgreSQL's temporary files by the reader role's limit. The
// server runs in this process: its peak resident size is read from the kernel's high-water mark,
// reset before the attacks.
#include "support/appserver_fixture.h"

#include <QElapsedTimer>

namespace veltra::test {
namespace {

double statusMiB(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}
double residentMiB() {
    return statusMiB("VmRSS:");
}
double peakMiB() {
    return statusMiB("VmHWM:");
}
bool resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

class AnswerBounds : public ::testing::TestWithParam<ServerDb> {
  protected:
    void SetUp() override {
        QString reason;
        app = AppServerFixture::start(GetParam(), &reason);
        if (!app) GTEST_SKIP() << reason.toStdString();
    }
    bool sqlite() const { return GetParam() == ServerDb::SQLite; }
    // The error a refused statement answers; empty when it was answered.
    QString refusal(rpc::DCOMConnection& c, const QString& sql) {
        try {
            c.Provider().getRecords("DtsPTemporal", sql, {});
        } catch (const Error& e) {
            return e.message();
        }
        return QString();
    }
    std::unique_ptr<AppServerFixture> app;
};

const QString kAnswerLimit = QStringLiteral(
    "La respuesta de la consulta del proveedor \"DtsPTemporal\" superó 64 MB, el límite de una respuesta "
    "del servidor; acote la consulta");

TEST_P(AnswerBounds, hostileStatementsAreRefusedAndTheServerStaysSmall) {
    struct Attack {
        const char* name;
        QString sqlite, postgres;
        QString expected;  // contained in the refusal
    };
    const QList<Attack> attacks{
        {"1,500 rows of a megabyte",
         "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 1500) "
         "SELECT I, randomblob(1048576) AS B FROM N",
         "SELECT I, repeat('x', 1048576) AS B FROM generate_series(1, 1500) AS G(I)", kAnswerLimit},
        {"one value of 900 MB", "SELECT randomblob(900000000) AS B", "SELECT repeat('x', 900000000) AS B",
         kAnswerLimit},
        {"a zero blob or an aggregated text of 900 MB", "SELECT zeroblob(900000000) AS B",
         "SELECT string_agg(repeat('x', 1000000), '') AS B FROM generate_series(1, 900)", kAnswerLimit},
        {"a text of 900 MB inside a common table expression",
         "WITH X AS (SELECT hex(randomblob(450000000)) AS T) SELECT LENGTH(T) || T FROM X",
         "WITH X AS (SELECT repeat('y', 900000000) AS T) SELECT LENGTH(T) || T FROM X", kAnswerLimit},
        {"DISTINCT over random blobs",
         "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 5000000) "
         "SELECT COUNT(*) FROM (SELECT DISTINCT randomblob(1000) FROM N)",
         "SELECT COUNT(*) FROM (SELECT DISTINCT md5(random()::text) || repeat('x', 1000) "
         "FROM generate_series(1, 1500000)) D",
         sqlite() ? QStringLiteral("superó 256 MB de memoria, el límite de una consulta del servidor")
                  : QStringLiteral("temp_file_limit")},
    };
    auto c = app->session("AUDITOR", 1);
    ASSERT_TRUE(resetPeak()) << "the kernel does not let the peak be reset";
    const double before = residentMiB();
    for (const Attack& a : attacks) {
        QElapsedTimer t;
        t.start();
        const QString e = refusal(*c, sqlite() ? a.sqlite : a.postgres);
        EXPECT_TRUE(e.contains(a.expected)) << a.name << ": " << e.toStdString();
        EXPECT_LT(peakMiB() - before, 600) << a.name << ": the server grew while it ran";
        EXPECT_LT(t.elapsed(), 60000) << a.name;
    }
    // the session goes on
    EXPECT_EQ(c->Provider().getRecords("DtsPTemporal", "SELECT COUNT(*) AS N FROM GN_EMPRE", {}).rows.size(),
              1);
}

INSTANTIATE_TEST_SUITE_P(Db, AnswerBounds, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

}  // namespace
}  // namespace veltra::test
