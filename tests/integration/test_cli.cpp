// The vnmvadar program itself, run as a separate process against a real application server in
// the test's process (a fresh 20-employee demo database with the tabulation functions): its help,
// its usage errors, whole tabulations whose files come down into --out, refused logins and
// rights with their exit status and message, the selection narrowed by --where, error rows of a
// run, and Ctrl-C cancelling a run in progress.
#include "platform/data/packet.h"
#include "platform/db/connection.h"
#include "platform/db/database_url.h"
#include "protocol/packed_params.h"
#include "protocol/remote_names.h"
#include "server/cli/init_command.h"
#include "server/generic/generic_context.h"
#include "server/generic/generic_registry.h"
#include "server/tabulation/tabulation_functions.h"
#include "support/appserver_fixture.h"
#include "support/server_process.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextStream>
#include <atomic>
#include <csignal>
#include <iostream>
#include <map>
#include <thread>

using namespace veltra;

namespace {

struct CliRun {
    int exitCode = -1;
    QString out, err;
};

QString program() {
    return QDir(test::binaryDir()).filePath(QStringLiteral("apps/vnmvadar"));
}

// Runs vnmvadar with the password in VELTRA_PASSWORD (none when empty); stdin is not a terminal.
CliRun vnmvadar(const QStringList& args, const QString& password = QString()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VELTRA_PASSWORD"));
    if (!password.isEmpty()) env.insert(QStringLiteral("VELTRA_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.setProgram(program());
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    CliRun r;
    if (!p.waitForStarted(10000)) {
        r.err = QStringLiteral("no arrancó ") + program();
        return r;
    }
    p.waitForFinished(180000);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

struct CliServers {
    std::map<test::ServerDb, std::unique_ptr<test::AppServerFixture>> servers;
    std::map<test::ServerDb, QString> reasons;
};
CliServers& cliServers() {
    static CliServers s;
    return s;
}
// The servers stop while Qt's SQL layer still exists.
class StopCliServers : public ::testing::Environment {
  public:
    void TearDown() override { cliServers().servers.clear(); }
};
::testing::Environment* const stopCliServers = ::testing::AddGlobalTestEnvironment(new StopCliServers);

test::AppServerFixture* cliServer(QString* reason, test::ServerDb kind = test::ServerDb::SQLite) {
    auto& servers = cliServers().servers;
    auto it = servers.find(kind);
    if (it == servers.end()) {
        auto f =
            test::AppServerFixture::start(kind, &cliServers().reasons[kind], {}, [](server::AppServer& a) {
                server::tabulation::TabulationSettings s;
                s.serverKey = QByteArray(32, 'T');
                s.selfServiceDir = test::tempDir(QStringLiteral("cli_autoservicio"));
                s.testHooks = true;
                server::tabulation::registerTabulationFunctions(a, s);
            });
        it = servers.emplace(kind, std::move(f)).first;
    }
    *reason = cliServers().reasons[kind];
    return it->second.get();
}

// The contracts of company 1 with accumulated movements in the demo's month (March 2024).
int contractsOfMarch(const QString& url, const QString& extra = QString()) {
    db::Connection c(db::DatabaseUrl::parse(url));
    const data::Packet p = c.select(
        QStringLiteral(
            "SELECT COUNT(*) FROM NM_CONTR A WHERE A.COD_EMPR = 1 AND EXISTS (SELECT 1 FROM NM_ACUMU C "
            "WHERE C.COD_EMPR = A.COD_EMPR AND C.COD_EMPL = A.COD_EMPL AND C.NRO_CONT = A.NRO_CONT "
            "AND C.FEC_ACUM >= '2024-03-01 00:00:00' AND C.FEC_ACUM <= '2024-03-31 00:00:00') ") +
        extra);
    return p.rows.value(0).value(0).toInt();
}

int reportedRecords(const QString& out) {
    static const QRegularExpression re(QStringLiteral("Nro\\. Registros \\( (\\d+)\\)"));
    const auto m = re.match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!QFile::exists(program()))
            GTEST_FAIL() << "vnmvadar no está construido: " << program().toStdString();
        QString reason;
        server = cliServer(&reason);
        if (!server) GTEST_SKIP() << reason.toStdString();
    }
    QStringList session(const QString& user = QStringLiteral("SUPERVIS")) const {
        return {QStringLiteral("tabulate"),
                QStringLiteral("--server"),
                server->computerName(),
                QStringLiteral("--user"),
                user,
                QStringLiteral("--company"),
                QStringLiteral("1")};
    }
    test::AppServerFixture* server = nullptr;
};

TEST(CliHelp, DocumentsTheCommandAndWherePasswordsComeFrom) {
    const CliRun r = vnmvadar({QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* text : {"Uso: vnmvadar tabulate --user USUARIO [opciones]", "VELTRA_PASSWORD",
                             "--password-file", "--where \"CAMPO CRITERIO\"", "--query NOMBRE",
                             "--out CARPETA", "ejecuta \"GenerarReporte\"", "130 proceso cancelado"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(vnmvadar({QStringLiteral("tabulate"), QStringLiteral("--help")}).out,
              r.out.mid(r.out.indexOf(QStringLiteral("Uso: vnmvadar tabulate"))));
}

TEST(CliHelp, UsageErrorsExitWithTwoAndSayWhy) {
    struct Case {
        const char* name;
        QStringList args;
        const char* message;
    };
    const QList<Case> cases{
        {"sin orden", {}, "Uso: vnmvadar <orden>"},
        {"orden desconocida", {QStringLiteral("tabular")}, "Orden desconocida: tabular"},
        {"sin usuario", {QStringLiteral("tabulate")}, "Error: falta --user"},
        {"clave en la línea de órdenes",
         {QStringLiteral("tabulate"), QStringLiteral("--user"), QStringLiteral("X"),
          QStringLiteral("--password"), QStringLiteral("secreta")},
         "Error: La clave no se acepta en la línea de órdenes"},
        {"tipos de nómina desconocidos",
         {QStringLiteral("tabulate"), QStringLiteral("--user"), QStringLiteral("X"),
          QStringLiteral("--types"), QStringLiteral("NZ")},
         "Error: --types espera letras de N, V, D, A, C, X, E y P: NZ"},
        {"fuente desconocida",
         {QStringLiteral("tabulate"), QStringLiteral("--user"), QStringLiteral("X"),
          QStringLiteral("--source"), QStringLiteral("nomina")},
         "Error: --source espera acumulados o prenomina: nomina"},
        {"sin hilos",
         {QStringLiteral("tabulate"), QStringLiteral("--user"), QStringLiteral("X"),
          QStringLiteral("--workers"), QStringLiteral("0")},
         "Error: --workers necesita un número mayor que cero"},
    };
    for (const Case& c : cases) {
        const CliRun r = vnmvadar(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << c.name << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("secreta"))) << c.name;
    }
}

TEST_F(Cli, TabulatesTheMonthAndDownloadsTheFiles) {
    const QString out = test::tempDir(QStringLiteral("cli_salida"));
    const CliRun r = vnmvadar(session() << QStringLiteral("--out") << out, test::kAppPassword);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const int expected = contractsOfMarch(server->databaseUrl());
    ASSERT_GT(expected, 0);
    EXPECT_EQ(reportedRecords(r.out), expected);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Empresa 1, 01/03/2024 a 31/03/2024, Acumulados")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Proceso terminado Exitosamente\nTiempo de Ejecución: ")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Descarga Terminada.")));
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("Resumen del proceso: ") + QDir(out).absolutePath() + "/Resumen_"))
        << r.out.toStdString();
    const QStringList pdfs = QDir(out).entryList({QStringLiteral("Desprendible_*.pdf")}, QDir::Files);
    EXPECT_EQ(pdfs.size(), expected) << r.out.toStdString() << QDir(out).entryList().join(" ").toStdString();
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("Resumen_*.pdf")}, QDir::Files).size(), 1);
    EXPECT_FALSE(QDir(out).entryList({QStringLiteral("*.xlsx")}, QDir::Files).isEmpty());
    EXPECT_FALSE(QDir(out).entryList({QStringLiteral("*.csv")}, QDir::Files).isEmpty());
    EXPECT_FALSE(r.err.contains(test::kAppPassword));
}

