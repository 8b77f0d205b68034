// The payments tabulation on the server: the parameter document, the client's order of the
// contracts, whole runs over the wire on SQLite and PostgreSQL with one and several workers
// against an aggregate of the same movements, the choices that change the totals, the pay
// statement PDF, the spreadsheet and CSV of the run, progress, cancellation, the self-service
// statement and the service ping.
#include "platform/db/connection.h"
#include "platform/error.h"
#include "protocol/packed_params.h"
#include "server/generic/ping_destination.h"
#include "server/tabulation/contract_selection.h"
#include "server/tabulation/tabulation_functions.h"
#include "server/tabulation/tabulation_request.h"
#include "support/testenv.h"
#include "test_tabulation_fixture.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace veltra::test {
namespace {

using server::tabulation::ContractRow;
using server::tabulation::ContractSelector;
using server::tabulation::TabulationRequest;

// Runs a command-line tool to its end and returns what it wrote to standard output, read as UTF-8.
// The wait lasts at most 30 seconds. A tool that cannot start gives an empty string, so the
// callers' text checks fail instead of this function reporting anything. The tests need pdftotext
// and unzip on the path.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Builds the amount exactly as the statement PDF prints it, so 1234567.5 becomes "$ 1.234.567,50".
// The one plain space after the sign matches because the PDF's text goes through simplified()
// before the comparison.
QString money(double v) {
    // the installation's default locale, es_CO: "." thousands, "," decimals, "$" before
    return "$ " + QLocale(QLocale::Spanish, QLocale::Colombia).toString(v, 'f', 2);
}

// The company and period part shared by the names of a run's files. Company 1 is fixed here, as in
// the sessions these tests open. With origen other than 0 and the dates of March 2024 it gives
// "1_acumulados_20240301-20240331". The result holds only letters, digits, "_" and "-", so it can
// go into a regular expression unescaped.
QString period(const TabulationCase& c) {
    return QStringLiteral("1_%1_%2-%3")
        .arg(c.origen == 0 ? "prenomina" : "acumulados", c.fecInic.toString("yyyyMMdd"),
             c.fecFina.toString("yyyyMMdd"));
}

// ---- the parameter document ----

struct RequestCase {
    // Goes into the failure trace. The value "form" also switches on the field-by-field checks of
    // the parsed request.
    const char* name;
    std::string json;
    const char* error;  // nullptr: accepted
};

// Feeds each document to TabulationRequest::parse, which either returns a request or throws an
// Error. Both ends are checked: a refused document must carry its exact text, and an accepted one
// must not have an expected text.
TEST(TabulationRequest, acceptsTheFormsDocumentAndRefusesOthersWithItsTexts) {
    // tip_nomi travels as one string of quoted letters joined by commas, and parse turns it into
    // the bare list V, P.
    const std::string ok =
        R"({"fec_inic":"2024-03-01","fec_fina":"2024-03-31","cod_prot":2,"tip_nomi":"'V','P'",)"
        R"("env_mail":false,"mai_asun":"","mai_mens":"","mai_terc":"","origen":0})";
    // The refused documents leave out the mail keys, and several leave out origen or cod_prot too.
    // The text expected is still that of the fault under test, so a missing key must not be
    // reported ahead of it. For the payroll types, a list that does not split into quoted letters
    // is echoed whole, while one unknown letter among good ones is echoed alone. A prototype of
    // 1e300 is a valid JSON number that no integer can hold, so it has to be refused before any
    // conversion.
    const RequestCase cases[] = {
        {"form", ok, nullptr},
        {"emptyDate", R"({"fec_inic":"","fec_fina":"2024-03-31","tip_nomi":"'N'","origen":1})",
         "No ingresado el rango de fechas..."},
        {"badDate", R"({"fec_inic":"2024-13-01","fec_fina":"2024-03-31","tip_nomi":"'N'"})",
         "Inconsistencia en el formato de las fechas..."},
        {"reversed", R"({"fec_inic":"2024-04-01","fec_fina":"2024-03-31","tip_nomi":"'N'"})",
         "Se encontró una inconsistencia en el rango de fecha:\rLa Fecha Inicial no puede ser mayor a la "
         "Fecha Final"},
        {"noTypes", R"({"fec_inic":"2024-03-01","fec_fina":"2024-03-31","tip_nomi":""})",
         "Debe seleccionar por lo menos un tipo de nómina..."},
        {"injectedType", R"({"fec_inic":"2024-03-01","fec_fina":"2024-03-31","tip_nomi":"'N') OR (1=1"})",
         "Tipo de nómina no válido: 'N') OR (1=1"},
        {"unknownLetter", R"({"fec_inic":"2024-03-01","fec_fina":"2024-03-31","tip_nomi":"'N','Z'"})",
         "Tipo de nómina no válido: 'Z'"},
        {"badSource", R"({"fec_inic":"2024-03-01","fec_fina":"2024-03-31","tip_nomi":"'N'","origen":2})",
         "Fuente de datos no válida: 2"},
        {"hugePrototype",
         R"({"fec_inic":"2024-03-01","fec_fina":"2024-03-31","tip_nomi":"'N'","cod_prot":1e300})",
         "El parámetro \"cod_prot\" del proceso está fuera de rango"},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const TabulationRequest r = TabulationRequest::parse(QString::fromStdString(c.json));
            // Reached only when parse did not throw, so a document that should have been refused
            // fails here.
            EXPECT_EQ(c.error, nullptr);
            if (QLatin1String(c.name) == QLatin1String("form")) {
                EXPECT_EQ(r.fecInic, QDate(2024, 3, 1));
                EXPECT_EQ(r.codProt, 2);
                EXPECT_EQ(r.tipNomi, (QStringList{"V", "P"}));
                // origen 0 selects the pre-payroll table, and the names below follow the order of
                // the letters in the document.
                EXPECT_EQ(r.sourceTable(), "NM_PRENO");
                EXPECT_EQ(r.tipNomiNames(), "Vacaciones, Primas");
            }
        } catch (const Error& e) {
            // An unexpected refusal stops the test here and shows the server's text, before the
            // null expected text would be used.
            ASSERT_NE(c.error, nullptr) << e.message().toStdString();
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
        }
    }
}

