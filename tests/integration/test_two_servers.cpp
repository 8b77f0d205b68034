// Two application servers on one PostgreSQL database and one shared files folder, behind nginx
// with a round-robin upstream: every piece of a run's state lives in the database or the folder,
// so a tabulation whose calls alternate between the servers leaves the same files as one run
// against a single server; killing one server mid-run fails the calls it was answering, the other
// goes on serving, and a new run succeeds.
#include "platform/db/connection.h"
#include "platform/db/database_url.h"
#include "platform/error.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/rpc/server_registry.h"
#include "protocol/packed_params.h"
#include "support/appserver_fixture.h"
#include "support/postgres_server.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>
#include <future>
#include <thread>

using namespace veltra;

namespace {

// Set by init when the database is created and used by each login afterwards, both from the
// command line and in the test itself.
const QString kPassword = QStringLiteral("Clave-De-Prueba-2-Servidores");

QString appserver() {
    return QDir(test::binaryDir()).filePath(QStringLiteral("server/veltra-appserver"));
}

// Asks the system for a port by listening on 0 and gives it up on return. Only nginx needs this,
// since its number must be in the configuration before it starts; the application servers listen
// on 0 and print the port they got.
int freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The password variable is removed so that one set in the developer's shell does not reach the
// child processes. tabulate() adds its own afterwards.
QProcessEnvironment environment(const QString& root) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTRA_ROOT"), root);
    env.remove(QStringLiteral("VELTRA_PASSWORD"));
    return env;
}

// One `veltra-appserver serve` of the shared database and folder.
class ServerProcess {
  public:
    // The constructor returns once the server has printed its port. If it never does, port() stays
    // 0 and output() holds what the process said, so callers check the port before going on.
    ServerProcess(const QString& url, const QString& files, const QString& root) {
        proc_.setProcessEnvironment(environment(root));
        proc_.setProgram(appserver());
        proc_.setArguments({"serve", "--db", url, "--alias", "VELTRA=" + url, "--listen", "127.0.0.1:0",
                            "--files", files, "--workers", "4", "--test-functions"});
        // With both streams merged, the port line is found whichever one it is written to, and
        // error text ends up in output() as well.
        proc_.setProcessChannelMode(QProcess::MergedChannels);
        proc_.start();
        if (!proc_.waitForStarted(10000)) return;
        static const QRegularExpression listening(
            QStringLiteral("escuchando en http://127\\.0\\.0\\.1:(\\d+)"));
        QByteArray seen;
        // The line can arrive in pieces, so the output is gathered and searched again after each
        // read. The loop also ends when the process exits or stays silent for 30 seconds.
        while (port_ == 0 && proc_.waitForReadyRead(30000)) {
            seen += proc_.readAll();
            const auto m = listening.match(QString::fromUtf8(seen));
            if (m.hasMatch()) port_ = m.captured(1).toInt();
        }
        output_ = QString::fromUtf8(seen);
    }
    ~ServerProcess() { kill(); }
    int port() const { return port_; }
    const QString& output() const { return output_; }
    void kill() {
        // The test kills one server by hand and the destructor calls this again, so a second call
        // must do nothing.
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.kill();
        proc_.waitForFinished(5000);
    }

  private:
    QProcess proc_;
    int port_ = 0;
    QString output_;
};

