// Sequence numbers in GN_CORMT on SQLite and PostgreSQL (also drawn by many sessions at once),
// numbered and randomised file names, and the file-in-use check.
#include "library/dtm_gn_libre.h"
#include "library/test_process_log_fixture.h"
#include "platform/ini_file.h"
#include "platform/sys.h"

#include <QProcess>
#include <QSet>
#include <thread>

#include <gtest/gtest.h>

using namespace veltra;
using veltra::library::TDtmGnLibre;

namespace {

// The argument of GenerarRMT is an array read by position: company, table, column. The company is
// 1, the same COD_EMPR that addFlagRows writes and counter() reads.
Variant request(const char* table = "GN_DLOGF", const char* column = "RMT_FLAG") {
    return Variant(VariantArray{Variant::smallInt(1), Variant(QString::fromLatin1(table)),
                                Variant(QString::fromLatin1(column))});
}

// Writes rows with RMT_FLAG from 1 to upTo, both included, so the highest number in the table is
// upTo itself.
void addFlagRows(db::Connection& c, int upTo) {
    for (int i = 1; i <= upTo; ++i)
        c.execute(
            QStringLiteral(
                "INSERT INTO GN_DLOGF (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
                "RMT_FLAG) VALUES ('ADMIN', '2024-01-01 00:00:00', 'A', 1, 0, 'ADMIN', 'VNmVadar', :N)"),
            {{QStringLiteral("N"), data::FieldType::Integer, Variant(i)}});
}

class Sequences : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        QString skip;
        // Static, so it goes on counting across tests and engines: the databases are named seq1,
        // seq2 and so on, and no test finds the counters of another.
        static int n = 0;
        url = test::logDatabase(QString::fromStdString(GetParam()), QStringLiteral("seq%1").arg(++n), &skip);
        // An empty address means the engine can't be used here, and skip then holds the reason.
        // The macro leaves SetUp at once and the test body does not run, so db is never used while
        // null.
        if (url.isEmpty()) GTEST_SKIP() << skip.toStdString();
        db = std::make_unique<db::Connection>(db::DatabaseUrl::parse(url));
        // The module gets a plain pointer and the fixture keeps ownership. As db is declared
        // before m, the module is destroyed before its connection.
        m.setDBGnLibre(db.get());
    }
    // Reads the stored counter directly, so that the tests can check what GenerarRMT wrote and not
    // just what it returned.
    Variant counter() {
        return db->scalar(
            QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1 AND NOM_TABL = 'GN_DLOGF'"));
    }

    QString url;
    std::unique_ptr<db::Connection> db;
    TDtmGnLibre m;
};

}  // namespace

TEST_P(Sequences, NeverBehindTheTablesOwnNumbers) {
    addFlagRows(*db, 41);
    // The next number is one more than the larger of the stored counter and the highest number in
    // the table. With no counter yet, the table's 41 gives 42.
    EXPECT_EQ(m.GenerarRMT(request()), 42);  // no counter yet
    EXPECT_EQ(counter().toInt(), 42);
    // A counter ahead of the table wins: 45 against 41 gives 46.
    db->execute(QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = 45"));
    EXPECT_EQ(m.GenerarRMT(request()), 46);
    // A counter behind the table is passed over: 30 against 41 gives 42, not 31, which is already
    // in use.
    db->execute(QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = 30"));
    EXPECT_EQ(m.GenerarRMT(request()), 42);
    // A null counter is treated like a missing one, so the table decides again and the result is
    // 42.
    db->execute(QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = NULL"));
    EXPECT_EQ(m.GenerarRMT(request()), 42);
    EXPECT_EQ(m.GenerarRMT(request("gn_dlogf", "rmt_flag")), 43);  // the table name is kept in upper case
    // Still one row: the lower-case request went on from the same counter, 42 to 43, instead of
    // starting a second one.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM GN_CORMT")).toInt(), 1);
}

TEST_P(Sequences, ManySessionsAtOnceDrawEveryNumberOnce) {
    constexpr int kThreads = 8;
    constexpr int kDraws = 40;
    // Sized before the threads start, with one slot per thread. Each thread writes only to its own
    // slot, so no lock is needed.
    std::vector<std::vector<int>> drawn(kThreads);
    std::vector<QString> errors(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            try {
                // A connection and a module per thread, so nothing but the database can keep the
                // draws apart. The connection is declared first because the module uses it until
                // its own destruction.
                db::Connection own(db::DatabaseUrl::parse(url));
                TDtmGnLibre session;
                session.setDBGnLibre(&own);
                for (int i = 0; i < kDraws; ++i) drawn[t].push_back(session.GenerarRMT(request()));
            } catch (const Error& e) {
                // An exception that left the thread function would end the whole program. The
                // message is kept and checked after the join.
                errors[t] = e.message();
            }
        });
    for (auto& t : threads) t.join();
    QSet<int> all;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(errors[t], QString());
        for (int n : drawn[t]) all.insert(n);
    }
    // 8 threads with 40 draws each make 320 numbers. A number drawn twice would collapse in the
    // set and make it smaller. GN_DLOGF is empty here, so the numbers start at 1.
    EXPECT_EQ(all.size(), kThreads * kDraws);                                        // no number twice
    for (int n = 1; n <= kThreads * kDraws; ++n) EXPECT_TRUE(all.contains(n)) << n;  // no gap
}

TEST_P(Sequences, OnlyPlainIdentifiersReachTheStatement) {
    // A second statement, a blank inside the name, an empty name and a leading digit: none is a
    // plain identifier.
    for (const char* table : {"GN_DLOGF; DROP TABLE GN_CORMT", "GN DLOGF", "", "1GN"}) {
        try {
            m.GenerarRMT(request(table));
            // Reached only if the name was accepted.
            FAIL() << table;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("inválido"))) << e.message().toStdString();
        }
    }
    // The count also proves that GN_CORMT still exists, so the DROP never ran, and that the
    // refused names left no counter behind.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM GN_CORMT")).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, Sequences, ::testing::ValuesIn(test::logEngines()),
                         [](const auto& info) { return info.param; });