// The order of two contracts is decided by the employee's code as a number and, when that is
// equal, by the contract as text. In the first case 9 comes before 10 although its contract "2"
// sorts after "1", and although "10" sorts before "9" as text. The last two cases compare code
// points: "Z" (U+005A) before "a" (U+0061), and "z" (U+007A) before "á" (U+00E1). A language-aware
// collation would turn both round.
TEST(TabulationOrder, numbersNumericallyThenContractsByCodePoint) {
    const auto row = [](double e, const char* k) {
        ContractRow r;
        r.codEmpl = e;
        r.nroCont = QString::fromUtf8(k);
        return r;
    };
    struct Case {
        const char* name;
        ContractRow a, b;
    } cases[] = {
        {"9 before 10", row(9, "2"), row(10, "1")},
        {"prefix first", row(5, "100001"), row(5, "1000010")},
        {"capital before small", row(5, "Z1"), row(5, "a1")},
        {"accent after z", row(5, "z"), row(5, "á")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asking in both directions shows that the order is strict: a comparison that answered
        // true both ways would break a sort.
        EXPECT_TRUE(ContractSelector::before(c.a, c.b));
        EXPECT_FALSE(ContractSelector::before(c.b, c.a));
    }
}

// ---- whole runs ----

class Tabulation : public TabulationServerTest {};

// Runs the same month with one worker and with three and compares both with totals that sqlTotals
// takes straight from the database. Dividing the contracts among workers must therefore change
// neither the counts nor the amounts.
TEST_P(Tabulation, totalsEqualAnAggregateOfTheSameMovementsWithOneAndSeveralWorkers) {
    const TabulationCase month;
    const SqlTotals expected = sqlTotals(testDb(*server), month);
    // An empty month would make zero equal zero in the comparisons below, so the test needs at
    // least one movement.
    ASSERT_GT(expected.movimientos, 0);
    for (int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        const TabulationOutcome o = runTabulation(*server, month, workers);
        for (const WorkerAnswer& w : o.workers) ASSERT_EQ(w.code, 0) << w.error.toStdString();
        EXPECT_EQ(o.processed, o.contracts);
        EXPECT_EQ(o.contracts, expected.contratos);
        EXPECT_EQ(o.movimientos, expected.movimientos);
        // Half a cent of tolerance absorbs floating-point noise, while a difference of a whole
        // cent still fails.
        EXPECT_NEAR(o.devengos, expected.devengos, 0.005);
        EXPECT_NEAR(o.deducciones, expected.deducciones, 0.005);
        // Each worker reports how many contracts it processed itself. The sum has to equal the
        // run's contracts, so one left out or counted by two workers shows up here.
        int regproc = 0;
        for (const WorkerAnswer& w : o.workers) {
            regproc += w.regproc;
            EXPECT_EQ(w.ruta, o.ruta) << "every worker writes into the run's one folder";
            EXPECT_FALSE(w.cancelled);
        }
        EXPECT_EQ(regproc, o.contracts);
        EXPECT_EQ(o.close.code, 0) << o.close.error.toStdString();

        // the run's folder as the server hands it over: one statement per contract, the
        // spreadsheet, the CSV and the summary, all named with the company and period; no parts
        const QStringList files = o.names();
        EXPECT_EQ(files.filter(QRegularExpression("^Desprendible_" + period(month) + "_.*\\.pdf$")).size(),
                  o.contracts);
        EXPECT_TRUE(files.contains("Tabulado_" + period(month) + ".xlsx")) << files.join(' ').toStdString();
        EXPECT_TRUE(files.contains("Tabulado_" + period(month) + ".csv"));
        EXPECT_TRUE(files.contains("Resumen_" + period(month) + ".pdf"));
        // The names begin with a dot, which hides them on Unix. Without QDir::Hidden the listing
        // would be empty whether or not such files remained.
        EXPECT_TRUE(QDir(o.ruta).entryList({".tabulado_*"}, QDir::Files | QDir::Hidden).isEmpty());

        // the CSV's rows add up to the aggregate, and its last row holds the totals
        QFile csv(QDir(o.ruta).filePath("Tabulado_" + period(month) + ".csv"));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "a byte order mark for spreadsheet programs";
        // The file ends its lines with CR LF, and skipping empty parts drops the piece after the
        // last one. With 40 contracts there are 42 lines: the heading, 40 rows and the totals.
        QStringList lines = QString::fromUtf8(bytes).split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), o.contracts + 2);
        const QStringList head = lines.takeFirst().split(';');
        EXPECT_EQ(head.mid(0, 2), (QStringList{"Código Empleado", "Identificación"}));
        // The last three columns are counted from the end, here and in the rows, so the test does
        // not depend on how many columns lie before them.
        EXPECT_EQ(head.mid(head.size() - 3),
                  (QStringList{"Total Devengos", "Total Deducciones", "Neto a Pagar"}));
        const QStringList totals = lines.takeLast().split(';');
        EXPECT_EQ(totals.first(), "Totales");
        // decimal commas, no thousands separators, exact cents
        const auto number = [](QString t) { return t.replace(',', '.').toDouble(); };
        double dev = 0, ded = 0, prevEmpl = -1;
        for (const QString& l : lines) {
            const QStringList f = l.split(';');
            // Stops before the fields are indexed. A separator inside a value, or a missing
            // column, would shift the amounts read from the end of the row.
            ASSERT_EQ(f.size(), head.size());
            dev += number(f[f.size() - 3]);
            ded += number(f[f.size() - 2]);
            // Equal codes are allowed, because an employee may have several contracts and each has
            // its own row. The starting value of -1 lets the first row pass.
            EXPECT_GE(f[0].toDouble(), prevEmpl) << "rows in the client's order";
            prevEmpl = f[0].toDouble();
        }
        // Adding up the rows gets a wider tolerance than the totals row below, since small
        // differences in many rows can accumulate.
        EXPECT_NEAR(dev, expected.devengos, 0.01);
        EXPECT_NEAR(ded, expected.deducciones, 0.01);
        EXPECT_NEAR(number(totals[totals.size() - 3]), expected.devengos, 0.005);
        EXPECT_NEAR(number(totals[totals.size() - 2]), expected.deducciones, 0.005);
    }
}

