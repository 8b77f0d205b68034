// The process log: entry texts, the local list, and the database log in direct and cache mode on
// SQLite and on a real PostgreSQL server, with the server's own GN_DLOGE.
#include "library/dtm_gn_libre.h"
#include "library/dtm_gn_libre_log_report.h"
#include "library/test_process_log_fixture.h"
#include "platform/data/packet_xml.h"

#include <gtest/gtest.h>

using namespace veltra;
using veltra::library::TDtmGnLibre;

namespace {

const dt::TDateTime kFecha = 45292.0;  // 2024-01-01

struct Row {
    QString usuario, programa, texto;
    int hilo;
};

// Reads the whole log by thread and then by entry number, so tests can index rows by position.
// Codes are trimmed so that column padding does not matter; the text is not, because its leading
// blanks are part of what is tested.
QList<Row> logRows(db::Connection& c) {
    QList<Row> rows;
    const data::Packet p = c.select(QStringLiteral(
        "SELECT COD_USUA, COD_PROG, TXT_ERRO, RMT_THRD FROM GN_DLOGE ORDER BY RMT_THRD, RMT_ERRO"));
    for (const VariantArray& r : p.rows)
        rows << Row{r[0].toString().trimmed(), r[1].toString().trimmed(), r[2].toString(), r[3].toInt()};
    return rows;
}

// Runs each test once per engine, on a database of its own. When the engine cannot run here, the
// test is skipped with the reason given by logDatabase.
class DatabaseLog : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        QString skip;
        // Static, so the number keeps rising across tests and each one gets its own database name:
        // log1, log2 and so on.
        static int n = 0;
        url = test::logDatabase(QString::fromStdString(GetParam()), QStringLiteral("log%1").arg(++n), &skip);
        // A skip in SetUp also keeps the test body from running, so db is never used while it is
        // still null.
        if (url.isEmpty()) GTEST_SKIP() << skip.toStdString();
        db = std::make_unique<db::Connection>(db::DatabaseUrl::parse(url));
    }
    // Starts log 900 of company 1 for ADMIN, in direct or cache mode. Only hilo differs between
    // calls, so two objects started on the same database share everything but the thread. The
    // program code is deliberately given in lower case.
    void start(TDtmGnLibre& m, int hilo, bool cache = false) {
        m.gStCodUsua = QStringLiteral("ADMIN");
        if (cache)
            m.InicLogCache(QStringLiteral("vnmvadar"), 1, 900, db.get(), QStringLiteral("ADMIN"), kFecha,
                           QString(), hilo);
        else
            m.InicLog(QStringLiteral("vnmvadar"), 1, 900, db.get(), QStringLiteral("ADMIN"), kFecha,
                      QString(), hilo);
    }
    int count() { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE")).toInt(); }

    QString url;
    std::unique_ptr<db::Connection> db;
};

}  // namespace

// In direct mode the first entry inserts the thread's row and later ones are appended to its text
// after a line break, so two entries on thread 1 give one row.
TEST_P(DatabaseLog, DirectModeKeepsOneTextPerThread) {
    TDtmGnLibre m;
    start(m, 1);
    EXPECT_EQ(m.gStCodProg, QStringLiteral("VNmVadar"));  // as the program master spells it
    m.GrabarLog(Variant(7.0), QStringLiteral("Empleado sin contrato"));
    m.GrabarLog(QStringLiteral("E02"), QStringLiteral("Concepto sin valor"));
    EXPECT_TRUE(m.gBoIndErro);

    TDtmGnLibre other;
    // The same log, user and program on thread 2: the thread number alone keeps its text out of
    // the first row.
    start(other, 2);
    other.GrabarLogQ2(QStringLiteral("[Microsoft][ODBC] [SQL Server]Invalid object name 'dbo.GN_X'"));

    const QList<Row> rows = logRows(*db);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].texto,
              QStringLiteral("<b>7:</b>  Empleado sin contrato\r\n<b>E02:</b>  Concepto sin valor"));
    EXPECT_EQ(rows[0].usuario, QStringLiteral("ADMIN"));
    EXPECT_EQ(rows[0].programa, QStringLiteral("VNmVadar"));
    EXPECT_EQ(rows[0].hilo, 1);
    // The bracketed prefixes and "dbo." are removed, but the blank that stood between two of the
    // brackets stays at the front.
    EXPECT_EQ(rows[1].texto, QStringLiteral(" Invalid object name 'GN_X'"));
    EXPECT_EQ(rows[1].hilo, 2);
}

