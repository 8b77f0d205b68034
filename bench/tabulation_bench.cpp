// Tabulation benchmark: a demo database on SQLite whose first company has about
// VELTRA_BENCH_CONTRACTS contracts (10,000 by default) with a year of accumulated payroll, an
// in-process application server, and a year's tabulation of every contract over the wire with
// 1, 4 and 8 workers (statements as PDF, the spreadsheet and CSV at the close), in rounds of the
// three counts, five rounds, each run on a database read into the page cache. Printed: the core
// count, the median time of each count with its fastest and slowest, contracts per second and
// speed-up (of the medians) per worker count, the share of a worker's time spent
// writing PDFs (from the server's developer log), and the ratio to the floor: one aggregate query
// of the same totals written to the spreadsheet alone, and the same read through the clients'
// company scope. VELTRA_BENCH_DB names a database file to
// keep between runs; VELTRA_BENCH_WORKERS the worker counts ("1,4,8" by default);
// VELTRA_BENCH_COMBINED=0 closes without the file of all statements, to compare the close with it.
#include "modules/vnmvadar/dtm_nm_vadar.h"
#include "platform/datetime.h"
#include "platform/db/company_scope.h"
#include "platform/db/connection.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/rpc/server_registry.h"
#include "protocol/packed_params.h"
#include "protocol/parameter_tags.h"
#include "protocol/remote_names.h"
#include "server/app/app_server.h"
#include "server/demo/demo_data.h"
#include "server/schema/schema_loader.h"
#include "server/tabulation/contract_selection.h"
#include "server/tabulation/statement_loader.h"
#include "server/tabulation/tabulation_functions.h"
#include "server/tabulation/tabulation_request.h"
#include "server/tabulation/tabulation_sheet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <future>
#include <map>
#include <thread>

using namespace veltra;
using data::FieldType;

namespace {

const QString kPassword = QStringLiteral("Clave-Banco-Ñandú");

struct Worker {
    double pdfMs = 0, workMs = 0, selectionMs = 0, loadMs = 0, callMs = 0;
    int processed = 0;
};

VariantArray loginArray(bool worker) {
    VariantArray a{"VELTRA", "SUPERVIS", kPassword, "C", 1, "VNmVadar", "127.0.0.1", "DCOM"};
    if (worker) a << Variant("N");
    return a;
}

std::unique_ptr<rpc::DCOMConnection> session(int port, bool worker, int* number) {
    auto c = std::make_unique<rpc::DCOMConnection>();
    c->setComputerName(QStringLiteral("127.0.0.1:%1").arg(port));
    c->setServerGUID(QString::fromLatin1(rpc::ServerRegistry::kModuleClassId));
    c->Open();
    VariantArray args{Variant(loginArray(worker)), Variant(), Variant(QString())};
    if (c->AppServer().invoke("ProgramLogin", args).toInt() != 0) {
        std::fprintf(stderr, "login refused: %s\n", qPrintable(args[2].toString()));
        std::exit(1);
    }
    if (number) *number = args[1].toArray().value(12).toInt();
    return c;
}

VariantArray generic(rpc::DCOMConnection& c, const QString& name, const VariantArray& input) {
    VariantArray request{Variant(name)};
    request += input;
    VariantArray args{Variant(request), Variant(VariantArray())};
    c.AppServer().invoke("Generic", args);
    return args[1].isArray() ? args[1].toArray() : VariantArray();
}

double logValue(const QString& log, const QString& label) {
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral("\\s*=\\s*([0-9.,]+)"));
    const auto m = re.match(log);
    return m.hasMatch() ? QString(m.captured(1)).remove(',').toDouble() : 0;
}

// Reads the whole database file, so that every run starts with it in the page cache: this
// machine gives cold pages back to the host within seconds, and a run that reads them from disk
// is a different measurement.
void warm(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return;
    while (!f.read(1 << 20).isEmpty()) {
    }
}

// One tabulation of every contract with the given number of workers, closed.
struct Run {
    double ms = 0, closeMs = 0, pdfMs = 0, workMs = 0;
    int processed = 0;
    Worker slowest;
};

