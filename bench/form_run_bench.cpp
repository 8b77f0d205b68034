// A run through the window beside the same run on the command line: a demo database on SQLite
// (VELTRA_BENCH_EMPLOYEES employees, 10,000 by default; VELTRA_BENCH_DB keeps it in that file for the
// next time), an in-process application server, and company 1's latest month and the year that ends
// with it, each tabulated in rounds (VELTRA_BENCH_REPEAT, 3 by default) by TFrmNmVadar on the
// offscreen platform (its selection opened, the acceptance, the outcome, the download: the form's
// single worker) and by `vnmvadar tabulate --workers 1` against the same server. Printed per period
// and side: the median seconds with the fastest and slowest, the contracts, and the form's ratio
// to the command line (goal: within 1.5).
#include "controls/s_client_dataset.h"
#include "host/session_context.h"
#include "modules/vnmvadar/dtm_nm_vadar.h"
#include "modules/vnmvadar/nm_vadar.h"
#include "modules/vnmvadar/widgets/frm_nm_vadar.h"
#include "platform/db/connection.h"
#include "platform/db/database_url.h"
#include "platform/rpc/server_registry.h"
#include "platform/ui/scripted_dialogs.h"
#include "server/app/app_server.h"
#include "server/demo/demo_data.h"
#include "server/schema/schema_loader.h"
#include "server/tabulation/tabulation_functions.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace veltra;

namespace {

// Three users need the same value: the demo data generator in main, the form's session and the
// child process's environment. A database kept through VELTRA_BENCH_DB was generated with the
// value of its day, so a change here calls for a new file.
const QString kPassword = QStringLiteral("Clave-Banco-Ñandú");

// Both dates belong to the period; main sets to to the last day of a month, not to the first day
// of the next.
struct Period {
    const char* name;
    QDate from, to;
};

// One side's result for one round. ok starts false, so a run that returns early counts as failed
// without further marking.
struct Timing {
    double seconds = 0;
    int contracts = 0;
    int files = 0;
    bool ok = false;
};

// Counts the plain files directly in dir, not in subfolders; a folder that does not exist gives 0.
int filesIn(const QString& dir) {
    return int(QDir(dir).entryList(QDir::Files).size());
}

// Ctrl+A selects the old text so that the typed text replaces it, and Tab leaves the field, so the
// form's exit handling runs as it would for a clerk.
void type(QLineEdit* e, const QString& text) {
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Tab);
}