// Company 2 is English in the demo: the run's messages come through its dictionary, the way its
// form shows them.
TEST_F(Cli, CompanyTwosRunSpeaksItsLanguage) {
    QStringList args = session();
    args.last() = QStringLiteral("2");
    const QString out = test::tempDir(QStringLiteral("cli_salida_ingles"));
    const CliRun r = vnmvadar(args << QStringLiteral("--out") << out, test::kAppPassword);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Process finished successfully\nRun Time: ")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Download finished.\nThe files were placed in the folder:\n")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("No. of Records ( "))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Proceso terminado"))) << r.out.toStdString();
    // the program's own lines too
    EXPECT_TRUE(r.out.contains(QStringLiteral("Company 2, "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(", Accumulated, types "))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Empresa "))) << r.out.toStdString();
}

TEST_F(Cli, PasswordFromAFile) {
    const QString file = QDir(test::tempDir(QStringLiteral("cli_clave"))).filePath(QStringLiteral("clave"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(test::kAppPassword.toUtf8() + "\n");
    f.close();
    const CliRun r = vnmvadar(session(QStringLiteral("NOMINA"))
                              << QStringLiteral("--password-file") << file << QStringLiteral("--where")
                              << QStringLiteral("COD_EMPL 0"));
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(reportedRecords(r.out), 0);
}

TEST_F(Cli, RefusalsExitWithOneAndTheMessage) {
    struct Case {
        const char* name;
        QStringList args;
        QString password;
        const char* message;
    };
    const QList<Case> cases{
        {"clave errada", session(), QStringLiteral("otra-clave"),
         "Error: Error al iniciar sesión: Usuario o clave no válidos"},
        {"sin clave", session(), QString(), "Error: No se ha indicado la clave del usuario"},
        {"auditor", session(QStringLiteral("AUDITOR")), test::kAppPassword,
         "Error: El Usuario \"AUDITOR\" no tiene permiso para ejecutar el proceso"},
        {"fechas invertidas",
         session() << QStringLiteral("--from") << QStringLiteral("2024-03-31") << QStringLiteral("--to")
                   << QStringLiteral("2024-03-01"),
         test::kAppPassword,
         "Error: Se encontró una inconsistencia en el rango de fecha:\nLa Fecha Inicial no puede ser mayor a "
         "la Fecha Final"},
        {"fecha ilegible", session() << QStringLiteral("--from") << QStringLiteral("31-31-2024"),
         test::kAppPassword, "Error: Inconsistencia en el formato de las fechas..."},
        {"sin tipos de nómina", session() << QStringLiteral("--types") << QString(), test::kAppPassword,
         "Error: Debe seleccionar por lo menos un tipo de nómina..."},
        {"consulta que no existe", session() << QStringLiteral("--query") << QStringLiteral("NoHay"),
         test::kAppPassword, "Error: No existe la consulta \"NoHay\""},
        {"asunto vacío", session() << QStringLiteral("--mail-subject") << QStringLiteral("  "),
         test::kAppPassword, "Error: No ha ingresado un asunto válido..."},
    };
    for (const Case& c : cases) {
        const CliRun r = vnmvadar(c.args, c.password);
        EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << c.name << ": " << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("Proceso terminado"))) << c.name;
    }
}

TEST_F(Cli, WhereNarrowsTheSelection) {
    const QString url = server->databaseUrl();
    db::Connection c(db::DatabaseUrl::parse(url));
    // The median employee code of company 1 splits the contracts in two non-empty parts.
    const data::Packet codes =
        c.select(QStringLiteral("SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 ORDER BY COD_EMPL"));
    ASSERT_GT(codes.rows.size(), 2);
    const QString median = codes.rows[codes.rows.size() / 2][0].toString();
    const int all = contractsOfMarch(url);
    const int below = contractsOfMarch(url, QStringLiteral("AND A.COD_EMPL < ") + median);
    ASSERT_GT(below, 0);
    ASSERT_LT(below, all);

    const QString out = test::tempDir(QStringLiteral("cli_where"));
    const CliRun r = vnmvadar(session() << QStringLiteral("--where") << QStringLiteral("COD_EMPL<") + median
                                        << QStringLiteral("--out") << out,
                              test::kAppPassword);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(reportedRecords(r.out), below);
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("Desprendible_*.pdf")}, QDir::Files).size(), below);
}