TEST(SequenceConnection, DBGnLibreComesFromTheInstallationSettings) {
    QString skip;
    const QString url = test::logDatabase(QStringLiteral("sqlite"), QStringLiteral("gnlibre"), &skip);
    const QString settings = sys::nativePath(TDtmGnLibre::kArchivoConexion);
    // Settings left by an earlier run would make the first half of the test find a connection.
    QFile::remove(settings);
    {
        // No connection is handed over, so GenerarRMT has to build one from the settings file.
        // With the file gone, the error names the connection it was looking for.
        TDtmGnLibre m;
        try {
            m.GenerarRMT(request());
            FAIL();
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("DBGnLibre: "))) << e.message().toStdString();
        }
    }
    sys::forceDirectories(QFileInfo(settings).absolutePath());
    IniFile ini;
    ini.WriteString(QStringLiteral("DBGnLibre"), QStringLiteral("Driver"), QStringLiteral("SQLITE"));
    // The Database key takes the file path alone, not the whole address.
    ini.WriteString(QStringLiteral("DBGnLibre"), QStringLiteral("Database"),
                    db::DatabaseUrl::parse(url).path);
    ini.saveAs(settings);
    // A new module, so that nothing kept from the failed attempt can play a part. The table is
    // empty and has no counter, so the draws are 1 and 2.
    TDtmGnLibre m;
    EXPECT_EQ(m.GenerarRMT(request()), 1);
    EXPECT_EQ(m.GenerarRMT(request()), 2);
    QFile::remove(settings);
}

TEST(FileNames, NumberedNames) {
    const QString dir = test::tempDir(QStringLiteral("numbered")) + QLatin1Char('/');
    // An ASSERT needs a function returning void and leaves just that function, so a failure here
    // ends the lambda, not the test.
    const auto touch = [&](const char* name) {
        QFile f(dir + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    EXPECT_EQ(TDtmGnLibre::GenerarSecuenciaArchivo(dir + QStringLiteral("out.txt"), false),
              dir + QStringLiteral("out_001.txt"));
    touch("out_001.txt");
    touch("out_002.txt");
    // With 001 and 002 taken, the next name is 003. Passing true, as in the call after it, gives
    // 001 although that file exists.
    EXPECT_EQ(TDtmGnLibre::GenerarSecuenciaArchivo(dir + QStringLiteral("out.txt"), false),
              dir + QStringLiteral("out_003.txt"));
    EXPECT_EQ(TDtmGnLibre::GenerarSecuenciaArchivo(dir + QStringLiteral("out.txt"), true),
              dir + QStringLiteral("out_001.txt"));
    // Without an extension the number goes at the end. With several dots only the last one starts
    // the extension, so "a.b.csv" becomes "a.b_001.csv".
    EXPECT_EQ(TDtmGnLibre::GenerarSecuenciaArchivo(dir + QStringLiteral("out"), false),
              dir + QStringLiteral("out_001"));
    EXPECT_EQ(TDtmGnLibre::GenerarSecuenciaArchivo(dir + QStringLiteral("a.b.csv"), false),
              dir + QStringLiteral("a.b_001.csv"));
}

TEST(FileNames, RandomisedNames) {
    const QString base = test::tempDir(QStringLiteral("random")) + QStringLiteral("/Errores");
    QString error;
    // The digits are random, so one draw would prove little. Repeats are allowed: the pattern asks
    // for a 0, two more digits and the extension.
    for (int i = 0; i < 20; ++i) {
        const QString name = TDtmGnLibre::GenerarSecuenciaArchivo(base, QStringLiteral("ERR"), error);
        ASSERT_TRUE(QRegularExpression(QStringLiteral("^.*/Errores0\\d\\d\\.ERR$")).match(name).hasMatch())
            << name.toStdString();
        // On success the last argument receives the generated name, not an error text.
        EXPECT_EQ(error, name);
    }
}

TEST(FileInUse, TrueOnlyWhileAnotherProcessHoldsTheFile) {
    const QString dir = test::tempDir(QStringLiteral("inuse"));
    const QString file = dir + QStringLiteral("/held.txt");
    EXPECT_FALSE(TDtmGnLibre::ArchivoenUso(file));  // missing
    {
        // The block closes the file before the next check, so this process no longer holds it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    EXPECT_FALSE(TDtmGnLibre::ArchivoenUso(file));

    QProcess holder;
    // The shell opens the file for reading and writing as descriptor 3 and reports only after
    // that. The second exec turns the shell itself into sleep, which inherits the descriptor, so
    // kill() hits the very process that holds the file.
    holder.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 3<>\"$0\"; echo ready; exec sleep 30"), file});
    // Waits for "ready"; without it the check could run before the file is open.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_TRUE(TDtmGnLibre::ArchivoenUso(file));
    holder.kill();
    // The descriptor is released when the process has ended, so the last check has to wait for
    // that.
    holder.waitForFinished();
    EXPECT_FALSE(TDtmGnLibre::ArchivoenUso(file));
}