// The clerk's run: the form shown (logged in), the dates typed, the selection opened, Accept, the
// outcome and the download into out; timed from the selection to the end of the download.
Timing formRun(int port, const Period& p, const QString& out) {
    Timing t;
    SessionContext s;
    s.gStParSrv = QStringLiteral("127.0.0.1:%1").arg(port);
    s.gStProtocolo = QStringLiteral("DCOM");
    s.gStAliasCnx = QStringLiteral("VELTRA");
    s.gStParUsu = QStringLiteral("SUPERVIS");
    s.gStParPas = kPassword;
    s.gStParEmp = QStringLiteral("1C");
    s.gStServerGUID = QString::fromLatin1(rpc::ServerRegistry::kModuleClassId);
    s.gStServerName = QString::fromLatin1(rpc::ServerRegistry::kModuleProgId);
    SessionContext* previous = setCurrentSession(&s);
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scoped(dialogs);
    {
        // The inner block destroys the form and its data module while the session and the scripted
        // dialogs, declared outside it, are still alive; the previous session is put back
        // afterwards.
        forms::TDtmNmVadar dtm;
        forms::TFrmNmVadar form(s, dtm);
        form.show();
        QApplication::processEvents();
        if (!form.engine().estado.sesionLista) {
            std::fprintf(stderr, "the form did not open: %s\n", qPrintable(dialogs.messages().join(" | ")));
            setCurrentSession(previous);
            return t;
        }
        // The initial date goes first: leaving it can propose the end of its month as the final
        // date, and typing the final date afterwards replaces that proposal. In the other order
        // the year's end date could be overwritten.
        type(form.EdtFecInic, p.from.toString(QStringLiteral("dd/MM/yyyy")));
        type(form.EdtFecFina, p.to.toString(QStringLiteral("dd/MM/yyyy")));
        QElapsedTimer clock;
        clock.start();
        form.nmVadar().VSDBQbe1Antes();
        form.nmVadar().VSDBQbe1().Vquery(QString());
        // Read from the selection's dataset before the run starts; 0 when the selection left it
        // closed.
        t.contracts = dtm.QryNmVadar().Active() ? dtm.QryNmVadar().RecordCount() : 0;
        // the outcome, the download's question and its folder
        dialogs.answer(ui::mrOk).answer(ui::mrYes).answerPath(out);
        // The loop is connected before Accept is pressed, so an end reported during the key press
        // is not lost. In that case procesando() is already false and the loop is skipped;
        // entering it would wait for a signal that has already gone by. The timer gives up after
        // 600,000 ms, ten minutes, and procesando(), still true, then makes the round fail.
        QEventLoop wait;
        QObject::connect(&form.nmVadar(), &forms::NmVadar::procesoTerminado, &wait, &QEventLoop::quit);
        QTimer::singleShot(600000, &wait, &QEventLoop::quit);
        form.BitBtnAcepta->setFocus();
        QTest::keyClick(form.BitBtnAcepta, Qt::Key_Space);
        if (form.nmVadar().procesando()) wait.exec();
        t.seconds = clock.nsecsElapsed() / 1e9;
        // Success is judged by the messages shown: the first must be the successful outcome and
        // the last the end of the download. An extra message before or after these two makes the
        // round fail, as does a change in their wording.
        const QStringList said = dialogs.messages();
        t.ok = !form.nmVadar().procesando() && !said.isEmpty() &&
               said.first().startsWith(QStringLiteral("Proceso terminado Exitosamente")) &&
               said.last().startsWith(QStringLiteral("Descarga Terminada"));
        if (!t.ok) std::fprintf(stderr, "the form's run: %s\n", qPrintable(said.join(" | ")));
        form.close();
    }
    setCurrentSession(previous);
    t.files = filesIn(out);
    return t;
}

// Runs the program as a child process against the in-process server. The clock starts before the
// launch, so these seconds include process start and login, which formRun leaves out of its own.
Timing commandRun(const QString& program, int port, const Period& p, const QString& out) {
    Timing t;
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password travels in the environment because tabulate has no option for it. Starting from
    // the system environment also hands down the VELTRA_ROOT and XDG_DATA_HOME set in main.
    env.insert(QStringLiteral("VELTRA_PASSWORD"), kPassword);
    run.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    // ISO dates are turned into the date edit's format by TabulationJob::editText. No alias is
    // passed, so the default of TabulateOptions applies and must be among the server's aliases.
    run.start(program, {QStringLiteral("tabulate"), QStringLiteral("--server"),
                        QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--user"),
                        QStringLiteral("SUPERVIS"), QStringLiteral("--company"), QStringLiteral("1"),
                        QStringLiteral("--from"), p.from.toString(Qt::ISODate), QStringLiteral("--to"),
                        p.to.toString(Qt::ISODate), QStringLiteral("--source"), QStringLiteral("acumulados"),
                        QStringLiteral("--out"), out, QStringLiteral("--workers"), QStringLiteral("1")});
    // the server answers from this thread's event loop's neighbours: wait without blocking it
    QEventLoop wait;
    QObject::connect(&run, &QProcess::finished, &wait, &QEventLoop::quit);
    QTimer::singleShot(600000, &wait, &QEventLoop::quit);
    if (run.state() != QProcess::NotRunning) wait.exec();
    t.seconds = clock.nsecsElapsed() / 1e9;
    const QString said = QString::fromUtf8(run.readAllStandardOutput());
    t.ok = run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    if (!t.ok)
        std::fprintf(stderr, "vnmvadar: exit %d\n%s%s\n", run.exitCode(), qPrintable(said),
                     qPrintable(QString::fromUtf8(run.readAllStandardError())));
    // The count is taken from the summary line that tabulate prints before the run. The searched
    // text is 17 characters long, so from "Nro. Registros ( 250 )" mid leaves "250 )", section
    // cuts at the parenthesis and toInt gives 250. Without that line contracts stays 0 and ok is
    // unaffected.
    const qsizetype at = said.indexOf(QStringLiteral("Nro. Registros ( "));
    if (at >= 0) t.contracts = said.mid(at + 17).section(QLatin1Char(')'), 0, 0).trimmed().toInt();
    t.files = filesIn(out);
    return t;
}