// A second run of the same company, source and period names its files as the first: they are
// replaced only with --overwrite.
TEST_F(Cli, FilesOfTheSameNamesAreReplacedOnlyWithOverwrite) {
    const QString out = test::tempDir(QStringLiteral("cli_reemplazo"));
    const QStringList where{QStringLiteral("--where"), QStringLiteral("COD_EMPL<20000000"),
                            QStringLiteral("--out"), out};
    const CliRun first = vnmvadar(session() << where, test::kAppPassword);
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
    const QString summary = QDir(out).entryList({QStringLiteral("Resumen_*.pdf")}, QDir::Files).value(0);
    ASSERT_FALSE(summary.isEmpty());
    QFile mark(QDir(out).filePath(summary));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.write("marca");
    mark.close();

    const CliRun refused = vnmvadar(session() << where, test::kAppPassword);
    EXPECT_EQ(refused.exitCode, 1) << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains(QStringLiteral("no se reemplazan sin --overwrite")))
        << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains(QStringLiteral("Los archivos quedan en el servidor: ")));
    QFile kept(QDir(out).filePath(summary));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "marca") << "nothing replaced";
    kept.close();

    const CliRun replaced = vnmvadar(session() << where << QStringLiteral("--overwrite"), test::kAppPassword);
    EXPECT_EQ(replaced.exitCode, 0) << replaced.out.toStdString() << replaced.err.toStdString();
    QFile again(QDir(out).filePath(summary));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_TRUE(again.readAll().startsWith("%PDF")) << "replaced by the new run's summary";
}

// What a run leaves in the database: its registrations and its folders.
int runTraces(const QString& url) {
    db::Connection c(db::DatabaseUrl::parse(url));
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM GN_RGPRO")).toInt() +
           c.scalar(QStringLiteral("SELECT COUNT(*) FROM SV_RUTAS")).toInt();
}