Run runOnce(int port, int workers, int total, const QString& json, const QString& sql) {
    int run = 0;
    auto form = session(port, false, &run);
    QElapsedTimer t;
    t.start();
    const int per = workers > 1 ? total / workers : total;
    std::vector<std::future<Worker>> calls;
    for (int i = 1; i <= workers; ++i) {
        const int first = workers > 1 ? per * (i - 1) + 1 : 1;
        const int last = workers > 1 ? (i == workers ? total : per * i) : total;
        VariantArray input = protocol::SpecialParams::pack({{"json", Variant(json)}});
        protocol::SpecialParams::append(input, ParamTag::ThreadId, QString::number(i));
        protocol::SpecialParams::append(input, ParamTag::SessionId, QString::number(run));
        protocol::SpecialParams::append(input, ParamTag::IdxMinimo, QString::number(first));
        protocol::SpecialParams::append(input, ParamTag::IdxMaximo, QString::number(last));
        protocol::SpecialParams::append(input, "<%__DEBUGMODE%>", "1");
        protocol::SpecialParams::append(input, "<%__SQL%>", sql);
        protocol::SpecialParams::append(input, "<%__PROGRESSBUFFER%>", "50");
        calls.push_back(std::async(std::launch::async, [port, input, &t] {
            auto c = session(port, true, nullptr);
            const VariantArray answer = generic(*c, protocol::function::GenerarReporte, input);
            const double ended = t.elapsed();
            const VariantArray out = answer.mid(1);
            Worker w;
            const QString log = protocol::SpecialParams::value(out, "<%TEXTOLOG%>").value_or(QString());
            w.pdfMs = logValue(log, "Tiempo de los documentos PDF (ms)");
            w.workMs = logValue(log, "Tiempo del hilo (ms)");
            w.selectionMs = logValue(log, "Tiempo de la selección (ms)");
            w.loadMs = logValue(log, "Tiempo de la lectura de movimientos (ms)");
            w.callMs = ended;
            w.processed = protocol::SpecialParams::value(out, ParamTag::RegProc).value_or("0").toInt();
            if (!answer.isEmpty() && !answer[0].toString().isEmpty())
                std::fprintf(stderr, "worker failed: %s\n", qPrintable(answer[0].toString()));
            return w;
        }));
    }
    Run r;
    for (auto& call : calls) {
        const Worker w = call.get();
        r.pdfMs += w.pdfMs;
        r.workMs += w.workMs;
        r.processed += w.processed;
        r.slowest.selectionMs = std::max(r.slowest.selectionMs, w.selectionMs);
        r.slowest.loadMs = std::max(r.slowest.loadMs, w.loadMs);
        r.slowest.workMs = std::max(r.slowest.workMs, w.workMs);
        r.slowest.callMs = std::max(r.slowest.callMs, w.callMs);
    }
    const double workersDone = t.elapsed();
    generic(*form, "&CerrarProceso", {Variant(run)});
    r.ms = t.elapsed();
    r.closeMs = r.ms - workersDone;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir root;
    qputenv("VELTRA_ROOT", QDir(root.path()).filePath("Veltra").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int contracts = qEnvironmentVariableIntValue("VELTRA_BENCH_CONTRACTS") > 0
                              ? qEnvironmentVariableIntValue("VELTRA_BENCH_CONTRACTS")
                              : 10000;
    // VELTRA_BENCH_DB keeps the demo database in that file for the next run (made when missing)
    const QString dbFile = qEnvironmentVariableIsSet("VELTRA_BENCH_DB")
                               ? qEnvironmentVariable("VELTRA_BENCH_DB")
                               : QDir(root.path()).filePath("bench.db");
    const QString url = QStringLiteral("sqlite:") + dbFile;
    const QDate today(2024, 3, 15);

    QElapsedTimer t;
    t.start();
    if (!QFile::exists(dbFile)) {
        db::Connection c(db::DatabaseUrl::parse(url));
        schema::SchemaLoader::load(c);
        demo::DemoOptions o;
        o.employees = int(contracts / 0.6 / 1.125);  // 60 % in the first company, one in eight rehired
        o.today = today;
        o.password = kPassword;
        o.serverKey = QByteArray(32, 'B');
        demo::DemoData::generate(c, o);
    }
    std::printf("demo data: %.1f s\n", t.elapsed() / 1000.0);

    server::AppConfig config;
    config.databaseUrl = url;
    config.aliases = {{"VELTRA", url}};
    config.listenPort = 0;
    config.filesDir = QDir(root.path()).filePath("files");
    // every worker holds a reader connection for its whole call: with fewer readers than workers
    // the last ones would wait for the first ones to end (`serve --db-connections` sets the same)
    config.pool.readOnly = std::max(config.pool.readOnly, 20);
    config.pool.readWrite = std::max(config.pool.readWrite, 2 * config.pool.readOnly);
    server::AppServer appServer(config);
    server::tabulation::TabulationSettings settings;
    settings.serverKey = QByteArray(32, 'B');
    settings.combinedStatements = qEnvironmentVariable("VELTRA_BENCH_COMBINED") != QLatin1String("0");
    std::printf("combined statements file: %s\n", settings.combinedStatements ? "written" : "not written");
    server::tabulation::registerTabulationFunctions(appServer, settings);
    const int port = appServer.start();

    forms::TiposNomina all;
    const QString sql = forms::TDtmNmVadar::sentenciaEmpleados(forms::FuenteDatos::Acumulados, all) +
                        QStringLiteral("\r\nAND A.COD_EMPR = 1");
    const QString json =
        QStringLiteral(R"({"fec_inic":"2023-04-01","fec_fina":"2024-03-31","cod_prot":-1,)"
                       R"("tip_nomi":"'N','V','D','A','C','X','E','P'","env_mail":false,"mai_asun":"",)"
                       R"("mai_mens":"","mai_terc":"","origen":1})");
    const server::tabulation::TabulationRequest request = server::tabulation::TabulationRequest::parse(json);

    // The floor: one aggregate query of the same totals, written to the spreadsheet alone, read as
    // the workers read them (the server's own statements); beside it the same read through the
    // clients' company scope, what a client's statement of those totals would cost.
    double floorMs = 0, scopedMs = 0;
    int total = 0;
    warm(dbFile);
    {
        // read-only statements see the rows of the companies the calling thread names
        const db::CompanyScope companies(QList<int>{1});
        db::Connection c(db::DatabaseUrl::parse(url), db::Access::ReadOnly);
        server::tabulation::SelectionScope scope;
        scope.company = 1;
        const auto selection =
            server::tabulation::ContractSelector::select(c, sql, request, 1, 1 << 30, scope);
        total = selection.total;
        db::Connection own(db::DatabaseUrl::parse(url));
        for (db::Connection* reader : {&own, &c}) {
            t.restart();
            const auto statements =
                server::tabulation::StatementLoader::load(*reader, request, selection.rows);
            server::tabulation::TabulationSheet sheet;
            for (const auto& s : statements) sheet.add(s, QString());
            sheet.writeXlsx(QDir(root.path()).filePath("floor.xlsx"));
            (reader == &own ? floorMs : scopedMs) = double(t.elapsed());
        }
    }
    const unsigned cores = std::thread::hardware_concurrency();
    std::printf(
        "cores: %u; reader connections: %d\ncontracts: %d (a year of movements)\nfloor (aggregate + "
        "spreadsheet): %.0f ms; through the clients' company scope: %.0f ms (%.2fx)\n\n",
        cores, config.pool.readOnly, total, floorMs, scopedMs, floorMs > 0 ? scopedMs / floorMs : 0.0);
    std::printf("%8s %10s %13s %14s %9s %10s %10s\n", "workers", "seconds", "fastest-slowest", "contracts/s",
                "speed-up", "x floor", "PDF share");

    // VELTRA_BENCH_WORKERS="1,8" runs those counts only; each count runs VELTRA_BENCH_REPEAT
    // times (5 by default) and the run of median time is the one shown, with the fastest and
    // slowest beside it: on a shared machine one run can be off by half.
    QList<int> counts{1, 4, 8};
    if (qEnvironmentVariableIsSet("VELTRA_BENCH_WORKERS")) {
        counts.clear();
        for (const QString& n : qEnvironmentVariable("VELTRA_BENCH_WORKERS").split(QLatin1Char(',')))
            if (n.toInt() > 0) counts << n.toInt();
    }
    const int repeat = std::max(1, qEnvironmentVariableIsSet("VELTRA_BENCH_REPEAT")
                                       ? qEnvironmentVariableIntValue("VELTRA_BENCH_REPEAT")
                                       : 5);
    // rounds of every count, so that each count meets the machine in the same moods
    std::map<int, std::vector<Run>> byCount;
    for (int r = 0; r < repeat; ++r)
        for (int workers : counts) {
            warm(dbFile);
            byCount[workers].push_back(runOnce(port, workers, total, json, sql));
        }
    double oneWorker = 0;
    QStringList phases;  // where the time went, slowest worker per phase
    for (int workers : counts) {
        std::vector<Run>& runs = byCount[workers];
        std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
        const Run& m = runs[runs.size() / 2];
        phases.push_back(QStringLiteral("%1 %2 %3 %4 %5 %6")
                             .arg(workers, 8)
                             .arg(m.slowest.selectionMs, 10, 'f', 0)
                             .arg(m.slowest.loadMs, 10, 'f', 0)
                             .arg(m.slowest.workMs, 10, 'f', 0)
                             .arg(m.slowest.callMs, 10, 'f', 0)
                             .arg(m.closeMs, 10, 'f', 0));
        if (workers == 1) oneWorker = m.ms;
        std::printf("%8d %10.2f %6.2f-%-6.2f %14.0f %9.2f %10.1f %9.0f%%\n", workers, m.ms / 1000.0,
                    runs.front().ms / 1000.0, runs.back().ms / 1000.0, m.processed / (m.ms / 1000.0),
                    oneWorker / m.ms, m.ms / floorMs, m.workMs > 0 ? 100.0 * m.pdfMs / m.workMs : 0.0);
        std::fflush(stdout);
    }
    std::printf("\nslowest worker, ms: selection, movements read, whole worker, call ended; close\n");
    std::printf("%8s %10s %10s %10s %10s %10s\n", "workers", "selection", "movements", "worker", "ended",
                "close");
    for (const QString& line : phases) std::printf("%s\n", qPrintable(line));
    appServer.stop();
    return 0;
}