// Changes one choice at a time from the same base case and compares the run with the database's
// totals for that choice. A choice that the server ignored would give the base totals and fail.
TEST_P(Tabulation, prototypePayrollTypesAndSourceEachChangeTheTotalsAsTheMovementsDo) {
    const TabulationCase base;
    TabulationCase prototype = base;
    // Prototype 2 is left out of the run, as the case's name says, so its movements must be
    // missing from the totals.
    prototype.codProt = 2;
    TabulationCase types = base;
    types.tipNomi = "'V','P'";
    TabulationCase preNomina = base;
    preNomina.origen = 0;
    const SqlTotals all = sqlTotals(testDb(*server), base);
    struct Case {
        const char* name;
        TabulationCase t;
    } cases[] = {
        {"prototype 2 excluded", prototype}, {"vacations and bonuses", types}, {"pre-payroll", preNomina}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SqlTotals expected = sqlTotals(testDb(*server), c.t);
        // If a choice gave the same count as the base case, a run that ignored it would pass
        // unnoticed.
        ASSERT_NE(expected.movimientos, all.movimientos) << "the demo data must tell the choice apart";
        const TabulationOutcome o = runTabulation(*server, c.t, 2);
        for (const WorkerAnswer& w : o.workers) ASSERT_EQ(w.code, 0) << w.error.toStdString();
        EXPECT_EQ(o.movimientos, expected.movimientos);
        EXPECT_NEAR(o.devengos, expected.devengos, 0.005);
        EXPECT_NEAR(o.deducciones, expected.deducciones, 0.005);
    }
}