struct Spread {
    double median = 0, fastest = 0, slowest = 0;
};

// Takes a copy, so sorting leaves the caller's list in round order. With an even number of rounds
// the median is the upper of the two middle values: 1, 2, 3, 4 gives 3.
Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? Spread{} : Spread{v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    // Declared first and so destroyed last, after the server and the application that use folders
    // inside it.
    QTemporaryDir root;
    qputenv("VELTRA_ROOT", QDir(root.path()).filePath("Veltra").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(root.path()).filePath("data").toUtf8());
    // The platform plugin is chosen when QApplication is constructed, so this must be set before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Unset, unreadable, zero or negative values all give 10,000. The number shapes the data only
    // when the database is created; with a kept file, give the size it was made with, since the
    // heading prints this value.
    const int employees = qEnvironmentVariableIntValue("VELTRA_BENCH_EMPLOYEES") > 0
                              ? qEnvironmentVariableIntValue("VELTRA_BENCH_EMPLOYEES")
                              : 10000;
    // Unset gives 3 rounds, but a value of 0 or one that is not a number gives 1, so spread has at
    // least one time to work on.
    const int repeat = std::max(1, qEnvironmentVariableIsSet("VELTRA_BENCH_REPEAT")
                                       ? qEnvironmentVariableIntValue("VELTRA_BENCH_REPEAT")
                                       : 3);
    const QString dbFile = qEnvironmentVariableIsSet("VELTRA_BENCH_DB")
                               ? qEnvironmentVariable("VELTRA_BENCH_DB")
                               : QDir(root.path()).filePath("bench.db");
    const QString url = QStringLiteral("sqlite:") + dbFile;
    const QString program =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../apps/vnmvadar"));
    if (!QFile::exists(program)) {
        std::fprintf(stderr, "build vnmvadar first (%s)\n", qPrintable(program));
        return 1;
    }
    QDate latest;
    {
        // The connection lives in this block and is closed before the server opens the same
        // database. The presence of the NM_ACUMU table marks a kept file as already filled.
        db::Connection c(db::DatabaseUrl::parse(url));
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'NM_ACUMU'")).toInt() ==
            0) {
            std::printf("creating the demo database of %d employees\n", employees);
            schema::SchemaLoader::load(c);
            demo::DemoOptions o;
            o.employees = employees;
            // A fixed date keeps the generated data, and so the periods measured, independent of
            // the day the benchmark runs.
            o.today = QDate(2024, 3, 15);
            o.password = kPassword;
            // The same bytes go into settings.serverKey below; change both together, and recreate
            // a kept database.
            o.serverKey = QByteArray(32, 'B');
            demo::DemoData::generate(c, o);
        }
        // The first ten characters drop a time part, if there is one: "2024-02-29T00:00:00"
        // becomes "2024-02-29".
        latest = QDate::fromString(
            c.scalar(QStringLiteral("SELECT MAX(FEC_ACUM) FROM NM_ACUMU WHERE COD_EMPR = 1"))
                .toString()
                .left(10),
            Qt::ISODate);
    }
    // For a latest date of 2024-02-29 the month runs from 2024-02-01 to 2024-02-29 and the year
    // from 2023-03-01 to 2024-02-29, twelve whole months. Going to the next month's first day and
    // back one day finds the end whatever the month's length.
    const QDate monthStart(latest.year(), latest.month(), 1);
    const Period periods[] = {{"month", monthStart, monthStart.addMonths(1).addDays(-1)},
                              {"year", monthStart.addMonths(-11), monthStart.addMonths(1).addDays(-1)}};

    server::AppConfig config;
    config.databaseUrl = url;
    config.aliases = {{"VELTRA", url}};
    // Port 0 lets the system pick a free port; start() returns the one to connect to.
    config.listenPort = 0;
    config.filesDir = QDir(root.path()).filePath("files");
    server::AppServer appServer(config);
    server::tabulation::TabulationSettings settings;
    settings.serverKey = QByteArray(32, 'B');
    server::tabulation::registerTabulationFunctions(appServer, settings);
    const int port = appServer.start();

    std::printf("cores: %d; load: %s\n", QThread::idealThreadCount(),
                qPrintable(QString::fromLatin1([] {
                               // The first three fields are the load averages; where the file
                               // cannot be opened the text is empty.
                               QFile f(QStringLiteral("/proc/loadavg"));
                               return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
                           }())
                               .section(QLatin1Char(' '), 0, 2)));
    std::printf("%d employees; %d rounds of the form and the command line with one worker each (medians)\n\n",
                employees, repeat);
    std::printf("%-6s %-24s %9s %9s %15s %7s\n", "period", "side", "contracts", "seconds", "fastest-slowest",
                "files");
    bool failed = false;
    int n = 0;
    for (const Period& p : periods) {
        std::vector<double> form, cli;
        Timing lastForm, lastCli;
        for (int r = 0; r < repeat; ++r) {
            // n keeps counting across both periods, so each round has new folders and the file
            // counts cannot mix. The command's folder is not created here, unlike the form's.
            const QString a = QDir(root.path()).filePath(QStringLiteral("form%1").arg(++n));
            const QString b = QDir(root.path()).filePath(QStringLiteral("cli%1").arg(n));
            QDir().mkpath(a);
            lastForm = formRun(port, p, a);
            lastCli = commandRun(program, port, p, b);
            // Once set, failed stays set, even if later rounds succeed. Differing file counts fail
            // a round in which both sides reported success.
            failed = failed || !lastForm.ok || !lastCli.ok || lastForm.files != lastCli.files;
            form.push_back(lastForm.seconds);
            cli.push_back(lastCli.seconds);
            QDir(a).removeRecursively();
            QDir(b).removeRecursively();
        }
        const Spread f = spread(form), c = spread(cli);
        // The seconds come from all rounds, but contracts and files are those of the last one.
        std::printf("%-6s %-24s %9d %9.2f %7.2f-%-7.2f %7d\n", p.name, "TFrmNmVadar", lastForm.contracts,
                    f.median, f.fastest, f.slowest, lastForm.files);
        std::printf("%-6s %-24s %9d %9.2f %7.2f-%-7.2f %7d\n", p.name, "vnmvadar --workers 1",
                    lastCli.contracts, c.median, c.fastest, c.slowest, lastCli.files);
        // A ratio of medians: 12 s against 10 s prints 1.20x. The goal is printed for the reader
        // and does not affect the exit status.
        std::printf("%-6s form / command line: %.2fx (goal 1.5x)\n\n", p.name,
                    c.median > 0 ? f.median / c.median : 0.0);
        std::fflush(stdout);
    }
    appServer.stop();
    if (failed) std::fprintf(stderr, "a run failed or the two sides downloaded different files\n");
    return failed ? 1 : 0;
}
