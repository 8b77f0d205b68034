// What a tabulation worker will run, whatever the client's statement says, on SQLite and
// PostgreSQL: only contracts of the session's company are processed (a hand-made statement naming
// another company's contracts gives error rows and no document), the criteria's values arrive
// bound, a statement that answers more rows than the company has contracts or runs out of time
// ends with an error row and bounded memory, a cancellation ends a selection that is still
// executing, and every provider call is held to the same row and time limits.
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/error.h"
#include "protocol/packed_params.h"
#include "server/tabulation/tabulation_functions.h"
#include "support/testenv.h"
#include "test_tabulation_fixture.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <future>
#include <thread>

namespace veltra::test {
namespace {

using data::FieldType;

// The resident size of this process (the server runs in it), in MiB.
double residentMiB() {
    // This file exists only on Linux. Elsewhere the function returns 0 for each reading, so the
    // difference between two readings is 0 as well.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // The kernel gives the figure in kB: a line "VmRSS:   204800 kB" loses its label and unit and
    // becomes 204800 / 1024 = 200 MiB.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The form's select list over a FROM and WHERE of the test's own.
QString employeeStatement(const QString& fromWhere) {
    // The list ends with a space so that the caller's text can follow directly. That text must
    // define the aliases A for the contracts and B for the employees, since the columns refer to
    // them.
    return QStringLiteral(
               "SELECT A.COD_EMPR, A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL, A.NRO_CONT, A.COD_CCOS, A.SUE_BASI, "
               "A.COD_CARG, B.REL_EMPL ") +
           fromWhere;
}

// Millions of steps and no row: a selection that runs on until something stops it.
const QString kEndless = employeeStatement(QStringLiteral(
    "FROM NM_CONTR A, BI_EMPLE B WHERE A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND "
    "A.COD_EMPR = 1 AND (SELECT COUNT(*) FROM NM_ACUMU X, NM_ACUMU Y, NM_ACUMU Z WHERE X.VAL_CONC + "
    "Y.VAL_CONC + Z.VAL_CONC < 0) > 0"));

// The cross product the break-out made: every contract with every contract and employee.
const QString kCrossProduct = employeeStatement(
    QStringLiteral("FROM NM_CONTR A, BI_EMPLE B, NM_CONTR C, NM_CONTR D WHERE A.COD_EMPR = 1"));

// Gives each test the tabulation server for its database engine. A skip in SetUp keeps the test
// body from running, so the bodies can use the server pointer without checking it.
class TabulationBounds : public ::testing::TestWithParam<ServerDb> {
  protected:
    void SetUp() override {
        QString reason;
        server = tabulationServer(GetParam(), &reason);
        if (!server) GTEST_SKIP() << reason.toStdString();
    }
    // Counts all contracts of a company, whatever their dates. For the session's company this is
    // the largest number of rows the employee selection may answer.
    int contractsOf(int company) {
        return testDb(*server)
            .scalar("SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPR = :E",
                    {{"E", FieldType::SmallInt, company}})
            .toInt();
    }
    // Not owned: the fixture only borrows the server from tabulationServer and does not delete it.
    AppServerFixture* server = nullptr;
};

// The session belongs to company 1 while the statement selects company 2. Each row must come back
// as an error row, in the workers' answers and in the database, and must produce no statement.
TEST_P(TabulationBounds, anotherCompanysContractsAreErrorRowsAndNeverDocuments) {
    TabulationCase other;
    // Changes the company in the text of the form's own statement, so everything else in the
    // selection stays as the form would send it.
    other.sql = other.statement().replace("AND A.COD_EMPR = 1", "AND A.COD_EMPR = 2");
    const db::Params dates{{"pFEC_INIC", FieldType::DateTime, Variant::date(dt::fromQDate(other.fecInic))},
                           {"pFEC_FINA", FieldType::DateTime, Variant::date(dt::fromQDate(other.fecFina))},
                           {"pCOD_PROT", FieldType::Integer, -1}};
    // Runs the altered statement directly to learn how many rows the workers will meet. The same
    // number is then expected from the workers' errors and from the log table.
    const int rows = int(testDb(*server).select(other.sql, dates).rows.size());
    ASSERT_GT(rows, 0) << "company 2 has movements in the month";
    // With more rows than company 1 has contracts the run would end on the row limit, and the
    // refusal of each single contract would not be tested.
    ASSERT_LE(rows, contractsOf(1)) << "the case stays within the row limit";

    const TabulationOutcome o = runTabulation(*server, other, 2);
    ASSERT_EQ(o.workers.size(), 2);
    int errorRows = 0;
    for (const WorkerAnswer& w : o.workers) {
        EXPECT_EQ(w.code, 0) << w.error.toStdString();
        EXPECT_EQ(w.summary["contratos"].get<int>(), 0);
        // Checked for both workers, so each of them must have met at least one foreign contract.
        EXPECT_TRUE(w.xmlErrors.contains("no es un contrato de la empresa 1 de la sesión"))
            << w.xmlErrors.toStdString();
        // Each worker reports the rows it handled itself, so the counts are added before they are
        // compared with the whole selection.
        errorRows += int(w.xmlErrors.count("no es un contrato de la empresa 1"));
    }
    EXPECT_EQ(errorRows, rows);
    EXPECT_TRUE(o.names().filter(QRegularExpression("^Desprendible_")).isEmpty())
        << o.files.join(' ').toStdString();
    for (const QString& name : QDir(o.ruta).entryList({"Tabulado_*.csv"}, QDir::Files)) {
        QFile csv(QDir(o.ruta).filePath(name));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        // the headings and the totals row, nothing between them
        const QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
        ASSERT_EQ(lines.size(), 2) << name.toStdString();
        EXPECT_TRUE(lines[1].startsWith("Totales;;;"));
    }
    // The run's error rows in the database say why.
    const data::Packet logged = testDb(*server).select(
        "SELECT COUNT(*) FROM GN_DLOGE WHERE RMT_LOGP = :RUN AND TXT_ERRO LIKE '%no es un contrato de la "
        "empresa 1%'",
        {{"RUN", FieldType::Integer, o.runNumber}});
    // value() gives an empty default where a row or column is absent, so an empty answer fails the
    // comparison as 0 instead of stopping the program.
    EXPECT_EQ(logged.rows.value(0).value(0).toInt(), rows);
}

TEST_P(TabulationBounds, theCriteriasValuesArriveBound) {
    // Picks an employee with at least one movement from March on, so that the narrowed selection
    // below can find a contract.
    const data::Packet first = testDb(*server).select(
        "SELECT MIN(COD_EMPL) FROM NM_ACUMU WHERE COD_EMPR = 1 AND FEC_ACUM >= '2024-03-01 00:00:00'");
    TabulationCase one;
    // Adds a criterion to the form's statement with a named parameter. The value is not part of
    // the text and travels separately in selectionParams.
    one.sql = one.statement() + "\r\nAND (A.COD_EMPL = :QBE1)";
    const qint64 code = first.rows[0][0].toInt64();
    // Each parameter is a triple of name, type and value, so for employee 1001 the text is
    // [["QBE1","LargeInt",1001]].
    one.selectionParams = QStringLiteral("[[\"QBE1\",\"LargeInt\",%1]]").arg(code);
    // Counts the rows by running the same statement with the same values, this time bound by the
    // test itself.
    one.knownRows = int(
        testDb(*server)
            .select(one.sql, {{"pFEC_INIC", FieldType::DateTime, Variant::date(dt::fromQDate(one.fecInic))},
                              {"pFEC_FINA", FieldType::DateTime, Variant::date(dt::fromQDate(one.fecFina))},
                              {"pCOD_PROT", FieldType::Integer, -1},
                              {"QBE1", FieldType::LargeInt, Variant(code)}})
            .rows.size());
    const TabulationOutcome o = runTabulation(*server, one, 1);
    ASSERT_EQ(o.workers.size(), 1);
    EXPECT_EQ(o.workers[0].code, 0) << o.workers[0].error.toStdString();
    EXPECT_GE(o.processed, 1);
    EXPECT_EQ(o.processed, o.contracts);
    // Only selection names travel this way: a value for the dates is refused.
    TabulationCase forged = one;
    // The dates come from the request and are not the client's to bind here. Accepting this entry
    // would let the selection use another period than the run's, so the whole run is refused.
    forged.selectionParams = "[[\"pFEC_INIC\",\"String\",\"1900-01-01\"]]";
    forged.knownRows = 1;
    const TabulationOutcome f = runTabulation(*server, forged, 1);
    EXPECT_NE(f.workers[0].code, 0);
    EXPECT_TRUE(f.workers[0].error.contains("Los parámetros de la selección no son válidos"))
        << f.workers[0].error.toStdString();
}

// The statement multiplies the contracts of company 1 by all employees and twice by all contracts.
// With 40 of each that is 40 x 40 x 40 x 40 = 2,560,000 rows. The server has to stop reading at
// its limit and must not collect them first.
TEST_P(TabulationBounds, moreRowsThanContractsEndTheRunWithAnErrorRowAndBoundedMemory) {
    TabulationCase cross;
    cross.sql = kCrossProduct;
    // Exactly the limit that the statement goes beyond.
    cross.knownRows = contractsOf(1);
    // The server runs in this process, so rows it kept in memory would show in the difference
    // between the two readings.
    const double before = residentMiB();
    QElapsedTimer t;
    t.start();
    const TabulationOutcome o = runTabulation(*server, cross, 1);
    const qint64 ms = t.elapsed();
    const double after = residentMiB();
    ASSERT_EQ(o.workers.size(), 1);
    const WorkerAnswer& w = o.workers[0];
    // Going over the limit fails the whole run: it processes no contract, not even those among the
    // rows read before the limit.
    EXPECT_EQ(w.code, 1);
    EXPECT_EQ(w.error,
              "La consulta de empleados devolvió más filas que los contratos de la empresa 1: el proceso se "
              "detuvo sin procesar ninguno");
    EXPECT_TRUE(w.xmlErrors.contains("devolvió más filas que los contratos")) << w.xmlErrors.toStdString();
    EXPECT_EQ(w.regproc, 0);
    EXPECT_LT(ms, 60000) << "well within the default time limit";
    EXPECT_LT(after - before, 200.0) << "resident size grew from " << before << " MiB to " << after << " MiB";
    EXPECT_TRUE(o.names().filter(QRegularExpression("^Desprendible_")).isEmpty())
        << o.files.join(' ').toStdString();
}

// Three threads take part: the test waits, an asynchronous task runs the tabulation, and a
// detached thread asks for the cancellation a little later. The selection has no end of its own
// within the test's time, so the run can finish early only if the cancellation reaches a query
// that is still executing.
TEST_P(TabulationBounds, aCancellationEndsASelectionStillExecuting) {
    TabulationCase endless;
    endless.sql = kEndless;
    // Given by hand, because this statement cannot be run beforehand to count its rows as the
    // other tests do.
    endless.knownRows = 1;
    std::promise<void> started;
    std::future<void> startedFuture = started.get_future();
    auto run = std::async(std::launch::async, [&] {
        return runTabulation(*server, endless, 1, false, [&](rpc::DCOMConnection&, int run) {
            // the cancellation is asked from another session of the same run, while the worker runs
            std::thread([this, run, &started] {
                // Signalled before the pause, so the detached thread does not touch the promise
                // again. The promise is a local variable of the test and the thread holds it by
                // reference.
                started.set_value();
                // Gives the worker time to get into the selection. A cancellation that arrived
                // earlier would test the check before the query and not the interruption of it.
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                auto other = server->session("SUPERVIS", 1);
                const VariantArray cancel = protocol::SpecialParams::pack({{"gInSesionID", Variant(run)}});
                AppServerFixture::generic(*other, "&SolicitarCancelacion", cancel);
            }).detach();
        });
    });
    // The 30 seconds below start once the run has its number and the cancelling thread is going,
    // so opening the sessions does not count against them.
    startedFuture.wait();
    ASSERT_EQ(run.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the selection ran on after the cancellation";
    const TabulationOutcome o = run.get();
    ASSERT_EQ(o.workers.size(), 1);
    EXPECT_EQ(o.workers[0].code, 0) << o.workers[0].error.toStdString();
    EXPECT_TRUE(o.workers[0].cancelled);
    EXPECT_EQ(o.workers[0].regproc, 0);
    // Ended before its folder was made: nothing of the run is left in the files.
    EXPECT_TRUE(o.ruta.isEmpty()) << o.ruta.toStdString();
}

// The refusal has the same text as for a contract that does not exist at all, so the caller does
// not learn that another company has it.
TEST_P(TabulationBounds, theSelfServiceStatementOfAnotherCompanysContractIsRefused) {
    // a contract of company 2 that company 1 does not have under the same employee and number
    const data::Packet k = testDb(*server).select(
        "SELECT A.COD_EMPL, A.NRO_CONT FROM NM_CONTR A WHERE A.COD_EMPR = 2 AND NOT EXISTS (SELECT 1 FROM "
        "NM_CONTR B WHERE B.COD_EMPR = 1 AND B.COD_EMPL = A.COD_EMPL AND B.NRO_CONT = A.NRO_CONT) ORDER BY "
        "A.COD_EMPL");
    ASSERT_FALSE(k.rows.isEmpty());
    const QString empl = QString::number(k.rows[0][0].toDouble(), 'f', 0);
    const QString cont = k.rows[0][1].toString().trimmed();
    auto form = server->session("SUPERVIS", 1);
    const VariantArray input{k.rows[0][0], Variant(cont), "2024-03-01", "2024-03-31", -1, "'N'", ""};
    const AppServerFixture::Call r = AppServerFixture::generic(*form, "GenerarReporteWeb", input);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.error,
              QStringLiteral("No existe el contrato %1 del empleado %2 en la empresa 1").arg(cont, empl));
    // Looks in the self-service folder named after company 2 for a file carrying this employee's
    // code. A folder that was never made lists as empty, which is also a pass.
    EXPECT_TRUE(
        QDir(QDir(selfServiceDir()).filePath("2")).entryList({"*_" + empl + "_*"}, QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, TabulationBounds, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         [](const auto& i) { return i.param == ServerDb::SQLite ? "SQLite" : "PostgreSQL"; });

// ---- a server with short limits ----

struct LimitedServers {
    // Owns the servers, one for each database engine, for as long as the test program runs. An
    // entry may hold null when its server could not start, and its reason is then kept in the map
    // beside it.
    std::map<ServerDb, std::unique_ptr<AppServerFixture>> servers;
    std::map<ServerDb, QString> reasons;
};
LimitedServers& limitedServers() {
    // Built on first use, so the tests and the environment below share one object without
    // depending on the order of static initialisation.
    static LimitedServers s;
    return s;
}
// The servers stop while Qt's SQL layer still exists.
class StopLimitedServers : public ::testing::Environment {
  public:
    void TearDown() override { limitedServers().servers.clear(); }
};
::testing::Environment* const stopLimitedServers =
    ::testing::AddGlobalTestEnvironment(new StopLimitedServers);

// Starts the server for an engine on the first request and returns the same one afterwards. A
// failed start is stored as well, so later tests do not try again and still get the reason for
// their skip. The caller receives a plain pointer and the map stays the owner.
AppServerFixture* limitedServer(ServerDb kind, QString* reason) {
    auto& servers = limitedServers().servers;
    auto& reasons = limitedServers().reasons;
    auto it = servers.find(kind);
    if (it == servers.end()) {
        it = servers
                 .emplace(kind, AppServerFixture::start(
                                    kind, &reasons[kind],
                                    [](server::AppConfig& c) {
                                        // Small limits let the tests reach them quickly and with
                                        // little data. Both figures appear in the expected error
                                        // texts, so changing them here means changing those texts
                                        // too.
                                        c.statementSeconds = 2;
                                        c.maxRows = 50;
                                    },
                                    [](server::AppServer& a) {
                                        server::tabulation::TabulationSettings s;
                                        s.serverKey = QByteArray(32, 'T');
                                        s.selfServiceDir = selfServiceDir();
                                        // The tabulation functions are registered on this server
                                        // separately, because it is built apart from the one that
                                        // tabulationServer supplies.
                                        server::tabulation::registerTabulationFunctions(a, s);
                                    }))
                 .first;
    }
    *reason = reasons[kind];
    return it->second.get();
}

// Works like TabulationBounds but takes the server with the short limits, so the same endless
// selection now ends by itself on the time limit.
class LimitedServer : public ::testing::TestWithParam<ServerDb> {
  protected:
    void SetUp() override {
        QString reason;
        server = limitedServer(GetParam(), &reason);
        if (!server) GTEST_SKIP() << reason.toStdString();
    }
    AppServerFixture* server = nullptr;
};

// Nobody cancels this run, so the server's limit of 2 seconds has to stop the query. The outcome
// is an error with code 1, unlike a cancellation, which ends with code 0.
TEST_P(LimitedServer, aSelectionOutOfTimeEndsWithAnErrorRowWithinTheLimit) {
    TabulationCase endless;
    endless.sql = kEndless;
    endless.knownRows = 1;
    QElapsedTimer t;
    t.start();
    const TabulationOutcome o = runTabulation(*server, endless, 1);
    ASSERT_EQ(o.workers.size(), 1);
    EXPECT_EQ(o.workers[0].code, 1);
    EXPECT_EQ(o.workers[0].error,
              "La consulta de empleados superó el tiempo límite de 2 segundos: el proceso se detuvo sin "
              "procesar ninguno");
    EXPECT_TRUE(o.workers[0].xmlErrors.contains("superó el tiempo límite"))
        << o.workers[0].xmlErrors.toStdString();
    // The bound is far above 2 seconds because the measured time also includes opening the
    // sessions and closing the run.
    EXPECT_LT(t.elapsed(), 30000);
}

// Goes through the general data provider instead of the tabulation and reaches the two limits one
// after the other. Each must be named in its own error text, so the user knows whether the rows or
// the time were too much.
TEST_P(LimitedServer, everyProviderCallIsBoundedAndSaysWhichLimit) {
    auto c = server->session("SUPERVIS", 1);
    try {
        // Pairs each contract with every other and itself, so 8 contracts are enough for 64 rows,
        // above the limit of 50.
        c->Provider().getRecords("DtsPTemporal", "SELECT A.COD_EMPL FROM NM_CONTR A, NM_CONTR B", {});
        // Reached only if the call returns. Without this line an unlimited answer would skip the
        // catch block and pass.
        ADD_FAILURE() << "the cross product was answered";
    } catch (const Error& e) {
        EXPECT_EQ(
            e.message(),
            "La consulta del proveedor \"DtsPTemporal\" devolvió más de 50 filas, el límite de filas del "
            "servidor; acote la consulta");
    }
    QElapsedTimer t;
    t.start();
    try {
        // A count answers a single row, so the row limit cannot stop this statement and the time
        // limit has to.
        c->Provider().getRecords("DtsPTemporal",
                                 "SELECT COUNT(*) FROM NM_ACUMU X, NM_ACUMU Y, NM_ACUMU Z WHERE X.VAL_CONC + "
                                 "Y.VAL_CONC < Z.VAL_CONC",
                                 {});
        ADD_FAILURE() << "the endless count was answered";
    } catch (const Error& e) {
        EXPECT_EQ(
            e.message(),
            "La consulta del proveedor \"DtsPTemporal\" superó el tiempo límite del servidor (2 segundos); "
            "acote la consulta");
    }
    EXPECT_LT(t.elapsed(), 30000);
    // Within the limits the same provider answers, in the statement's own order.
    const data::Packet p = c->Provider().getRecords(
        "DtsPTemporal", "SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 ORDER BY COD_EMPL DESC", {});
    // Two rows are needed to compare their order. The descending order is asked for in the
    // statement, so a provider that sorted the rows itself by ascending code would fail below.
    ASSERT_GE(p.rows.size(), 2);
    EXPECT_LE(p.rows.size(), 50);
    EXPECT_GT(p.rows[0][0].toDouble(), p.rows[1][0].toDouble());
}

INSTANTIATE_TEST_SUITE_P(Engines, LimitedServer, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         [](const auto& i) { return i.param == ServerDb::SQLite ? "SQLite" : "PostgreSQL"; });

}  // namespace
}  // namespace veltra::test