class CliCriteria : public ::testing::TestWithParam<test::ServerDb> {
  protected:
    void SetUp() override {
        if (!QFile::exists(program()))
            GTEST_FAIL() << "vnmvadar no está construido: " << program().toStdString();
        QString reason;
        server = cliServer(&reason, GetParam());
        if (!server) GTEST_SKIP() << reason.toStdString();
    }
    QStringList session() const {
        return {QStringLiteral("tabulate"), QStringLiteral("--server"), server->computerName(),
                QStringLiteral("--user"),   QStringLiteral("SUPERVIS"), QStringLiteral("--company"),
                QStringLiteral("1")};
    }
    test::AppServerFixture* server = nullptr;
};

// The break-outs an outside check found, and their kin: refused with the cell named, exit 2, and
// nothing of a run is started.
TEST_P(CliCriteria, RefusedCriteriaExitWithTwoAndStartNoRun) {
    struct Case {
        QString where;
        QString message;
    };
    const QString id = QStringLiteral("\" del campo \"Identificación\" no es válido");
    const QList<Case> cases{
        {"COD_EMPL = 16483109) OR (1=1", "Error: El criterio \"= 16483109) OR (1=1" + id},
        {"COD_EMPL >= 0 OR 1=1) --", "Error: El criterio \">= 0 OR 1=1) --" + id},
        {"COD_EMPL = 16483109 AND 'DROP'='DROP'", "Error: El criterio \"= 16483109 AND 'DROP'='DROP'" + id},
        {"COD_EMPL IN (SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = 2)",
         "Error: El criterio \"IN (SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = 2)" + id},
        {"COD_EMPL = 1; DELETE FROM NM_CONTR", "Error: El criterio \"= 1; DELETE FROM NM_CONTR" + id},
        {"NOM_EMPL = 'ANA",
         QString::fromUtf8("Error: El criterio \"= 'ANA\" del campo \"Nombres\" no es válido")},
        {"CLAVE 1", QString::fromUtf8("Error: El campo CLAVE no está entre los campos de la selección: ")},
    };
    const int before = runTraces(server->databaseUrl());
    for (const Case& c : cases) {
        const CliRun r = vnmvadar(session() << QStringLiteral("--where") << c.where, test::kAppPassword);
        EXPECT_EQ(r.exitCode, 2) << c.where.toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << c.where.toStdString() << ": " << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("Nro. Registros"))) << c.where.toStdString();
    }
    EXPECT_EQ(runTraces(server->databaseUrl()), before);
}

// Statement words and quotes inside a value are text: the run selects exactly what they name.
TEST_P(CliCriteria, QuotedStatementWordsAreTextAndSelectWhatTheyName) {
    const QString out = test::tempDir(QStringLiteral("cli_texto"));
    const CliRun r =
        vnmvadar(session() << QStringLiteral("--where") << QStringLiteral("NOM_EMPL = 'DROP'")
                           << QStringLiteral("--where") << QStringLiteral("APE_EMPL x') OR ('1'='1")
                           << QStringLiteral("--out") << out,
                 test::kAppPassword);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(reportedRecords(r.out), 0);
    EXPECT_TRUE(QDir(out).entryList({QStringLiteral("Desprendible_*.pdf")}, QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, CliCriteria,
                         ::testing::Values(test::ServerDb::SQLite, test::ServerDb::PostgreSQL),
                         [](const auto& i) {
                             return i.param == test::ServerDb::SQLite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace

namespace {

// Nothing listens on the demo company's mail port here: every statement mailed is an error row
// of a run that the server itself reports as done.
TEST_F(Cli, ErrorRowsOfARunExitWithOne) {
    db::Connection c(db::DatabaseUrl::parse(server->databaseUrl()));
    const data::Packet codes =
        c.select(QStringLiteral("SELECT MIN(COD_EMPL) FROM BI_EMPLE WHERE COD_EMPR = 1"));
    const QString first = codes.rows.value(0).value(0).toString();
    const QString out = test::tempDir(QStringLiteral("cli_correo"));
    const CliRun r =
        vnmvadar(session() << QStringLiteral("--where") << QStringLiteral("COD_EMPL ") + first
                           << QStringLiteral("--mail-subject") << QStringLiteral("Desprendible de pago")
                           << QStringLiteral("--mail-text") << QStringLiteral("Adjunto.")
                           << QStringLiteral("--out") << out,
                 test::kAppPassword);
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    // the message and the exit status agree
    EXPECT_TRUE((r.out + r.err).contains(QStringLiteral("Proceso terminado con errores.")))
        << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("Exitosamente"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("El proceso registró "))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("ERROR: "))) << r.err.toStdString();
    // A mailing run leaves the files on the server, as the form does.
    EXPECT_FALSE(r.out.contains(QStringLiteral("Descarga Terminada.")));
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
}

}  // namespace

namespace {

std::atomic<int> gWorkersWaiting{0};

// A server whose GenerarReporte holds every worker until the run's cancellation mark appears
// (at most a minute), so that Ctrl-C always reaches a run in progress.
test::AppServerFixture* cancellableServer(QString* reason) {
    static std::unique_ptr<test::AppServerFixture> f =
        test::AppServerFixture::start(test::ServerDb::SQLite, reason, {}, [](server::AppServer& a) {
            a.generic().add(
                protocol::function::GenerarReporte, [](server::GenericContext& ctx, const VariantArray&) {
                    ++gWorkersWaiting;
                    bool cancelled = false;
                    for (int i = 0; i < 1200 && !cancelled; ++i) {
                        cancelled = ctx.cancelled();
                        if (!cancelled) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    }
                    --gWorkersWaiting;
                    VariantArray out;
                    if (cancelled)
                        protocol::SpecialParams::append(out, QStringLiteral("<%CANCELADO%>"), QString());
                    return server::GenericResult::ok(out);
                });
        });
    return f.get();
}

TEST(CliCancel, CtrlCAsksTheServerToCancelAndExitsWith130) {
    if (!QFile::exists(program())) GTEST_FAIL() << "vnmvadar no está construido";
    QString reason;
    test::AppServerFixture* server = cancellableServer(&reason);
    if (!server) GTEST_SKIP() << reason.toStdString();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTRA_PASSWORD"), test::kAppPassword);
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program(), {QStringLiteral("tabulate"), QStringLiteral("--server"), server->computerName(),
                        QStringLiteral("--user"), QStringLiteral("SUPERVIS")});
    ASSERT_TRUE(p.waitForStarted(10000));
    // The signal goes once a worker is inside the server function.
    for (int i = 0; i < 600 && gWorkersWaiting.load() == 0 && p.state() == QProcess::Running; ++i)
        p.waitForFinished(50);
    ASSERT_GT(gWorkersWaiting.load(), 0) << p.readAllStandardError().toStdString();
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(90000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 130) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Solicitando cancelación al servidor..."))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Proceso Cancelado."))) << out.toStdString();
}

}  // namespace