TEST_P(DatabaseLog, CacheModeWritesInBatchesOfFifty) {
    TDtmGnLibre m;
    start(m, 1, true);
    // One entry short of a full batch: nothing reaches the table yet and all 49 wait in memory.
    for (int i = 1; i <= 49; ++i) m.GrabarLog(i, QStringLiteral("error %1").arg(i));
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(m.pendingLogRows(), 49);
    // The fiftieth entry completes the batch, which is written at once and empties the pending
    // list.
    m.GrabarLog(50, QStringLiteral("error 50"));
    EXPECT_EQ(count(), 50);
    EXPECT_EQ(m.pendingLogRows(), 0);
    m.GrabarLogQ2(QStringLiteral("sin código"));
    m.GrabarLogQ2(QStringLiteral("otra"));
    EXPECT_EQ(count(), 50);
    // A partial batch is written only on this explicit call, so a run in cache mode has to end
    // with it or its last entries stay in memory.
    m.AplicarLogCache();
    EXPECT_EQ(count(), 52);
    // every cached entry is a row of its own
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE WHERE TXT_ERRO LIKE '%50:%'")).toString(),
        QStringLiteral("<b>50:</b>  error 50"));
}

// The limit of 1024 characters applies to the first direct entry and to cached entries with a
// code. Appended entries and cached entries without a code keep their full length.
TEST_P(DatabaseLog, LongEntriesAreCutWhereTheFieldIsShort) {
    const QString largo = QString(2000, QLatin1Char('x'));
    TDtmGnLibre direct;
    start(direct, 1);
    direct.GrabarLog(1, largo);  // first row: cut
    direct.GrabarLog(2, largo);  // appended: whole
    TDtmGnLibre cached;
    start(cached, 2, true);
    cached.GrabarLog(3, largo);  // cut
    cached.GrabarLogQ2(largo);   // without a code: whole
    cached.AplicarLogCache();

    const QList<Row> rows = logRows(*db);
    ASSERT_EQ(rows.size(), 3);
    // The prefix "<b>2:</b>  " has 11 characters, so the appended entry has 2011.
    const int entrada = int(QStringLiteral("<b>2:</b>  ").size()) + 2000;
    // The cut first entry, two characters of line break and the whole second entry: 1024 + 2 +
    // 2011 = 3037.
    EXPECT_EQ(rows[0].texto.size(), 1024 + 2 + entrada);
    // The limit covers the prefix too: 11 characters of it leave room for 1013 of the message.
    EXPECT_EQ(rows[1].texto.size(), 1024);
    EXPECT_EQ(rows[2].texto.size(), 2000);
}

TEST_P(DatabaseLog, DirectModeErrorsNameTheOperation) {
    TDtmGnLibre m;
    start(m, 1);
    // Dropped after the start, so that the failure happens in GrabarLog itself.
    db->execute(QStringLiteral("DROP TABLE GN_DLOGE"));
    try {
        m.GrabarLog(1, QStringLiteral("x"));
        FAIL();
    } catch (const Error& e) {
        // Only the start is compared, since the rest of the text comes from the database and
        // differs between engines.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Error GrabarLog: "))) << e.message().toStdString();
    }
}

// Unlike direct mode, cache mode raises no error when writing fails: the entries stay pending and
// the next AplicarLogCache tries them again.
TEST_P(DatabaseLog, AFailedBatchStaysPendingSilently) {
    TDtmGnLibre m;
    start(m, 1, true);
    m.GrabarLog(1, QStringLiteral("uno"));
    // Renaming makes the insert fail but keeps the table, so it can be put back for the second
    // attempt.
    db->execute(QStringLiteral("ALTER TABLE GN_DLOGE RENAME TO GN_DLOGE_X"));
    m.AplicarLogCache();
    EXPECT_EQ(m.pendingLogRows(), 1);
    // The failed batch must not leave its own transaction open on the shared connection.
    EXPECT_FALSE(db->inTransaction());
    db->execute(QStringLiteral("ALTER TABLE GN_DLOGE_X RENAME TO GN_DLOGE"));
    db->begin();  // someone else's open transaction is rolled back first
    m.AplicarLogCache();
    EXPECT_EQ(m.pendingLogRows(), 0);
    // The retried entry is stored exactly once.
    EXPECT_EQ(count(), 1);
}