// Checks the contents of the files and not just their names: one contract's statement is read back
// as text, and the spreadsheet is opened as the zip archive it is.
TEST_P(Tabulation, statementPdfNamesTheEmployeeAndNetPayAndTheSpreadsheetHoldsEveryContract) {
    const TabulationCase month;
    const TabulationOutcome o = runTabulation(*server, month, 2);
    ASSERT_EQ(o.close.code, 0);
    // one contract's figures, straight from the database
    const data::Packet k = testDb(*server).select(
        "SELECT E.NOM_EMPL, E.APE_EMPL, M.COD_EMPL, M.NRO_CONT, SUM(CASE WHEN M.TIP_CONC = 'D' THEN "
        "M.VAL_CONC ELSE -M.VAL_CONC END) "
        "FROM NM_ACUMU M JOIN BI_EMPLE E ON (E.COD_EMPR = M.COD_EMPR AND E.COD_EMPL = M.COD_EMPL) "
        "WHERE M.COD_EMPR = 1 AND M.FEC_ACUM >= '2024-03-01 00:00:00' AND M.FEC_ACUM < '2024-04-01 "
        "00:00:00' "
        "GROUP BY E.NOM_EMPL, E.APE_EMPL, M.COD_EMPL, M.NRO_CONT ORDER BY M.COD_EMPL, M.NRO_CONT");
    ASSERT_FALSE(k.rows.isEmpty());
    // The columns are the first name, surname, employee code, contract and net pay. In the net
    // pay, concepts of type D add and all others subtract.
    const VariantArray& r = k.rows[0];
    // The code is written without decimals, so 1024.0 becomes "1024", and the contract is trimmed
    // in case the column pads it. Otherwise the name would not match the file on disk.
    const QString pdf =
        o.path(QStringLiteral("Desprendible_%1_%2_%3.pdf")
                   .arg(period(month), QString::number(r[2].toDouble(), 'f', 0), r[3].toString().trimmed()));
    ASSERT_TRUE(QFile::exists(pdf)) << o.files.join(' ').toStdString();
    // The "-" sends the text to standard output, and simplified() reduces the layout's runs of
    // spaces and line breaks to single spaces, so a phrase can be searched for as a whole.
    const QString text = run("pdftotext", {"-layout", pdf, "-"}).simplified();
    EXPECT_TRUE(text.contains(r[0].toString().trimmed())) << text.toStdString();
    EXPECT_TRUE(text.contains(r[1].toString().trimmed()));
    EXPECT_TRUE(text.contains("Neto a Pagar: " + money(r[4].toDouble()))) << text.toStdString();
    EXPECT_TRUE(text.contains("Desprendible de Pago"));

    const QString xlsx = QDir(o.ruta).filePath("Tabulado_" + period(month) + ".xlsx");
    const QString sheet = run("unzip", {"-p", xlsx, "xl/worksheets/sheet1.xml"});
    // the register's title block (company, NIT, period, source, prototype, payroll types, day)
    // above the heading, one row per contract and the totals
    EXPECT_GE(sheet.count("<row "), o.contracts + 2 + 5) << "title, heading, one row per contract, totals";
    EXPECT_LE(sheet.count("<row "), o.contracts + 2 + 8) << "title, heading, one row per contract, totals";
    // The workbook keeps its texts in this shared table and the cells refer to them by index, so
    // the labels are looked for here and not in the sheet.
    const QString strings = run("unzip", {"-p", xlsx, "xl/sharedStrings.xml"});
    for (const char* s : {"Identificación", "Neto a Pagar", "Totales", "Total Devengos"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(s))) << s;
}