namespace {

// A run whose first range fails (the test servers' hook) tells its number and the order that
// retries it; the retry is refused to another user and, for the owner, runs the failed range
// alone and brings down the files of the whole run.
TEST_F(Cli, ARunThatFailedInPartIsFinishedByItsRetry) {
    const int expected = contractsOfMarch(server->databaseUrl());
    ASSERT_GT(expected, 3);
    CliRun failed;
    {
        qputenv("VELTRA_PRUEBA_FALLA_POSICION", "1");
        const auto unset = qScopeGuard([] { qunsetenv("VELTRA_PRUEBA_FALLA_POSICION"); });
        failed =
            vnmvadar(session() << QStringLiteral("--workers") << QStringLiteral("3"), test::kAppPassword);
    }
    EXPECT_EQ(failed.exitCode, 1) << failed.out.toStdString() << failed.err.toStdString();
    static const QRegularExpression said(QStringLiteral(
        "Proceso (\\d+) terminado con errores; para reintentar lo pendiente:\n  vnmvadar retry "
        "--run (\\d+) --server (\\S+) --user SUPERVIS --company 1\n"));
    const QRegularExpressionMatch m = said.match(failed.out);
    ASSERT_TRUE(m.hasMatch()) << failed.out.toStdString();
    const QString run = m.captured(1);
    EXPECT_EQ(m.captured(2), run);
    EXPECT_EQ(m.captured(3), server->computerName());

    const auto retry = [&](const QString& user, const QStringList& more) {
        return vnmvadar(
            QStringList{QStringLiteral("retry"), QStringLiteral("--run"), run, QStringLiteral("--server"),
                        server->computerName(), QStringLiteral("--user"), user, QStringLiteral("--company"),
                        QStringLiteral("1")} +
                more,
            test::kAppPassword);
    };
    const CliRun other = retry(QStringLiteral("NOMINA"), {});
    EXPECT_EQ(other.exitCode, 1) << other.out.toStdString() << other.err.toStdString();
    EXPECT_TRUE(other.err.contains(
        QStringLiteral("El proceso %1 es del usuario SUPERVIS: solo él puede reintentarlo").arg(run)))
        << other.err.toStdString();

    // a movement added since to an employee of the failed range: refused unless allowed
    db::Connection c(db::DatabaseUrl::parse(server->databaseUrl()));
    const data::Packet first = c.select(QStringLiteral(
        "SELECT A.COD_EMPL, A.NRO_CONT FROM NM_CONTR A WHERE A.COD_EMPR = 1 AND EXISTS (SELECT 1 FROM "
        "NM_ACUMU "
        "C WHERE C.COD_EMPR = 1 AND C.COD_EMPL = A.COD_EMPL AND C.NRO_CONT = A.NRO_CONT AND C.FEC_ACUM >= "
        "'2024-03-01 00:00:00' AND C.FEC_ACUM <= '2024-03-31 00:00:00') ORDER BY A.COD_EMPL, A.NRO_CONT"));
    ASSERT_FALSE(first.rows.isEmpty());
    const auto added = qScopeGuard(
        [&] { c.execute(QStringLiteral("DELETE FROM NM_ACUMU WHERE COD_EMPR = 1 AND COD_CONC = 9997")); });
    c.execute(QStringLiteral(
                  "INSERT INTO NM_ACUMU (COD_EMPR, COD_EMPL, NRO_CONT, FEC_ACUM, TIP_NOMI, COD_CONC, "
                  "SEC_CONC, TIP_CONC, CAN_CONC, VAL_CONC, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, :E, "
                  ":C, '2024-03-12 00:00:00', 'N', 9997, 1, 'D', 1, 100, 'PRUEBA', '2024-03-12 00:00:00', "
                  "'A')"),
              {{QStringLiteral("E"), data::FieldType::Float, first.rows[0][0]},
               {QStringLiteral("C"), data::FieldType::String, first.rows[0][1].toString().trimmed()}});
    const CliRun changed = retry(QStringLiteral("SUPERVIS"), {});
    EXPECT_EQ(changed.exitCode, 1) << changed.out.toStdString() << changed.err.toStdString();
    EXPECT_TRUE(
        changed.err.contains(QStringLiteral("Los movimientos del período cambiaron desde el primer intento")))
        << changed.err.toStdString();
    EXPECT_TRUE(changed.err.contains(QStringLiteral("Use --allow-changed para reintentarlo de todos modos")))
        << changed.err.toStdString();

    const QString out = test::tempDir(QStringLiteral("cli_reintento"));
    const CliRun done =
        retry(QStringLiteral("SUPERVIS"), {QStringLiteral("--allow-changed"), QStringLiteral("--out"), out});
    ASSERT_EQ(done.exitCode, 0) << done.out.toStdString() << done.err.toStdString();
    EXPECT_TRUE(done.out.contains(
        QStringLiteral("Proceso %1 completo; rangos reintentados: 1, correos enviados: 0").arg(run)))
        << done.out.toStdString();
    EXPECT_TRUE(done.out.contains(QStringLiteral("Descarga Terminada."))) << done.out.toStdString();
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("Desprendible_*.pdf")}, QDir::Files).size(), expected);
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("Resumen_*.pdf")}, QDir::Files).size(), 1);
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.csv")}, QDir::Files).size(), 1);

    // the folder came down and went: the run is no more
    const CliRun again = retry(QStringLiteral("SUPERVIS"), {});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("No existe el proceso %1").arg(run)))
        << again.err.toStdString();
}

