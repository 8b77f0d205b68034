// Request threads keep their database connection for as long as they live: one that the database
// dropped (a backend terminated by another session, a server restart, an SQLite file replaced
// under it) must be opened again on its next call instead of failing every call after.
#include "db_fixture.h"
#include "platform/db/thread_connections.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace veltra;
using namespace veltra::db;
using veltra::test::PostgresServer;

namespace {

class PgReconnect : public ::testing::Test {
  protected:
    void SetUp() override {
        PostgresServer& pg = PostgresServer::instance();
        if (!pg.available()) GTEST_SKIP() << pg.reason().toStdString();
        url = pg.createDatabase(QStringLiteral("reconnect"));
        ASSERT_FALSE(url.isEmpty()) << pg.reason().toStdString();
        admin = std::make_unique<Connection>(DatabaseUrl::parse(url));
        admin->execute(QStringLiteral("CREATE TABLE T (N INTEGER)"));
    }
    void TearDown() override {
        closeThreadConnections();
        admin.reset();
    }

    static qint64 pid(Connection& c) { return c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt64(); }
    void terminate(Connection& killer, qint64 victim) {
        const Variant done = killer.scalar(QStringLiteral("SELECT pg_terminate_backend(:P)"),
                                           {{"P", data::FieldType::LargeInt, Variant(std::int64_t(victim))}});
        ASSERT_TRUE(done.toBool());
        // pg_terminate_backend only signals: wait until the backend has gone
        for (int i = 0; i < 500; ++i) {
            const Variant left =
                killer.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = :P"),
                              {{"P", data::FieldType::LargeInt, Variant(std::int64_t(victim))}});
            if (left.toInt64() == 0) return;
            ::usleep(10000);
        }
        FAIL() << "backend " << victim << " still there";
    }

    QString url;
    std::unique_ptr<Connection> admin;
};

// A restart of the tests' own server with the options it was started with.
bool restartServer(Connection& admin, QString* why) {
    const QString dataDir = admin.scalar(QStringLiteral("SHOW data_directory")).toString();
    QString pgCtl;
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& v : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (QFile::exists(lib.filePath(v + QStringLiteral("/bin/pg_ctl"))))
            pgCtl = lib.filePath(v + QStringLiteral("/bin/pg_ctl"));
    if (pgCtl.isEmpty() || dataDir.isEmpty()) {
        *why = QStringLiteral("pg_ctl or the data folder not found");
        return false;
    }
    const QStringList args{QStringLiteral("-D"), dataDir,
                           QStringLiteral("-m"), QStringLiteral("fast"),
                           QStringLiteral("-w"), QStringLiteral("-t"),
                           QStringLiteral("60"), QStringLiteral("restart")};
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(QProcess::nullDevice());
    if (::geteuid() == 0)
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), pgCtl} +
                    args);
    else
        p.start(pgCtl, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *why = QStringLiteral("pg_ctl restart failed: %1").arg(p.errorString());
        return false;
    }
    return true;
}

}  // namespace

TEST_F(PgReconnect, aTerminatedBackendIsReopenedOnTheNextCall) {
    struct Case {
        const char* name;
        Access access;
    };
    for (const Case& c : {Case{"read-write", Access::ReadWrite}, Case{"read-only", Access::ReadOnly}}) {
        SCOPED_TRACE(c.name);
        Connection& mine = threadConnection(url, c.access);
        const qint64 before = pid(mine);
        terminate(*admin, before);
        EXPECT_EQ(mine.select(QStringLiteral("SELECT N FROM T")).rows.size(), 0);
        // the same object, so references that callers hold stay good
        EXPECT_EQ(&mine, &threadConnection(url, c.access));
        EXPECT_NE(pid(mine), before);
    }
}

TEST_F(PgReconnect, aReaderThatTerminatesTheOtherReadersDoesNotBreakThem) {
    // every reader connection logs in with the same role, and a role may signal its own backends
    Connection& reader = threadConnection(url, Access::ReadOnly);
    Connection rogue(DatabaseUrl::parse(url), Access::ReadOnly);
    terminate(rogue, pid(reader));
    EXPECT_EQ(reader.scalar(QStringLiteral("SELECT count(*) FROM T")).toInt64(), 0);
}

TEST_F(PgReconnect, aWriteOnALostConnectionFailsOnceAndIsNeverAppliedTwice) {
    Connection& mine = threadConnection(url);
    terminate(*admin, pid(mine));
    // a write is not run again by itself: it might have been applied before the answer was lost
    EXPECT_THROW(mine.execute(QStringLiteral("INSERT INTO T VALUES (7)")), Error);
    EXPECT_EQ(mine.execute(QStringLiteral("INSERT INTO T VALUES (7)")), 1);
    EXPECT_EQ(admin->scalar(QStringLiteral("SELECT sum(N) FROM T")).toInt64(), 7);
}