TEST_P(Tabulation, progressReachesTheTotalAndDebugModeSendsTheServersLog) {
    const TabulationCase month;
    // Hides the run() helper inside this test. The callback fills it with the run's number, which
    // the query below needs to find the progress row.
    int run = 0;
    const TabulationOutcome o =
        runTabulation(*server, month, 2, true, [&](rpc::DCOMConnection&, int r) { run = r; });
    const data::Packet p =
        testDb(*server).select("SELECT NRO_REGI, NUM_RGPR FROM GN_RGPRO WHERE RMT_IPRO = :RUN",
                               {{"RUN", data::FieldType::Integer, run}});
    ASSERT_EQ(p.rows.size(), 1);
    // Both columns have to reach the number of contracts: one falling short would leave the
    // progress unfinished after the run has ended.
    EXPECT_EQ(p.rows[0][0].toInt(), o.contracts);
    EXPECT_EQ(p.rows[0][1].toInt(), o.contracts);
    for (const WorkerAnswer& w : o.workers)
        EXPECT_TRUE(w.log.contains("GenerarReporte hilo #")) << w.log.toStdString();
}

// The cancellation is requested from within the callback, on the form's own connection, and the
// single worker must then find it before it processes a contract.
TEST_P(Tabulation, aCancelledRunAnswersCancelledAndProcessesNothing) {
    const TabulationCase month;
    const TabulationOutcome o =
        runTabulation(*server, month, 1, false, [](rpc::DCOMConnection& form, int run) {
            // The run is identified by its number, packed under the name gInSesionID. The bounds
            // test cancels in the same way from another session.
            const VariantArray cancel = protocol::SpecialParams::pack({{"gInSesionID", Variant(run)}});
            ASSERT_EQ(AppServerFixture::generic(form, "&SolicitarCancelacion", cancel).code, 0);
        });
    ASSERT_EQ(o.workers.size(), 1);
    // A cancellation is a normal end: the code stays 0 and the cancelled flag tells it apart from
    // a finished run.
    EXPECT_EQ(o.workers[0].code, 0);
    EXPECT_TRUE(o.workers[0].cancelled);
    EXPECT_EQ(o.workers[0].regproc, 0);
}

TEST_P(Tabulation, selfServiceStatementIsWrittenInTheServersFolderWhateverTheClientsPath) {
    // Takes the lowest employee code and contract with a movement from 1 March on, so the call
    // below asks for a contract known to exist.
    const data::Packet k = testDb(*server).select(
        "SELECT COD_EMPL, NRO_CONT FROM NM_ACUMU WHERE COD_EMPR = 1 AND FEC_ACUM >= '2024-03-01 00:00:00' "
        "ORDER BY COD_EMPL, NRO_CONT");
    ASSERT_FALSE(k.rows.isEmpty());
    auto form = server->session("SUPERVIS", 1);
    // The values go by position: employee, contract, first and last date, prototype, payroll types
    // and the folder the client would like. That last one is a Windows path, which the server must
    // not use.
    const VariantArray input{k.rows[0][0],
                             Variant(k.rows[0][1].toString().trimmed()),
                             "2024-03-01",
                             "2024-03-31",
                             -1,
                             "'N','V','D','A','C','X','E','P'",
                             "C:\\Veltra\\Reri\\Nm\\Wrk\\VNmVadar\\SelfService\\"};
    const AppServerFixture::Call r = AppServerFixture::generic(*form, "GenerarReporteWeb", input);
    ASSERT_EQ(r.code, 0) << r.error.toStdString();
    ASSERT_EQ(r.output.size(), 1);
    const QString file = r.output[0].toString();
    EXPECT_TRUE(file.startsWith(selfServiceDir())) << file.toStdString();
    EXPECT_TRUE(QFile::exists(file));

    // A contract that does not exist is an error with code 1. The text names the contract first
    // and the employee second, the reverse of the input's order.
    const VariantArray missing{12345, "999", "2024-03-01", "2024-03-31", -1, "'N'", ""};
    const AppServerFixture::Call m = AppServerFixture::generic(*form, "GenerarReporteWeb", missing);
    EXPECT_EQ(m.code, 1);
    EXPECT_EQ(m.error, "No existe el contrato 999 del empleado 12345 en la empresa 1");
}

