/*
 * Runs a whole tabulation against a real application server and gathers what came back, so that
 * tests can compare it with totals computed straight from the database. One server and one direct
 * connection per database kind are started on first use, shared by all tests and stopped when the
 * test program ends. A TabulationCase becomes both the JSON request and the query for the
 * employees; runTabulation opens the form's session, splits the contracts among parallel workers,
 * waits for all of them, closes the run and lists its files.
 */
#include "test_tabulation_fixture.h"

#include <QFileInfo>

#include "modules/vnmvadar/dtm_nm_vadar.h"
#include "platform/datetime.h"
#include "platform/db/database_url.h"
#include "protocol/packed_params.h"
#include "protocol/remote_names.h"
#include "server/tabulation/tabulation_functions.h"
#include "server/tabulation/tabulation_request.h"
#include "support/testenv.h"

#include <future>
#include <map>

namespace veltra::test {

using data::FieldType;
using protocol::SpecialParams;

namespace {

struct Servers {
    // An entry may hold a null pointer: it records that the start failed, so later tests get the
    // kept reason at once instead of trying again.
    std::map<ServerDb, std::unique_ptr<AppServerFixture>> servers;
    std::map<ServerDb, QString> reasons;
    std::map<ServerDb, std::unique_ptr<db::Connection>> connections;
};
// A static inside a function is built on first use, so it does not depend on the order in which
// global objects are initialised.
Servers& servers() {
    static Servers s;
    return s;
}
// Stops everything while the test framework is still running, rather than during the destruction
// of static objects, when other globals may already be gone.
class StopServers : public ::testing::Environment {
  public:
    void TearDown() override {
        // Connections go first, since they point at the databases of the servers stopped next.
        servers().connections.clear();
        servers().servers.clear();
    }
};
::testing::Environment* const stopServers = ::testing::AddGlobalTestEnvironment(new StopServers);

}  // namespace

// The request as a worker receives it, with the dates in ISO form and no time of day.
std::string TabulationCase::json() const {
    nlohmann::ordered_json j;
    j["fec_inic"] = fecInic.toString("yyyy-MM-dd").toStdString();
    j["fec_fina"] = fecFina.toString("yyyy-MM-dd").toStdString();
    j["cod_prot"] = codProt;
    j["tip_nomi"] = tipNomi.toStdString();
    j["env_mail"] = envMail;
    j["mai_asun"] = asunto.toStdString();
    j["mai_mens"] = mensaje.toStdString();
    j["mai_terc"] = "";
    j["origen"] = origen;
    return j.dump();
}

// Builds the employees' query with the form module's own function, so the tests send the SQL that
// module produces. The letters of tipNomi become flags; "N,V" would set normal and vacaciones if
// the parser yields those two letters.
QString TabulationCase::statement() const {
    forms::TiposNomina t{false, false, false, false, false, false, false, false};
    for (const QString& l : server::tabulation::TabulationRequest::parseTipNomi(tipNomi)) {
        if (l == "N") t.normal = true;
        if (l == "V") t.vacaciones = true;
        if (l == "D") t.definitiva = true;
        if (l == "A") t.adicional = true;
        if (l == "C") t.cesantias = true;
        if (l == "X") t.primasExtralegales = true;
        if (l == "E") t.extranomina = true;
        if (l == "P") t.primas = true;
    }
    // Source 0 reads the pre-payroll and any other value the accumulated figures. The company is
    // added as one more AND, so the generated text must end inside its WHERE clause.
    return forms::TDtmNmVadar::sentenciaEmpleados(
               origen == 0 ? forms::FuenteDatos::Prenomina : forms::FuenteDatos::Acumulados, t) +
           QStringLiteral("\r\nAND A.COD_EMPR = %1").arg(company);
}

// One folder for the whole test program, made at the first call; the servers and the tests see the
// same path.
QString selfServiceDir() {
    static const QString dir = tempDir(QStringLiteral("autoservicio"));
    return dir;
}

// Returns the shared server of that kind, or null with the reason when it could not start, so that
// a caller can skip its tests.
AppServerFixture* tabulationServer(ServerDb kind, QString* reason) {
    Servers& s = servers();
    auto it = s.servers.find(kind);
    if (it == s.servers.end()) {
        auto f = AppServerFixture::start(kind, &s.reasons[kind], {}, [](server::AppServer& a) {
            server::tabulation::TabulationSettings settings;
            settings.serverKey = QByteArray(32, 'T');
            settings.selfServiceDir = selfServiceDir();
            settings.pingTimeoutSeconds = 3;
            settings.testHooks = true;
            server::tabulation::registerTabulationFunctions(a, settings);
        });
        // Stored even when the start failed; the check below tells the two cases apart.
        it = s.servers.emplace(kind, std::move(f)).first;
    }
    if (!it->second && reason)
        *reason = s.reasons[kind].isEmpty() ? QStringLiteral("sin base de datos") : s.reasons[kind];
    return it->second.get();
}

// A connection of the tests' own, separate from the server's sessions, opened on first use and
// kept for later calls.
db::Connection& testDb(AppServerFixture& f) {
    auto& c = servers().connections[f.kind()];
    if (!c) c = std::make_unique<db::Connection>(db::DatabaseUrl::parse(f.databaseUrl()));
    return *c;
}

// The end date is taken to the end of its day, so movements with a time on the last day are
// counted.
static db::Params statementParams(const TabulationCase& t) {
    return {{QStringLiteral("pFEC_INIC"), FieldType::DateTime, Variant::date(dt::fromQDate(t.fecInic))},
            {QStringLiteral("pFEC_FINA"), FieldType::DateTime, Variant::date(dt::endOfDay(t.fecFina))},
            {QStringLiteral("pCOD_PROT"), FieldType::Integer, t.codProt}};
}

// Plays the part of the form and its workers. The form's session comes first because it yields the
// run number that each worker must send, and the same session closes the run.
TabulationOutcome runTabulation(AppServerFixture& f, const TabulationCase& c, int workers, bool debug,
                                const std::function<void(rpc::DCOMConnection&, int run)>& beforeWorkers) {
    TabulationOutcome out;
    auto form = f.session(QStringLiteral("SUPERVIS"), c.company, &out.runNumber);
    const QString sql = c.sql.isEmpty() ? c.statement() : c.sql;
    // A case with knownRows set skips the count, and its number is then used as it is to split the
    // work.
    out.contracts =
        c.knownRows >= 0 ? c.knownRows : int(testDb(f).select(sql, statementParams(c)).rows.size());
    if (beforeWorkers) beforeWorkers(*form, out.runNumber);

    // Never more workers than contracts, and never fewer than one: a run without contracts still
    // sends one worker.
    const int n = std::max(1, std::min(workers, std::max(1, out.contracts)));
    const int per = n > 1 ? out.contracts / n : out.contracts;
    std::vector<std::future<WorkerAnswer>> calls;
    for (int i = 1; i <= n; ++i) {
        // Ranges count from 1 and include both ends; the last worker takes the remainder. Seven
        // contracts for three workers give 1-2, 3-4 and 5-7, and no contracts give 0-0.
        const int first = n > 1 ? per * (i - 1) + 1 : (out.contracts > 0 ? 1 : 0);
        const int last = n > 1 ? (i == n ? out.contracts : per * i) : out.contracts;
        QList<QPair<QString, Variant>> params{
            {QStringLiteral("json"), Variant(QString::fromStdString(c.json()))}};
        if (!c.selectionParams.isEmpty())
            params << qMakePair(QStringLiteral("params_seleccion"), Variant(c.selectionParams));
        VariantArray input = protocol::SpecialParams::pack(params);
        protocol::SpecialParams::append(input, "<%__THREADID%>", QString::number(i));
        protocol::SpecialParams::append(input, "<%__SESSIONID%>", QString::number(out.runNumber));
        protocol::SpecialParams::append(input, "<%__IDXMINIMO%>", QString::number(first));
        protocol::SpecialParams::append(input, "<%__IDXMAXIMO%>", QString::number(last));
        protocol::SpecialParams::append(input, "<%__DEBUGMODE%>", debug ? "1" : "0");
        protocol::SpecialParams::append(input, "<%__SQL%>", sql);
        protocol::SpecialParams::append(input, "<%__TRX%>", "0");
        protocol::SpecialParams::append(input, "<%__PROGRESSBUFFER%>", "3");
        protocol::SpecialParams::append(input, "<%__LOGCACHE%>", "1");
        protocol::SpecialParams::append(input, "<%__XMLDADA%>", QString());
        // Each call runs on its own thread with its own session, so the workers really overlap.
        // The case and the input are captured by copy because the loop's variables are gone before
        // the thread ends; the server is a reference and outlives the calls.
        calls.push_back(std::async(std::launch::async, [&f, c, input] {
            auto worker = f.session(QStringLiteral("SUPERVIS"), c.company, nullptr, true);
            const AppServerFixture::Call r =
                AppServerFixture::generic(*worker, protocol::function::GenerarReporte, input);
            WorkerAnswer a;
            a.code = r.code;
            a.error = r.error;
            a.output = r.output;
            if (auto j = protocol::SpecialParams::named(r.output, "json"); j && !j->isEmptyOrNull())
                a.summary = nlohmann::ordered_json::parse(j->toString().toStdString());
            if (auto p = protocol::SpecialParams::named(r.output, "ruta"); p && !p->isEmptyOrNull())
                a.ruta = p->toString();
            a.regproc = protocol::SpecialParams::value(r.output, "<%REGPROC%>").value_or("0").toInt();
            // The presence of the key is the signal; its value is not looked at.
            a.cancelled = protocol::SpecialParams::value(r.output, "<%CANCELADO%>").has_value();
            a.xmlErrors = protocol::SpecialParams::value(r.output, "<%XMLERRORS%>").value_or(QString());
            a.log = protocol::SpecialParams::value(r.output, "<%TEXTOLOG%>").value_or(QString());
            return a;
        }));
    }
    // get() waits for each worker in turn, so all have finished before the close below. Answers
    // stay in the order of the ranges, whichever worker ends first.
    for (auto& call : calls) {
        WorkerAnswer a = call.get();
        // Only workers that succeeded add to the totals; a failed one remains in workers with its
        // code and error for the test to examine.
        if (a.code == 0 && a.summary.is_object()) {
            out.devengos += a.summary["devengos"].get<double>();
            out.deducciones += a.summary["deducciones"].get<double>();
            out.movimientos += a.summary["movimientos"].get<qint64>();
            out.processed += a.summary["contratos"].get<int>();
        }
        if (out.ruta.isEmpty()) out.ruta = a.ruta;
        out.workers << a;
    }
    out.close = AppServerFixture::generic(*form, protocol::function::CerrarProceso, {Variant(out.runNumber)});
    if (!out.ruta.isEmpty()) {
        const AppServerFixture::Call list =
            AppServerFixture::generic(*form, QStringLiteral("GetFileList"), {Variant(out.ruta)});
        // The list arrives as one text with a path per line. When the call fails, files stays
        // empty and a test sees missing names.
        if (list.code == 0)
            out.files = list.output.value(0).toString().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    return out;
}

QStringList TabulationOutcome::names() const {
    QStringList out;
    for (const QString& f : files) out << QFileInfo(f).fileName();
    return out;
}

// An empty text when no file has that name, so the tool that reads the path fails visibly.
QString TabulationOutcome::path(const QString& name) const {
    for (const QString& f : files)
        if (QFileInfo(f).fileName() == name) return f;
    return QString();
}

// The expected totals, computed by one SQL aggregate that shares no adding code with the workers.
SqlTotals sqlTotals(db::Connection& c, const TabulationCase& t) {
    const QStringList letters = server::tabulation::TabulationRequest::parseTipNomi(t.tipNomi);
    QStringList quoted;
    for (const QString& l : letters) quoted << QStringLiteral("'%1'").arg(l);
    const QString table = t.origen == 0 ? QStringLiteral("NM_PRENO") : QStringLiteral("NM_ACUMU");
    // The upper limit is the day after the end date, not included, so the last day counts whole.
    // Employee and contract are joined with a slash before counting, so 1 with 12 and 11 with 2
    // remain two contracts.
    const data::Packet p = c.select(
        QStringLiteral(
            "SELECT SUM(CASE WHEN TIP_CONC = 'D' THEN VAL_CONC ELSE 0 END), "
            "SUM(CASE WHEN TIP_CONC = 'R' THEN VAL_CONC ELSE 0 END), COUNT(*), "
            "COUNT(DISTINCT CAST(COD_EMPL AS VARCHAR(20)) || '/' || NRO_CONT) FROM %1 M "
            "WHERE COD_EMPR = :EMPR AND FEC_ACUM >= :INIC AND FEC_ACUM < :SIGU AND TIP_NOMI IN (%2) "
            "AND COD_CONC NOT IN (SELECT COD_CONC FROM NM_PROTO WHERE COD_EMPR = :EMPR AND COD_PROT = :PROT)")
            .arg(table, quoted.join(',')),
        {{QStringLiteral("EMPR"), FieldType::SmallInt, t.company},
         {QStringLiteral("INIC"), FieldType::DateTime, Variant::date(dt::fromQDate(t.fecInic))},
         {QStringLiteral("SIGU"), FieldType::DateTime, Variant::date(dt::fromQDate(t.fecFina.addDays(1)))},
         {QStringLiteral("PROT"), FieldType::SmallInt, t.codProt}});
    SqlTotals s;
    const VariantArray& r = p.rows[0];
    // SUM over no rows is NULL, which becomes 0 here; the two counts give 0 by themselves.
    s.devengos = r[0].isEmptyOrNull() ? 0 : r[0].toDouble();
    s.deducciones = r[1].isEmptyOrNull() ? 0 : r[1].toDouble();
    s.movimientos = r[2].toInt64();
    s.contratos = r[3].toInt();
    return s;
}

}  // namespace veltra::test
