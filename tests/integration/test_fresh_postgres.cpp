// A fresh PostgreSQL database, as an administrator makes it: `init --demo` of 10,000 employees with
// autovacuum off. init leaves statistics behind; serve analyses the tables that have rows and none
// (a database loaded by an earlier init); and the first year's run on it finishes within three
// times the same run after ANALYZE (without statistics its employee selection ran for minutes).
#include "platform/db/connection.h"
#include "support/appserver_fixture.h"
#include "support/postgres_server.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>

namespace veltra::test {
namespace {

QString program(const char* path) {
    return QDir(binaryDir()).filePath(QLatin1String(path));
}

// `serve` of the database on a free port, its error output (the log) kept.
class Serve {
  public:
    explicit Serve(const QString& url) {
        p_.start(program("server/veltra-appserver"),
                 {QStringLiteral("serve"), QStringLiteral("--db"), url, QStringLiteral("--listen"),
                  QStringLiteral("127.0.0.1:0"), QStringLiteral("--files"),
                  tempDir(QStringLiteral("fresh_files")), QStringLiteral("--workers"), QStringLiteral("8")});
        static const QRegularExpression listening(
            QStringLiteral("escuchando en http://127\\.0\\.0\\.1:(\\d+)"));
        QByteArray seen;
        while (port_ == 0 && p_.waitForReadyRead(120000)) {
            seen += p_.readAllStandardOutput();
            const auto m = listening.match(QString::fromUtf8(seen));
            if (m.hasMatch()) port_ = m.captured(1).toInt();
        }
        log_ = QString::fromUtf8(p_.readAllStandardError());
    }
    ~Serve() {
        p_.terminate();
        if (!p_.waitForFinished(20000)) p_.kill();
        p_.waitForFinished(5000);
    }
    int port() const { return port_; }
    QString log() const { return log_; }

  private:
    QProcess p_;
    int port_ = 0;
    QString log_;
};

struct YearRun {
    int exitCode = -1;
    double seconds = 0;
    int records = -1;
    QString output;
};

YearRun tabulateYear(int port, const QDate& from, const QDate& to, const QString& out) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTRA_PASSWORD"), kAppPassword);
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(program("apps/vnmvadar"),
            {QStringLiteral("tabulate"), QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1").arg(port),
             QStringLiteral("--user"), QStringLiteral("SUPERVIS"), QStringLiteral("--company"),
             QStringLiteral("1"), QStringLiteral("--from"), from.toString(Qt::ISODate),
             QStringLiteral("--to"), to.toString(Qt::ISODate), QStringLiteral("--out"), out});
    YearRun r;
    if (!p.waitForFinished(900000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.seconds = clock.elapsed() / 1000.0;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    static const QRegularExpression count(QStringLiteral("Nro\\. Registros \\( (\\d+)\\)"));
    const auto m = count.match(r.output);
    if (m.hasMatch()) r.records = m.captured(1).toInt();
    return r;
}

int tablesWithStatistics(db::Connection& c) {
    return c
        .scalar(QStringLiteral(
            "SELECT COUNT(DISTINCT tablename) FROM pg_stats WHERE schemaname = 'public' AND tablename IN "
            "('nm_acumu', 'nm_contr', 'bi_emple', 'nm_preno')"))
        .toInt();
}

// What a database loaded by a program that does not analyse looks like: no statistics, no sizes.
void forgetStatistics(db::Connection& c) {
    c.execute(QStringLiteral(
        "DELETE FROM pg_statistic WHERE starelid IN (SELECT oid FROM pg_class WHERE relnamespace = "
        "'public'::regnamespace)"));
    c.execute(
        QStringLiteral("UPDATE pg_class SET reltuples = -1, relpages = 0 WHERE relnamespace = "
                       "'public'::regnamespace AND relkind "
                       "IN ('r', 'i')"));
}

TEST(FreshPostgres, TheFirstYearOfTenThousandEmployeesRunsWithinThreeTimesTheRunAfterAnalyze) {
    PostgresServer& pg = PostgresServer::instance();
    if (!pg.available()) GTEST_SKIP() << pg.reason().toStdString();
    for (const char* exe : {"server/veltra-appserver", "apps/vnmvadar"})
        ASSERT_TRUE(QFile::exists(program(exe))) << exe;
    {
        db::Connection admin(db::DatabaseUrl::parse(pg.url(QStringLiteral("postgres"))));
        admin.execute(QStringLiteral("ALTER SYSTEM SET autovacuum = off"));
        admin.scalar(QStringLiteral("SELECT pg_reload_conf()"));
    }
    const QString url = pg.createDatabase(QStringLiteral("fresh_ten_thousand"));
    ASSERT_FALSE(url.isEmpty()) << pg.reason().toStdString();

    QProcess init;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTRA_ROOT"), tempDir(QStringLiteral("fresh_root")));
    init.setProcessEnvironment(env);
    init.start(
        program("server/veltra-appserver"),
        {QStringLiteral("init"), QStringLiteral("--db"), url, QStringLiteral("--demo"),
         QStringLiteral("--employees"), QStringLiteral("10000"), QStringLiteral("--password"), kAppPassword});
    ASSERT_TRUE(init.waitForFinished(600000));
    ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();

    db::Connection c(db::DatabaseUrl::parse(url));
    EXPECT_EQ(tablesWithStatistics(c), 4) << "init leaves the loaded tables analysed";
    const QDate last = QDate::fromString(
        c.scalar(
             QStringLiteral("SELECT to_char(MAX(FEC_ACUM), 'YYYY-MM-DD') FROM NM_ACUMU WHERE COD_EMPR = 1"))
            .toString(),
        Qt::ISODate);
    ASSERT_TRUE(last.isValid());
    const QDate to(last.year(), last.month(), last.daysInMonth());
    const QDate from = QDate(last.year(), last.month(), 1).addMonths(-11);

    // A database loaded by a program that did not analyse it: serve analyses it on start.
    forgetStatistics(c);
    ASSERT_EQ(tablesWithStatistics(c), 0);
    Serve server(url);
    ASSERT_GT(server.port(), 0) << server.log().toStdString();
    EXPECT_TRUE(server.log().contains(QStringLiteral("Tablas con filas y sin estadísticas")))
        << server.log().toStdString();
    EXPECT_TRUE(server.log().contains(QStringLiteral("NM_ACUMU"))) << server.log().toStdString();
    EXPECT_EQ(tablesWithStatistics(c), 4) << "serve analyses what has rows and no statistics";

    const YearRun bare = tabulateYear(server.port(), from, to, tempDir(QStringLiteral("fresh_out_bare")));
    ASSERT_EQ(bare.exitCode, 0) << bare.output.toStdString();
    c.execute(QStringLiteral("ANALYZE"));
    const YearRun analysed =
        tabulateYear(server.port(), from, to, tempDir(QStringLiteral("fresh_out_analysed")));
    ASSERT_EQ(analysed.exitCode, 0) << analysed.output.toStdString();

    EXPECT_GT(analysed.records, 5000);
    EXPECT_EQ(bare.records, analysed.records);
    std::printf("year of %d contracts: %.1f s first run, %.1f s after ANALYZE (%.2fx)\n", analysed.records,
                bare.seconds, analysed.seconds, bare.seconds / analysed.seconds);
    // a generous margin above the bound: the two runs share the machine with other tests
    EXPECT_LE(bare.seconds, 3 * analysed.seconds + 15);
}

}  // namespace
}  // namespace veltra::test