INSTANTIATE_TEST_SUITE_P(Db, Tabulation, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

// ---- the service ping ----

TEST(PingServicio, answersZeroForAnAllowedServerThatAnswersAndOneTextOtherwise) {
    QString reason;
    AppServerFixture* f = tabulationServer(ServerDb::SQLite, &reason);
    // Without a server there is nothing to ping, so the test is skipped with the reason instead of
    // failing.
    if (!f) GTEST_SKIP() << reason.toStdString();
    auto form = f->session("SUPERVIS", 1);
    // The cases come in two kinds. Addresses that are not http or https get a text saying so,
    // while internal ones get one and the same refusal, whether or not something listens there.
    // The first case points at the running test server itself, which does answer.
    struct Case {
        const char* name;
        QString url;
        int code;
        const char* error;  // the whole text
    } cases[] = {
        {"the server's own network, answering", f->server().address() + "/no/existe?x=1", 1, ""},
        {"ftp", "ftp://127.0.0.1/", 1,
         "La dirección \"ftp://127.0.0.1/\" no es una dirección http o https válida"},
        {"file", "file:///etc/passwd", 1,
         "La dirección \"file:///etc/passwd\" no es una dirección http o https válida"},
        {"the server's own network, closed", "http://127.0.0.1:1/", 1,
         "El servicio http://127.0.0.1:1/ no responde"},
        {"private", "http://10.1.2.3/", 1, "El servicio http://10.1.2.3/ no responde"},
        {"link-local", "http://169.254.169.254/latest/", 1,
         "El servicio http://169.254.169.254/latest/ no responde"},
        {"IPv6 loopback", "http://[::1]:1/", 1, "El servicio http://[::1]:1/ no responde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AppServerFixture::Call r = AppServerFixture::generic(*form, "PingServicio", {Variant(c.url)});
        EXPECT_EQ(r.code, c.code);
        // A case without a text of its own gets the usual sentence built from its URL, because the
        // running server's address is known only at run time.
        const QString expected =
            *c.error ? QString::fromUtf8(c.error) : QStringLiteral("El servicio %1 no responde").arg(c.url);
        EXPECT_EQ(r.error, expected) << "open and closed ports answer alike";
    }
    // an installation that lists the host reaches it
    server::PingDestination::allow({QStringLiteral("127.0.0.1")});
    const AppServerFixture::Call listed =
        AppServerFixture::generic(*form, "PingServicio", {Variant(f->server().address() + "/no/existe?x=1")});
    server::PingDestination::allow({});
    EXPECT_EQ(listed.code, 0);
    EXPECT_EQ(listed.error, QString());
}

TEST(PingDestination, InternalAddressesAreTold) {
    const struct {
        const char* address;
        bool internal;
    } cases[] = {{"127.0.0.1", true},        {"10.0.0.8", true},
                 {"172.16.4.1", true},       {"172.32.0.1", false},
                 {"192.168.1.1", true},      {"169.254.169.254", true},
                 {"100.64.0.1", true},       {"0.0.0.0", true},
                 {"8.8.8.8", false},         {"::1", true},
                 {"fe80::1", true},          {"fd00::1", true},
                 {"::ffff:127.0.0.1", true}, {"2001:4860:4860::8888", false}};
    for (const auto& c : cases)
        EXPECT_EQ(server::PingDestination::isInternal(QHostAddress(QString::fromLatin1(c.address))),
                  c.internal)
            << c.address;
}

}  // namespace
}  // namespace veltra::test