TEST(CliHelp, RetryTakesItsRunAndNoneOfTheRunsParameters) {
    const CliRun help = vnmvadar({QStringLiteral("retry"), QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* text : {"Uso: vnmvadar retry --run N --user USUARIO", "--allow-changed"})
        EXPECT_TRUE(help.out.contains(QString::fromUtf8(text))) << text;
    const CliRun noRun = vnmvadar({QStringLiteral("retry"), QStringLiteral("--user"), QStringLiteral("X")});
    EXPECT_EQ(noRun.exitCode, 2);
    EXPECT_TRUE(noRun.err.contains(QStringLiteral("Error: falta --run"))) << noRun.err.toStdString();
    const CliRun withDates = vnmvadar({QStringLiteral("retry"), QStringLiteral("--user"), QStringLiteral("X"),
                                       QStringLiteral("--run"), QStringLiteral("3"), QStringLiteral("--from"),
                                       QStringLiteral("2024-03-01")});
    EXPECT_EQ(withDates.exitCode, 2);
    EXPECT_TRUE(withDates.err.contains(QStringLiteral("--from no es una opción de retry")))
        << withDates.err.toStdString();
}

}  // namespace

namespace {

// What differs between two runs of the same data on the same day: the PDF writers' creation
// stamps and the document identifiers made from them; the spreadsheet is compressed and compared
// through its CSV twin.
QByteArray withoutStamps(const QString& path) {
    if (path.endsWith(QStringLiteral(".xlsx"))) return QByteArray();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("sin abrir");
    static const QRegularExpression stamps(
        QStringLiteral("/(CreationDate|ModDate) *\\(D:[0-9+\\-Z']*\\)|/ID *\\[[^\\]]*\\]"));
    QString text = QString::fromLatin1(f.readAll());
    text.replace(stamps, QString());
    return text.toLatin1();
}

// Waits (a minute at most) for the condition, answering it.
template <typename F>
bool waitFor(F condition) {
    for (int i = 0; i < 1200; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// A run whose client is killed (SIGKILL) while a range is under way stays open on the server; its
// retry is refused while that range's worker is at work, and once it ends the retry closes the run
// and brings down the files one clean run makes.
TEST(CliKilled, ARunWhoseClientWasKilledIsClosedByItsRetry) {
    if (!QFile::exists(program())) GTEST_FAIL() << "vnmvadar no está construido";
    for (const test::ServerDb kind : {test::ServerDb::SQLite, test::ServerDb::PostgreSQL}) {
        SCOPED_TRACE(kind == test::ServerDb::SQLite ? "SQLite" : "PostgreSQL");
        QString reason;
        test::AppServerFixture* server = cliServer(&reason, kind);
        if (!server) {
            std::cout << "[  OMITIDO ] " << reason.toStdString() << "\n";
            continue;
        }
        const QStringList login{QStringLiteral("--server"),  server->computerName(),
                                QStringLiteral("--user"),    QStringLiteral("SUPERVIS"),
                                QStringLiteral("--company"), QStringLiteral("1")};
        const QString clean = test::tempDir(QStringLiteral("cli_limpio"));
        const CliRun first = vnmvadar(
            QStringList{QStringLiteral("tabulate")} + login +
                QStringList{QStringLiteral("--workers"), QStringLiteral("3"), QStringLiteral("--out"), clean},
            test::kAppPassword);
        ASSERT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();

        const QString hold = QDir(test::tempDir(QStringLiteral("cli_retener"))).filePath(QStringLiteral("r"));
        {
            QFile f(hold);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        qputenv("VELTRA_PRUEBA_RETENER_POSICION", "1");
        qputenv("VELTRA_PRUEBA_RETENER_ARCHIVO", hold.toUtf8());
        const auto unset = qScopeGuard([&] {
            qunsetenv("VELTRA_PRUEBA_RETENER_POSICION");
            qunsetenv("VELTRA_PRUEBA_RETENER_ARCHIVO");
            QFile::remove(hold);
        });
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELTRA_PASSWORD"), test::kAppPassword);
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(program(), QStringList{QStringLiteral("tabulate")} + login +
                               QStringList{QStringLiteral("--workers"), QStringLiteral("3")});
        ASSERT_TRUE(p.waitForStarted(10000));
        const QString held = hold + QStringLiteral(".retenido");
        for (int i = 0; i < 1200 && !QFile::exists(held) && p.state() == QProcess::Running; ++i)
            p.waitForFinished(50);
        ASSERT_TRUE(QFile::exists(held)) << p.readAllStandardError().toStdString();
        ::kill(pid_t(p.processId()), SIGKILL);
        ASSERT_TRUE(p.waitForFinished(10000));

        db::Connection c(db::DatabaseUrl::parse(server->databaseUrl()));
        const QString run =
            c.scalar(QStringLiteral("SELECT MAX(ID_EJEC) FROM SV_EJECU WHERE COD_USUA = 'SUPERVIS'"))
                .toString();
        ASSERT_FALSE(run.isEmpty());
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT EST_EJEC FROM SV_EJECU WHERE ID_EJEC = ") + run)
                      .toString()
                      .trimmed(),
                  QStringLiteral("A"))
            << "the close never came";
        const auto retry = [&](const QStringList& more) {
            return vnmvadar(QStringList{QStringLiteral("retry"), QStringLiteral("--run"), run} + login + more,
                            test::kAppPassword);
        };
        // the held range's worker is still at work: not yet
        const CliRun early = retry({});
        EXPECT_EQ(early.exitCode, 1) << early.out.toStdString();
        EXPECT_TRUE(early.err.contains(QStringLiteral("rangos en curso en el servidor")))
            << early.err.toStdString();

        QFile::remove(hold);
        const QString underWay =
            QStringLiteral("SELECT COUNT(*) FROM SV_EJRAN WHERE ID_EJEC = %1 AND EST_RANG <> 'T'").arg(run);
        ASSERT_TRUE(waitFor([&] { return c.scalar(underWay).toInt() == 0; }));

        const QString out = test::tempDir(QStringLiteral("cli_cliente_muerto"));
        const CliRun done = retry({QStringLiteral("--out"), out});
        ASSERT_EQ(done.exitCode, 0) << done.out.toStdString() << done.err.toStdString();
        EXPECT_TRUE(done.out.contains(
            QStringLiteral("Proceso %1 completo; rangos reintentados: 0, correos enviados: 0").arg(run)))
            << done.out.toStdString();
        const QStringList names = QDir(clean).entryList(QDir::Files, QDir::Name);
        ASSERT_FALSE(names.isEmpty());
        EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name), names);
        for (const QString& n : names)
            EXPECT_EQ(withoutStamps(QDir(out).filePath(n)), withoutStamps(QDir(clean).filePath(n)))
                << n.toStdString();
    }
}

}  // namespace