// nginx on loopback in front of the servers, one worker process so that round robin is strict.
class Balancer {
  public:
    // Writes a configuration into a folder of its own, starts nginx on it and waits for the port
    // to answer. Each early return leaves ready() false.
    Balancer(const QList<int>& upstreams) : dir_(test::tempDir(QStringLiteral("nginx"))) {
        port_ = freePort();
        QString servers;
        for (int p : upstreams)
            servers += QStringLiteral("    server 127.0.0.1:%1 max_fails=1 fail_timeout=30s;\n").arg(p);
        // "daemon off" keeps nginx as the direct child, so QProcess can stop it. The temporary
        // paths stay in the test's folder because the built-in ones may not be writable. When run
        // as root, the worker is told to stay root; by default it would change to a user who may
        // not enter that folder. One failed attempt takes a server out of the rotation for 30
        // seconds.
        const QString conf =
            QStringLiteral(
                "%1worker_processes 1;\ndaemon off;\npid %2/nginx.pid;\nerror_log %2/error.log;\n"
                "events { worker_connections 512; }\n"
                "http {\n"
                "  log_format upstream '$upstream_addr $status';\n"
                "  access_log %2/access.log upstream;\n"
                "  client_body_temp_path %2/body; proxy_temp_path %2/proxy;\n"
                "  fastcgi_temp_path %2/fcgi; uwsgi_temp_path %2/uwsgi; scgi_temp_path %2/scgi;\n"
                "  upstream veltra {\n%3  }\n"
                "  server {\n"
                "    listen 127.0.0.1:%4;\n"
                "    client_max_body_size 64m;\n"
                "    location / {\n"
                "      proxy_pass http://veltra;\n"
                "      proxy_http_version 1.1;\n"
                "      proxy_set_header Connection \"\";\n"
                "      proxy_read_timeout 600s;\n"
                "    }\n"
                "  }\n"
                "}\n")
                .arg(geteuid() == 0 ? QStringLiteral("user root;\n") : QString(), dir_, servers)
                .arg(port_);
        QFile f(dir_ + "/nginx.conf");
        f.open(QIODevice::WriteOnly);
        f.write(conf.toUtf8());
        // The file must be closed before nginx starts, or part of the text could still be in the
        // buffer.
        f.close();
        proc_.setProgram(QStringLiteral("/usr/sbin/nginx"));
        proc_.setArguments({"-p", dir_, "-c", dir_ + "/nginx.conf"});
        proc_.setProcessChannelMode(QProcess::MergedChannels);
        proc_.start();
        if (!proc_.waitForStarted(5000)) return;
        // ready once it accepts connections
        for (int i = 0; i < 100 && !ready_; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(port_));
            ready_ = s.waitForConnected(100);
            if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~Balancer() {
        // A polite stop comes first because it lets the master process end its worker. A master
        // killed outright would leave the worker holding the port.
        proc_.terminate();
        if (!proc_.waitForFinished(5000)) proc_.kill();
    }
    bool ready() const { return ready_; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    // The upstream each request went to, in order.
    QStringList upstreamsUsed() const {
        QFile f(dir_ + "/access.log");
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList out;
        for (const QString& l : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts))
            out << l.section(' ', 0, 0);
        return out;
    }
    QString errors() const {
        QFile f(dir_ + "/error.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

  private:
    QString dir_;
    int port_ = 0;
    bool ready_ = false;
    QProcess proc_;
};

struct CliRun {
    // Stays at -1 when the program could not be started, so that case never looks like a success.
    int exitCode = -1;
    QString out, err;
};

// vnmvadar with ORDER ("tabulate", "retry") on the month of today, as SUPERVIS of company 1.
QStringList vnmvadarArguments(const QString& order, const QString& server, const QStringList& more) {
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    QStringList args{order, "--server", server, "--alias", "VELTRA", "--user", "SUPERVIS", "--company", "1"};
    if (order == QLatin1String("tabulate"))
        args << QStringList{"--from", first.toString("yyyy-MM-dd"), "--to",
                            first.addMonths(1).addDays(-1).toString("yyyy-MM-dd")};
    return args + more;
}

CliRun vnmvadar(const QString& root, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = environment(root);
    env.insert(QStringLiteral("VELTRA_PASSWORD"), kPassword);
    p.setProcessEnvironment(env);
    p.setProgram(QDir(test::binaryDir()).filePath(QStringLiteral("apps/vnmvadar")));
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    CliRun r;
    if (!p.waitForStarted(10000)) return r;
    p.waitForFinished(300000);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// What differs between two runs of the same data on the same day: the PDF writers' creation
// stamps and the document identifiers made from them; the spreadsheet is compressed (its CSV twin
// is compared).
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

CliRun tabulate(const QString& server, const QString& root, const QString& out) {
    QProcess p;
    QProcessEnvironment env = environment(root);
    // The password goes through the environment, which keeps it off the command line.
    env.insert(QStringLiteral("VELTRA_PASSWORD"), kPassword);
    p.setProcessEnvironment(env);
    p.setProgram(QDir(test::binaryDir()).filePath(QStringLiteral("apps/vnmvadar")));
    const QDate today = QDate::currentDate();
    // The period is the whole current month: the first day plus one month minus one day. In
    // February 2024 that is 2024-02-01, then 2024-03-01, then 2024-02-29, so month lengths and
    // leap years need no table.
    const QDate first(today.year(), today.month(), 1);
    p.setArguments({"tabulate", "--server", server, "--alias", "VELTRA", "--user", "SUPERVIS", "--company",
                    "1", "--from", first.toString("yyyy-MM-dd"), "--to",
                    first.addMonths(1).addDays(-1).toString("yyyy-MM-dd"), "--out", out});
    // With no input to read, a program that asks a question gets end of file and does not wait
    // until the time runs out.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    CliRun r;
    if (!p.waitForStarted(10000)) return r;
    p.waitForFinished(300000);
    // After a crash the exit code has no meaning, so it is reported as -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The run's files by name (the statements' issue date is the same day for both runs) and the CSV.
struct Outputs {
    QStringList names;
    QByteArray csv;
};
Outputs outputsOf(const QString& folder) {
    Outputs o;
    // Sorted by name so that two folders can be compared as lists, whatever order the file system
    // gives.
    o.names = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& n : o.names)
        if (n.endsWith(".csv")) {
            // Only the CSV is read. The other files are compared by name alone, as their contents
            // are not kept.
            QFile f(QDir(folder).filePath(n));
            if (f.open(QIODevice::ReadOnly)) o.csv = f.readAll();
        }
    return o;
}

// Opens the connection without logging in, so each caller decides which kind of login follows.
std::unique_ptr<rpc::DCOMConnection> connectTo(const QString& address) {
    auto c = std::make_unique<rpc::DCOMConnection>();
    c->setComputerName(address);
    c->setServerGUID(QString::fromLatin1(rpc::ServerRegistry::kModuleClassId));
    c->Open();
    return c;
}

class TwoServers : public ::testing::Test {
  protected:
    // Prepares one database and one files folder for the suite. What cannot be prepared is written
    // to skip_, and SetUp then skips the tests with that text; the cheap check for nginx comes
    // before any database is made.
    static void SetUpTestSuite() {
        if (!QFile::exists("/usr/sbin/nginx")) {
            skip_ = "nginx no está instalado";
            return;
        }
        test::PostgresServer& pg = test::PostgresServer::instance();
        if (!pg.available()) {
            skip_ = pg.reason();
            return;
        }
        url_ = pg.createDatabase(QStringLiteral("dos_servidores"));
        if (url_.isEmpty()) {
            skip_ = pg.reason();
            return;
        }
        root_ = test::tempDir(QStringLiteral("dos_servidores_raiz"));
        // Both servers are given this same folder; a file written by one must be found by the
        // other when the next call lands there.
        files_ = root_ + "/files";
        QProcess init;
        init.setProcessEnvironment(environment(root_));
        init.setProcessChannelMode(QProcess::MergedChannels);
        // Has to finish before any server starts, since it creates the tables, the demo data and
        // the password they work with.
        init.start(appserver(),
                   {"init", "--db", url_, "--demo", "--employees", "40", "--password", kPassword});
        init.waitForFinished(180000);
        if (init.exitCode() != 0) skip_ = "init: " + QString::fromUtf8(init.readAll());
    }
    void SetUp() override {
        if (!skip_.isEmpty()) GTEST_SKIP() << skip_.toStdString();
    }

    static inline QString skip_, url_, root_, files_;
};

TEST_F(TwoServers, aRunWhoseCallsAlternateLeavesTheSameFilesAsOneServerAndSurvivesLosingOne) {
    // started one after the other, as an installation would bring them up
    ServerProcess a(url_, files_, root_);
    ASSERT_GT(a.port(), 0) << a.output().toStdString();
    ServerProcess b(url_, files_, root_);
    ASSERT_GT(b.port(), 0) << b.output().toStdString();
    Balancer nginx({a.port(), b.port()});
    ASSERT_TRUE(nginx.ready()) << nginx.errors().toStdString();

    // the reference: one run against one server
    const QString alone = test::tempDir("uno_solo");
    const CliRun ref = tabulate(QStringLiteral("127.0.0.1:%1").arg(a.port()), root_, alone);
    ASSERT_EQ(ref.exitCode, 0) << ref.out.toStdString() << ref.err.toStdString();

    const QString balanced = test::tempDir("balanceado");
    const CliRun r = tabulate(nginx.address(), root_, balanced);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString() << nginx.errors().toStdString();
    const QStringList used = nginx.upstreamsUsed();
    EXPECT_TRUE(used.contains(QStringLiteral("127.0.0.1:%1").arg(a.port()))) << used.join(' ').toStdString();
    EXPECT_TRUE(used.contains(QStringLiteral("127.0.0.1:%1").arg(b.port()))) << used.join(' ').toStdString();
    const Outputs one = outputsOf(alone), two = outputsOf(balanced);
    EXPECT_GT(one.names.size(), 3);
    EXPECT_EQ(two.names, one.names);
    EXPECT_FALSE(one.csv.isEmpty());
    EXPECT_EQ(two.csv, one.csv) << "the same totals, row for row";

    // four long worker calls of one run, started in turn so that round robin gives each server two;
    // one server dies while they run
    auto form = connectTo(nginx.address());
    const test::AppServerFixture::Login login = test::AppServerFixture::login(
        *form, test::AppServerFixture::loginArray("SUPERVIS", 1, kPassword, false, "VELTRA"));
    ASSERT_EQ(login.code, 0) << login.error.toStdString();
    const int run = login.output.value(12).toInt();
    std::vector<std::unique_ptr<rpc::DCOMConnection>> workers;
    for (int i = 0; i < 4; ++i) {
        workers.push_back(connectTo(nginx.address()));
        ASSERT_EQ(
            test::AppServerFixture::login(
                *workers.back(), test::AppServerFixture::loginArray("SUPERVIS", 1, kPassword, true, "VELTRA"))
                .code,
            0);
    }
    std::vector<std::future<bool>> calls;
    for (int i = 0; i < 4; ++i) {
        VariantArray in = protocol::SpecialParams::pack({{"PruebaEsperaMs", Variant(200)}});
        protocol::SpecialParams::append(in, "<%__SESSIONID%>", QString::number(run));
        protocol::SpecialParams::append(in, "<%__THREADID%>", QString::number(i + 1));
        protocol::SpecialParams::append(in, "<%__IDXMINIMO%>", QString::number(i * 20 + 1));
        protocol::SpecialParams::append(in, "<%__IDXMAXIMO%>", QString::number(i * 20 + 20));
        rpc::DCOMConnection* w = workers[size_t(i)].get();
        calls.push_back(std::async(std::launch::async, [w, in] {
            try {
                return test::AppServerFixture::generic(*w, "Procesar", in).code == 0;
            } catch (const Error&) {
                return false;
            }
        }));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    b.kill();
    int ok = 0, failed = 0;
    for (auto& c : calls) (c.get() ? ok : failed)++;
    EXPECT_GE(failed, 1) << "the calls the killed server was answering end with errors";
    EXPECT_GE(ok, 1) << "the other server's calls finish";

    // the survivor serves a whole new run alone
    const QString after = test::tempDir("tras_la_caida");
    const CliRun again = tabulate(nginx.address(), root_, after);
    ASSERT_EQ(again.exitCode, 0) << again.out.toStdString() << again.err.toStdString();
    EXPECT_EQ(outputsOf(after).csv, one.csv);
}

// A run whose server is killed (SIGKILL) while one of its ranges is under way, its client killed
// too: the range is left under way with no worker (its server's connections, and the lock they
// held, are gone), and a retry through the other server of the installation finds the run and its
// folder, runs that range again and closes the run with the files of one clean run.
TEST_F(TwoServers, aRunWhoseServerDiedIsFinishedByItsRetryOnTheOtherServer) {
    const QString hold = QDir(test::tempDir(QStringLiteral("retener"))).filePath(QStringLiteral("r"));
    qputenv("VELTRA_PRUEBA_RETENER_POSICION", "1");
    qputenv("VELTRA_PRUEBA_RETENER_ARCHIVO", hold.toUtf8());
    const auto unset = qScopeGuard([&] {
        qunsetenv("VELTRA_PRUEBA_RETENER_POSICION");
        qunsetenv("VELTRA_PRUEBA_RETENER_ARCHIVO");
        QFile::remove(hold);
    });
    ServerProcess a(url_, files_, root_);
    ASSERT_GT(a.port(), 0) << a.output().toStdString();
    ServerProcess b(url_, files_, root_);
    ASSERT_GT(b.port(), 0) << b.output().toStdString();
    const QString atA = QStringLiteral("127.0.0.1:%1").arg(a.port());
    const QString atB = QStringLiteral("127.0.0.1:%1").arg(b.port());

    const QString clean = test::tempDir("limpio");
    const CliRun ref =
        vnmvadar(root_, vnmvadarArguments("tabulate", atB, {"--workers", "3", "--out", clean}));
    ASSERT_EQ(ref.exitCode, 0) << ref.out.toStdString() << ref.err.toStdString();

    {
        QFile f(hold);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QProcess client;
    QProcessEnvironment env = environment(root_);
    env.insert(QStringLiteral("VELTRA_PASSWORD"), kPassword);
    client.setProcessEnvironment(env);
    client.setStandardInputFile(QProcess::nullDevice());
    client.start(QDir(test::binaryDir()).filePath(QStringLiteral("apps/vnmvadar")),
                 vnmvadarArguments("tabulate", atA, {"--workers", "3"}));
    ASSERT_TRUE(client.waitForStarted(10000));
    const QString held = hold + QStringLiteral(".retenido");
    for (int i = 0; i < 1200 && !QFile::exists(held) && client.state() == QProcess::Running; ++i)
        client.waitForFinished(50);
    ASSERT_TRUE(QFile::exists(held)) << client.readAllStandardError().toStdString();
    db::Connection c(db::DatabaseUrl::parse(url_));
    const QString run = c.scalar(QStringLiteral("SELECT MAX(ID_EJEC) FROM SV_EJECU")).toString();
    ASSERT_FALSE(run.isEmpty());
    // the other ranges end; then the server dies with the held one under way, and its client
    const QString open =
        QStringLiteral("SELECT COUNT(*) FROM SV_EJRAN WHERE ID_EJEC = %1 AND EST_RANG <> 'T'").arg(run);
    for (int i = 0; i < 1200 && c.scalar(open).toInt() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // while its worker holds it, the other server sees the range at work
    const CliRun early = vnmvadar(root_, vnmvadarArguments("retry", atB, {"--run", run}));
    EXPECT_EQ(early.exitCode, 1) << early.out.toStdString();
    EXPECT_TRUE(early.err.contains(QStringLiteral("rangos en curso en el servidor")))
        << early.err.toStdString();
    a.kill();
    if (client.state() != QProcess::NotRunning) ::kill(pid_t(client.processId()), SIGKILL);
    client.waitForFinished(10000);
    EXPECT_EQ(
        c.scalar(
             QStringLiteral("SELECT COUNT(*) FROM SV_EJRAN WHERE ID_EJEC = %1 AND EST_RANG = 'C'").arg(run))
            .toInt(),
        1)
        << "left under way";
    // The dead server's connections go, and their locks with them: ended here and waited for (as
    // PostgreSQL ends them itself once it reads their closed sockets).
    c.execute(
        QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_locks WHERE locktype = 'advisory' "
                       "AND pid <> pg_backend_pid()"));
    ASSERT_EQ(c.scalar("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory'").toInt(), 0);

    const QString out = test::tempDir("reintento_en_b");
    const CliRun done = vnmvadar(root_, vnmvadarArguments("retry", atB, {"--run", run, "--out", out}));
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