TEST_F(PgReconnect, insideATransactionTheCallFailsAndTheNextOneReconnects) {
    Connection& mine = threadConnection(url);
    mine.begin();
    mine.execute(QStringLiteral("INSERT INTO T VALUES (1)"));
    terminate(*admin, pid(mine));
    // a retry on a new connection would commit half of the transaction
    EXPECT_THROW(mine.execute(QStringLiteral("INSERT INTO T VALUES (2)")), Error);
    EXPECT_FALSE(mine.inTransaction());
    EXPECT_THROW(mine.commit(), Error);
    EXPECT_EQ(mine.execute(QStringLiteral("INSERT INTO T VALUES (3)")), 1);
    EXPECT_EQ(admin->scalar(QStringLiteral("SELECT sum(N) FROM T")).toInt64(), 3);
}

TEST_F(PgReconnect, aTransactionBegunOnADroppedConnectionStartsOnANewOne) {
    Connection& mine = threadConnection(url);
    terminate(*admin, pid(mine));
    {
        Transaction t(mine);
        mine.execute(QStringLiteral("INSERT INTO T VALUES (4)"));
        t.commit();
    }
    EXPECT_EQ(admin->scalar(QStringLiteral("SELECT sum(N) FROM T")).toInt64(), 4);
}

TEST_F(PgReconnect, statementErrorsKeepTheConnection) {
    struct Case {
        const char* name;
        Access access;
        const char* sql;
    };
    const Case cases[] = {
        {"syntax", Access::ReadWrite, "SELEC 1"},
        {"missing table", Access::ReadWrite, "SELECT * FROM NO_HAY"},
        {"division", Access::ReadOnly, "SELECT 1 / 0"},
        {"write on the reader", Access::ReadOnly, "SELECT count(*) FROM (DELETE FROM T RETURNING 1) d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connection& mine = threadConnection(url, c.access);
        const qint64 before = pid(mine);
        EXPECT_THROW(mine.select(QString::fromUtf8(c.sql)), Error);
        EXPECT_EQ(pid(mine), before);
    }
}

TEST_F(PgReconnect, aRestartedServerIsReachedAgain) {
    Connection& writer = threadConnection(url);
    Connection& reader = threadConnection(url, Access::ReadOnly);
    writer.execute(QStringLiteral("INSERT INTO T VALUES (5)"));
    reader.scalar(QStringLiteral("SELECT 1"));
    QString why;
    if (!restartServer(*admin, &why)) GTEST_SKIP() << why.toStdString();
    admin.reset();  // its backend went with the restart; TearDown must not use it
    EXPECT_THROW(writer.execute(QStringLiteral("INSERT INTO T VALUES (6)")), Error);
    EXPECT_EQ(writer.execute(QStringLiteral("INSERT INTO T VALUES (6)")), 1);
    EXPECT_EQ(reader.scalar(QStringLiteral("SELECT sum(N) FROM T")).toInt64(), 11);
}

// The server's files are replaced under a running server (a restore): SQLite refuses to write
// through the handle of a file that has moved.
TEST(SqliteReconnect, aReplacedFileIsOpenedAgain) {
    const QString dir = test::tempDir(QStringLiteral("replaced"));
    const QString path = dir + QStringLiteral("/live.db");
    const QString url = QStringLiteral("sqlite:") + path;
    Connection& mine = threadConnection(url);
    mine.execute(QStringLiteral("CREATE TABLE T (N INTEGER)"));
    // a rollback journal: in WAL mode SQLite keeps writing to the unlinked file without a word
    mine.select(QStringLiteral("PRAGMA journal_mode = DELETE"));
    {
        Connection restored(
            DatabaseUrl::parse(QStringLiteral("sqlite:") + dir + QStringLiteral("/restored.db")));
        restored.execute(QStringLiteral("CREATE TABLE T (N INTEGER)"));
        restored.execute(QStringLiteral("INSERT INTO T VALUES (40)"));
    }
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(dir + QStringLiteral("/restored.db"), path));
    EXPECT_THROW(mine.execute(QStringLiteral("INSERT INTO T VALUES (2)")), Error);
    EXPECT_EQ(mine.execute(QStringLiteral("INSERT INTO T VALUES (2)")), 1);
    EXPECT_EQ(mine.scalar(QStringLiteral("SELECT sum(N) FROM T")).toInt64(), 42);
    closeThreadConnections();
}

TEST(SqliteReconnect, aDeletedFileIsNotCreatedEmpty) {
    const QString path = test::tempDir(QStringLiteral("deleted")) + QStringLiteral("/gone.db");
    const QString url = QStringLiteral("sqlite:") + path;
    Connection& mine = threadConnection(url);
    mine.execute(QStringLiteral("CREATE TABLE T (N INTEGER)"));
    mine.select(QStringLiteral("PRAGMA journal_mode = DELETE"));
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_THROW(mine.execute(QStringLiteral("INSERT INTO T VALUES (1)")), Error);
    EXPECT_FALSE(QFile::exists(path));
    closeThreadConnections();
}