namespace {

// A run whose server (on SQLite, one server) is killed while a range is under way, its client
// killed too: after the restart the range has no worker, and the retry runs it again and closes
// the run with the files of one clean run.
TEST(CliKilled, ARunWhoseServerWasKilledIsFinishedByItsRetryAfterTheRestart) {
    if (!QFile::exists(program())) GTEST_FAIL() << "vnmvadar no está construido";
    const QString file =
        QDir(test::tempDir(QStringLiteral("cli_reinicio"))).filePath(QStringLiteral("demo.db"));
    {
        QString o, e;
        QTextStream out(&o), err(&e);
        ASSERT_EQ(
            server::InitCommand::run({QStringLiteral("--db"), QStringLiteral("sqlite:") + file,
                                      QStringLiteral("--demo"), QStringLiteral("--employees"),
                                      QStringLiteral("20"), QStringLiteral("--password"), test::kAppPassword},
                                     out, err),
            0)
            << e.toStdString();
    }
    const QString url = QStringLiteral("sqlite:") + file;
    const QString files = test::tempDir(QStringLiteral("cli_reinicio_archivos"));
    const QStringList serve{QStringLiteral("--alias"), test::kAppAlias + QLatin1Char('=') + url,
                            QStringLiteral("--files"), files};
    const QString hold =
        QDir(test::tempDir(QStringLiteral("cli_reinicio_retener"))).filePath(QStringLiteral("r"));
    qputenv("VELTRA_PRUEBA_RETENER_POSICION", "1");
    qputenv("VELTRA_PRUEBA_RETENER_ARCHIVO", hold.toUtf8());
    const auto unset = qScopeGuard([&] {
        qunsetenv("VELTRA_PRUEBA_RETENER_POSICION");
        qunsetenv("VELTRA_PRUEBA_RETENER_ARCHIVO");
        QFile::remove(hold);
    });
    // the month `init --demo` fills: the current one
    const QDate today = QDate::currentDate();
    const QDate monthStart(today.year(), today.month(), 1);
    const auto login = [&](const test::ServerProcess& s) {
        return QStringList{
            QStringLiteral("--server"),  s.computerName(),
            QStringLiteral("--user"),    QStringLiteral("SUPERVIS"),
            QStringLiteral("--company"), QStringLiteral("1"),
            QStringLiteral("--from"),    monthStart.toString(Qt::ISODate),
            QStringLiteral("--to"),      monthStart.addMonths(1).addDays(-1).toString(Qt::ISODate)};
    };
    const QString clean = test::tempDir(QStringLiteral("cli_reinicio_limpio"));
    QString run;
    {
        test::ServerProcess first(url, serve);
        ASSERT_GT(first.port(), 0);
        const CliRun ref = vnmvadar(
            QStringList{QStringLiteral("tabulate")} + login(first) +
                QStringList{QStringLiteral("--workers"), QStringLiteral("3"), QStringLiteral("--out"), clean},
            test::kAppPassword);
        ASSERT_EQ(ref.exitCode, 0) << ref.out.toStdString() << ref.err.toStdString();
        {
            QFile f(hold);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELTRA_PASSWORD"), test::kAppPassword);
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(program(), QStringList{QStringLiteral("tabulate")} + login(first) +
                               QStringList{QStringLiteral("--workers"), QStringLiteral("3")});
        ASSERT_TRUE(p.waitForStarted(10000));
        const QString held = hold + QStringLiteral(".retenido");
        for (int i = 0; i < 1200 && !QFile::exists(held) && p.state() == QProcess::Running; ++i)
            p.waitForFinished(50);
        ASSERT_TRUE(QFile::exists(held)) << p.readAllStandardError().toStdString();
        db::Connection c(db::DatabaseUrl::parse(url));
        run = c.scalar(QStringLiteral("SELECT MAX(ID_EJEC) FROM SV_EJECU")).toString();
        ASSERT_FALSE(run.isEmpty());
        const QString open =
            QStringLiteral("SELECT COUNT(*) FROM SV_EJRAN WHERE ID_EJEC = %1 AND EST_RANG <> 'T'").arg(run);
        ASSERT_TRUE(waitFor([&] { return c.scalar(open).toInt() == 1; })) << "the other ranges end";
        first.kill();
        if (p.state() != QProcess::NotRunning) ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(10000);
    }
    QFile::remove(hold);
    test::ServerProcess again(url, serve);
    ASSERT_GT(again.port(), 0);
    const QString out = test::tempDir(QStringLiteral("cli_reinicio_reintento"));
    const CliRun done = vnmvadar(
        QStringList{QStringLiteral("retry"), QStringLiteral("--run"), run, QStringLiteral("--server"),
                    again.computerName(), QStringLiteral("--user"), QStringLiteral("SUPERVIS"),
                    QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--out"), out},
        test::kAppPassword);
    ASSERT_EQ(done.exitCode, 0) << done.out.toStdString() << done.err.toStdString();
    EXPECT_TRUE(done.out.contains(
        QStringLiteral("Proceso %1 completo; rangos reintentados: 1, correos enviados: 0").arg(run)))
        << done.out.toStdString();
    const QStringList names = QDir(clean).entryList(QDir::Files, QDir::Name);
    ASSERT_GT(names.size(), 3);
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name), names);
    for (const QString& n : names)
        EXPECT_EQ(withoutStamps(QDir(out).filePath(n)), withoutStamps(QDir(clean).filePath(n)))
            << n.toStdString();
}

}  // namespace