// The lambda uses the engine name as the test suffix, so results end in /sqlite or /postgres
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Engines, DatabaseLog, ::testing::ValuesIn(test::logEngines()),
                         [](const auto& info) { return info.param; });

TEST(ProcessLogText, DriverPrefixesAreCleaned) {
    // The cases fix three rules: prefixes and "dbo." are matched without regard to case, the
    // client prefix is removed for different version numbers, and only the marks themselves go, so
    // blanks between them survive, as in the first case.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"[Microsoft][ODBC] [SQL Server]Invalid object name 'dbo.GN_DLOGE'.",
         " Invalid object name 'GN_DLOGE'."},
        {"[FireDAC][Phys][ODBC][SQL Server Native Client 11.0]Timeout", "Timeout"},
        {"[firedac]x [PHYS]y DBO.z", "x y z"},
        {"[SQL Server Native Client 10.0][SQL Server Native Client 12.0]ok", "ok"},
        {"sin prefijos", "sin prefijos"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDtmGnLibre::CleanFiredacErrorMsg(QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
            << c.in;
}

TEST(ProcessLogText, EntriesCarryTheirCodeInBold) {
    // A real with no fraction is shown without decimals, so 7.0 and 7 give the same entry. Text
    // codes, numeric or not, are shown as they are.
    const struct {
        const char* name;
        Variant code;
        const char* out;
    } cases[] = {
        {"real that is whole", Variant(7.0), "<b>7:</b>  m"},
        {"integer", Variant(1001), "<b>1001:</b>  m"},
        {"numeric text", Variant(QStringLiteral("12")), "<b>12:</b>  m"},
        {"text", Variant(QStringLiteral("E-01")), "<b>E-01:</b>  m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDtmGnLibre::TextoEntrada(c.code, QStringLiteral("m")), QString::fromUtf8(c.out)) << c.name;
}

TEST(ProcessLogText, StatementsFollowTheDriver) {
    // The condition ignores case and trailing blanks in the stored user and program codes, so a
    // row is still found when its codes are padded or spelled in another case.
    EXPECT_EQ(
        TDtmGnLibre::SqlAgregarLog(QStringLiteral("MSSQL")),
        QStringLiteral(" UPDATE GN_DLOGE SET \n"
                       " TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO \n"
                       " WHERE COD_EMPR = :PSM_COD_EMPR \n"
                       "   AND RMT_LOGP = :PIN_RMT_LOGP \n"
                       "   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) \n"
                       "   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) \n"
                       "   AND RMT_THRD = :PIN_RMT_THRD \n"));
    for (const char* driver : {"ORA", "PG", "SQLITE"})
        EXPECT_TRUE(
            TDtmGnLibre::SqlAgregarLog(QString::fromLatin1(driver))
                .contains(QStringLiteral(" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO \n")));
    // Only the ORA statement supplies RMT_ERRO itself; for the other drivers the column is left
    // out of the insert.
    EXPECT_TRUE(
        TDtmGnLibre::SqlInsertarLog(QStringLiteral("ORA")).contains(QStringLiteral(" , RMT_ERRO \n")));
    EXPECT_TRUE(
        TDtmGnLibre::SqlInsertarLog(QStringLiteral("ORA")).contains(QStringLiteral(" , :PIN_RMT_ERRO \n")));
    // Lower-case "ora" is in this list because the driver name is compared exactly, case included.
    for (const char* driver : {"MSSQL", "PG", "SQLITE", "ora"})
        EXPECT_FALSE(
            TDtmGnLibre::SqlInsertarLog(QString::fromLatin1(driver)).contains(QStringLiteral("RMT_ERRO")));
}

TEST(LocalErrorList, EntriesAreTrimmedCutAndMarkTheRun) {
    TDtmGnLibre m;
    // Without arguments InicLog starts the local list, which needs no database, and clears the
    // error mark.
    m.InicLog();
    EXPECT_FALSE(m.gBoIndErro);
    // The blanks around the message and the driver prefix both go before the code is put in front.
    m.GrabarLogCli(Variant(7.0), QStringLiteral("  [ODBC]falta el contrato  "));
    m.GrabarLogQ2Cli(QStringLiteral(" sin código "));
    m.GrabarLogQ2Cli(QString(2000, QLatin1Char('y')));
    EXPECT_TRUE(m.gBoIndErro);
    const QStringList local = m.ErroresLocales();
    ASSERT_EQ(local.size(), 3);
    EXPECT_EQ(local[0], QStringLiteral("<b>7:</b>  falta el contrato"));
    EXPECT_EQ(local[1], QStringLiteral("sin código"));
    EXPECT_EQ(local[2].size(), 1024);
    // Starting again discards the entries of the previous run along with its error mark.
    m.InicLog();
    EXPECT_TRUE(m.ErroresLocales().isEmpty());
    EXPECT_FALSE(m.gBoIndErro);
}

TEST(LocalErrorList, CopiedPacketsAddTheirEntries) {
    data::Packet p;
    p.fields << data::PacketField{QStringLiteral("TEX_EROR"), data::FieldType::Memo};
    // One ordinary entry, one over the 1024 limit and one Null, which is kept as an empty entry
    // and not skipped.
    p.rows << VariantArray{Variant(QStringLiteral("<b>1:</b>  uno"))}
           << VariantArray{Variant(QString(1500, 'z'))} << VariantArray{Variant::null()};
    const QString xml = data::packetToXml(p);

    TDtmGnLibre m;
    m.InicLog();
    m.GrabarLogQ2Cli(QStringLiteral("local"));
    m.CopiarErrores(xml);
    QStringList local = m.ErroresLocales();
    // One entry of its own plus three copied ones: copying adds to the list and does not replace
    // it.
    ASSERT_EQ(local.size(), 4);
    EXPECT_EQ(local[1], QStringLiteral("<b>1:</b>  uno"));
    EXPECT_EQ(local[2].size(), 1024);
    EXPECT_EQ(local[3], QString());

    // Empty text, the word NULL, XML cut off halfway and a valid packet without the TEX_EROR field
    // are all ignored: no error is raised and the list keeps its four entries.
    for (const QString& bad :
         {QString(), QStringLiteral("NULL"), xml.left(xml.size() / 2),
          QStringLiteral("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"X\" "
                         "fieldtype=\"i4\"/></FIELDS></METADATA><ROWDATA><ROW X=\"1\"/></ROWDATA>"
                         "</DATAPACKET>")}) {
        m.CopiarErrores(bad);
        EXPECT_EQ(m.ErroresLocales().size(), 4) << bad.left(40).toStdString();
    }
}

TEST(ErrorReport, TitleBoldTagsAndShading) {
    TDtmGnLibre m;
    m.InicLog();
    m.gStCodProg = QStringLiteral("VNmVadar");
    m.gStCodUsua = QStringLiteral("ADMIN");
    m.GrabarLogCli(7, QStringLiteral("a < b & c"));
    m.GrabarLogQ2Cli(QStringLiteral("segunda"));
    m.GrabarLogQ2Cli(QStringLiteral("tercera"));
    library::RptErroresDocument doc =
        m.RptErroresDocumento(nullptr, {QStringLiteral("<b>9:</b>  del servidor")});
    EXPECT_EQ(doc.setup.title, QStringLiteral("Reporte Errores"));
    // Special characters in the message are escaped, while the bold tags around the code remain
    // real markup.
    EXPECT_TRUE(doc.html.contains(QStringLiteral("<b>7:</b>  a &lt; b &amp; c")));
    EXPECT_TRUE(doc.html.contains(QStringLiteral("<b>9:</b>  del servidor")));
    EXPECT_EQ(doc.html.count(QStringLiteral("bgcolor=\"#e9e9e9\"")),
              3);  // lines 1 and 3, and the server's line 1
    EXPECT_TRUE(doc.setup.header.startsWith(QStringLiteral("Página: {page}")));
    EXPECT_TRUE(doc.setup.footer.contains(QStringLiteral("Usuario: ADMIN")));
    EXPECT_EQ(doc.setup.marginsMm, QMarginsF(10, 10, 10, 10));

    // Both texts are read each time the document is built, so setting them now affects the second
    // document only.
    m.gStTituloRpt = QStringLiteral("Errores de la tabulación");
    m.gStRptDefinicion = QStringLiteral("Empresa 1, enero");
    doc = m.RptErroresDocumento(nullptr, {});
    EXPECT_TRUE(doc.html.contains(QStringLiteral("Errores de la tabulación")));
    EXPECT_TRUE(doc.html.contains(QStringLiteral("Empresa 1, enero")));
}
