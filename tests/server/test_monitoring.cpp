// The server as a monitor sees it: /health without a session (503 when its database is gone),
// /metrics read by a Prometheus text parser we did not write (npm's parse-prometheus-text-format)
// and moving as a run happens, on the main listener or one of its own; and `serve`'s guard against
// plain HTTP beyond loopback, its certificate command, its configuration file and its log lines.
#include "server/app/listen_policy.h"
#include "server/test_tabulation_fixture.h"
#include "support/appserver_fixture.h"
#include "support/postgres_server.h"
#include "support/testenv.h"

#include <httplib.h>
#include <sys/stat.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>

namespace veltra::test {
namespace {

// npm's parser, installed once into the build folder; empty (and why) when it cannot be had.
QString parserModules(QString* reason) {
    // The result is kept for the whole process, failure included: a first call that finds no npm
    // makes the later ones return the empty folder and the same reason at once, without another
    // install.
    static QString folder, why;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        const QString npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
        const QString dir = QDir(binaryDir()).filePath(QStringLiteral("node-prometheus"));
        // The lock file stands beside the folder, so test processes that share the build folder do
        // not install into it at the same time. It is released when the lock object goes out of
        // scope.
        QLockFile lock(dir + QStringLiteral(".lock"));
        // With 0 a lock is not taken for abandoned because of its age. Qt's default of 30 seconds
        // is shorter than an install may last, as the wait below allows 300 seconds.
        lock.setStaleLockTime(0);
        if (node.isEmpty() || npm.isEmpty()) {
            why = QStringLiteral("node o npm no están instalados");
        } else {
            lock.lock();
            // This is checked with the lock held, because another process may have finished the
            // install while this one was waiting.
            if (QFile::exists(dir +
                              QStringLiteral("/node_modules/parse-prometheus-text-format/package.json"))) {
                folder = dir;
            } else {
                QDir().mkpath(dir);
                QProcess p;
                p.setWorkingDirectory(dir);
                p.start(npm, {"install", "--no-audit", "--no-fund", "--prefix", dir,
                              "parse-prometheus-text-format@1"});
                // A timeout and a failed install are treated alike: the folder stays empty and the
                // reason carries the last 300 characters of npm's error output.
                if (!p.waitForFinished(300000) || p.exitCode() != 0)
                    why = QStringLiteral("npm no pudo instalar parse-prometheus-text-format: ") +
                          QString::fromUtf8(p.readAllStandardError()).right(300);
                else
                    folder = dir;
            }
        }
    }
    // Callers that need no reason pass null. On success the reason is an empty text.
    if (reason) *reason = why;
    return folder;
}

// The page's families by name, as the parser read them.
QMap<QString, QJsonObject> parsePage(const QByteArray& page) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The script lives in the source tree and the module in the build folder, so node has to be
    // told where to look. The folder comes from the result kept by parserModules, which the tests
    // have called before.
    env.insert(QStringLiteral("NODE_PATH"), parserModules(nullptr) + QStringLiteral("/node_modules"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("node"), {QDir(sourceDir()).filePath("tests/server/peers/prometheus_parse.js")});
    p.write(page);
    // Closing the channel gives the script the end of its input; a reader that waits for the whole
    // page would otherwise hang until the timeout.
    p.closeWriteChannel();
    // A page the parser rejects becomes an exception, so it fails the test instead of looking like
    // a page without families.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error("the parser refused the page: " + p.readAllStandardError().toStdString());
    QMap<QString, QJsonObject> families;
    // The parser prints an array of families. If a name came twice the later one would replace the
    // earlier in the map.
    for (const QJsonValue& f : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
        families.insert(f.toObject().value("name").toString(), f.toObject());
    return families;
}

// The value of a counter or gauge without labels (or with the one label given).
double valueOf(const QMap<QString, QJsonObject>& families, const QString& name, const QString& label = {},
               const QString& labelValue = {}) {
    // An unknown name gives an empty object, whose metrics list is empty too, so the loop is
    // passed over and the result is -1.
    const QJsonObject f = families.value(name);
    for (const QJsonValue& m : f.value("metrics").toArray()) {
        const QJsonObject o = m.toObject();
        // Without a label the first sample is taken. With one, samples go by until the label has
        // the wanted value, such as status 200.
        if (!label.isEmpty() && o.value("labels").toObject().value(label).toString() != labelValue) continue;
        // A histogram has a count in place of a single value, so for veltra_run_seconds the result
        // is the number of runs observed, not their seconds. The parser gives numbers as text,
        // hence the detour through a string.
        if (o.contains("count")) return o.value("count").toString().toDouble();
        return o.value("value").toString().toDouble();
    }
    // No counter can be -1, so a missing sample stays apart from one that is 0.
    return -1;
}

// Each request uses a client of its own. The result is empty when no answer came, so it has to be
// tested before its status is read wherever that can happen.
httplib::Result get(int port, const char* path) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(60, 0);
    return c.Get(path);
}

class Monitoring : public ::testing::Test {
  protected:
    void SetUp() override {
        QString reason;
        // A skip in SetUp keeps the test body from running, so the bodies may use the server
        // pointer without a check.
        if (parserModules(&reason).isEmpty()) GTEST_SKIP() << reason.toStdString();
        server = tabulationServer(ServerDb::SQLite, &reason);
        if (!server) GTEST_SKIP() << reason.toStdString();
    }
    QMap<QString, QJsonObject> metrics() {
        const auto r = get(server->server().port(), "/metrics");
        // This throws because the ASSERT macros work only in functions that return void.
        if (!r || r->status != 200) throw std::runtime_error("no /metrics page");
        EXPECT_TRUE(QByteArray::fromStdString(r->get_header_value("Content-Type")).startsWith("text/plain"));
        // The raw text is kept beside the parsed families, so a test can search it for words that
        // must not be there. Every call overwrites it with the newest page.
        page = QByteArray::fromStdString(r->body);
        return parsePage(page);
    }
    AppServerFixture* server = nullptr;
    QByteArray page;
};

TEST_F(Monitoring, healthNeedsNoSessionAndTellsNothingElse) {
    const auto r = get(server->server().port(), "/health");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
    EXPECT_EQ(o.value("status").toString(), "ok");
    // QJsonObject returns its keys sorted, so this comparison holds whatever order the server
    // writes them in, and it fails on an extra key.
    EXPECT_EQ(o.keys(), (QStringList{"database", "status"}));
    // section(':', 1) is all that follows the first colon: of a:b:c it gives b:c. The scheme may
    // therefore appear in the answer, but not the rest of the URL.
    EXPECT_FALSE(QString::fromStdString(r->body).contains(server->databaseUrl().section(':', 1)));
}

TEST_F(Monitoring, metricsParseAndMoveAsARunHappens) {
    // The counters are compared as differences between two pages, since the server may have
    // counted runs and logins before this test.
    const auto before = metrics();
    // The names are checked first because a family missing here would read as -1 below and make a
    // difference look one larger than it is.
    for (const char* name :
         {"veltra_runs_started_total", "veltra_runs_finished_total", "veltra_runs_failed_total",
          "veltra_run_seconds", "veltra_sessions_active", "veltra_db_pool_in_use", "veltra_db_pool_waiting",
          "veltra_http_requests_total", "veltra_request_bytes_in_flight", "veltra_login_refusals_total"})
        EXPECT_TRUE(before.contains(name)) << name;
    EXPECT_EQ(before.value("veltra_run_seconds").value("type").toString(), "HISTOGRAM");

    const TabulationOutcome o = runTabulation(*server, TabulationCase(), 3);
    for (const WorkerAnswer& w : o.workers) ASSERT_EQ(w.code, 0) << w.error.toStdString();
    // a refused login counts
    auto c = server->connect();
    ASSERT_NE(AppServerFixture::login(*c, AppServerFixture::loginArray("SUPERVIS", 1, "no-es-la-clave")).code,
              0);

    const auto after = metrics();
    // The run is made with 3 workers, and each is expected to count as a run of its own. At least
    // 3 are asked for, not exactly 3.
    EXPECT_GE(valueOf(after, "veltra_runs_started_total") - valueOf(before, "veltra_runs_started_total"), 3);
    EXPECT_GE(valueOf(after, "veltra_runs_finished_total") - valueOf(before, "veltra_runs_finished_total"),
              3);
    // For the histogram this compares counts of observations, so 3 means three timed runs and not
    // three seconds.
    EXPECT_GE(valueOf(after, "veltra_run_seconds") - valueOf(before, "veltra_run_seconds"), 3);
    EXPECT_GE(valueOf(after, "veltra_sessions_active"), 1);
    EXPECT_GE(valueOf(after, "veltra_login_refusals_total") - valueOf(before, "veltra_login_refusals_total"),
              1);
    // If no request had been answered with 200 before, the earlier value would be -1 and the
    // comparison would still hold.
    EXPECT_GT(valueOf(after, "veltra_http_requests_total", "status", "200"),
              valueOf(before, "veltra_http_requests_total", "status", "200"));
    // no user, company or statement on the page
    db::Connection& d = testDb(*server);
    // The company's name is read from the database, so the search below uses the text this server
    // really works with.
    const QString company =
        d.scalar(QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 1")).toString();
    // The page searched is the second one, taken after the run and the refused login, when such
    // words had their chance to reach it.
    for (const QString& secret : {QStringLiteral("SUPERVIS"), company.trimmed(), QStringLiteral("SELECT"),
                                  QStringLiteral("COD_EMPL")})
        EXPECT_FALSE(QString::fromUtf8(page).contains(secret, Qt::CaseInsensitive)) << secret.toStdString();
}

TEST(MonitoringListener, aListenerOfItsOwnKeepsMetricsOffTheMainOne) {
    QString reason;
    if (parserModules(&reason).isEmpty()) GTEST_SKIP() << reason.toStdString();
    // A metrics port of 0 asks for a separate listener on a free port; its number is then read
    // from the address the server reports.
    auto f =
        AppServerFixture::start(ServerDb::SQLite, &reason, [](server::AppConfig& c) { c.metricsPort = 0; });
    ASSERT_TRUE(f) << reason.toStdString();
    const QString address = f->server().metricsAddress();
    ASSERT_FALSE(address.isEmpty());
    // The port is what follows the last colon of the address.
    const int port = address.section(':', -1).toInt();
    ASSERT_NE(port, f->server().port());
    const auto m = get(port, "/metrics");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, 200);
    EXPECT_TRUE(parsePage(QByteArray::fromStdString(m->body)).contains("veltra_runs_started_total"));
    EXPECT_EQ(get(port, "/health")->status, 200);
    EXPECT_EQ(get(port, "/rpc")->status, 404) << "the monitor's listener serves no calls";
    // With a listener of its own /metrics leaves the main one, while /health is answered on both.
    EXPECT_EQ(get(f->server().port(), "/metrics")->status, 404);
    EXPECT_EQ(get(f->server().port(), "/health")->status, 200);
}

TEST(MonitoringHealth, answers503WhileTheDatabaseIsGone) {
    QString reason;
    auto f = AppServerFixture::start(ServerDb::PostgreSQL, &reason);
    if (!f) GTEST_SKIP() << reason.toStdString();
    const int port = f->server().port();
    ASSERT_EQ(get(port, "/health")->status, 200);
    PostgresServer& pg = PostgresServer::instance();
    const QString name = db::DatabaseUrl::parse(f->databaseUrl()).database;
    // The administrator connects to the postgres database because PostgreSQL does not rename the
    // database a session is connected to.
    db::Connection admin(db::DatabaseUrl::parse(pg.url(QStringLiteral("postgres"))));
    const auto away = [&](const QString& from, const QString& to) {
        // The sessions are ended first, since PostgreSQL refuses to rename a database while others
        // are connected to it. The pid condition spares the administrator's own connection.
        admin.execute(
            QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1' "
                           "AND pid <> pg_backend_pid()")
                .arg(from));
        admin.execute(QStringLiteral("ALTER DATABASE \"%1\" RENAME TO \"%2\"").arg(from, to));
    };
    away(name, name + QStringLiteral("_fuera"));
    const auto gone = get(port, "/health");
    // The name is put back before the answer is checked: a failing ASSERT leaves the test at once
    // and would leave the database under the other name.
    away(name + QStringLiteral("_fuera"), name);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->status, 503);
    EXPECT_EQ(
        QJsonDocument::fromJson(QByteArray::fromStdString(gone->body)).object().value("status").toString(),
        "error");
    EXPECT_FALSE(QString::fromStdString(gone->body).contains(name));
    // The same server, not restarted, must be healthy again, although its earlier connections were
    // ended by the administrator.
    EXPECT_EQ(get(port, "/health")->status, 200);
}

TEST(ListenPolicy, plainHttpOnlyOnLoopbackUnlessAllowed) {
    struct Case {
        const char* host;
        bool cert, allow;
        bool refused, warned;
    };
    const Case cases[] = {
        {"127.0.0.1", false, false, false, false},
        {"127.8.9.10", false, false, false, false},
        {"::1", false, false, false, false},
        {"localhost", false, false, false, false},
        {"::ffff:127.0.0.1", false, false, false, false},
        {"0.0.0.0", false, false, true, false},
        {"", false, false, true, false},
        {"::", false, false, true, false},
        {"10.1.2.3", false, false, true, false},
        {"veltra.example", false, false, true, false},
        {"0.0.0.0", true, false, false, false},
        {"0.0.0.0", false, true, false, true},
        {"192.0.2.7", false, true, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.host);
        server::AppConfig c;
        c.listenHost = QString::fromLatin1(k.host);
        if (k.cert) c.tlsCertFile = QStringLiteral("/etc/veltra/appserver.crt");
        c.allowPlainHttp = k.allow;
        const server::ListenCheck r = server::checkListen(c);
        // The check answers with texts, and an empty one means nothing to say. No row expects both
        // a refusal and a warning.
        EXPECT_EQ(!r.refusal.isEmpty(), k.refused);
        EXPECT_EQ(!r.warning.isEmpty(), k.warned);
    }
}

QString program() {
    return binaryDir() + QStringLiteral("/server/veltra-appserver");
}

struct Finished {
    // It stays -1 when the program had to be killed, which matches none of the codes 0, 1 and 2
    // the tests expect.
    int code = -1;
    QString out, err;
};

Finished runProgram(const QStringList& args, int timeoutMs = 30000) {
    QProcess p;
    p.start(program(), args);
    Finished f;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // The second wait collects the killed process before its QProcess goes out of scope.
        p.waitForFinished();
        return f;
    }
    f.code = p.exitCode();
    f.out = QString::fromUtf8(p.readAllStandardOutput());
    f.err = QString::fromUtf8(p.readAllStandardError());
    return f;
}

// A started `serve`: its address from the listen line; stopped with SIGTERM when it goes.
struct Serving {
    explicit Serving(const QStringList& args) {
        p.start(program(), QStringList{"serve"} + args);
        p.waitForStarted();
        QString out;
        // Up to 150 waits of 200 ms give the server about 30 seconds, and the loop ends early if
        // the program dies. The port then stays 0, which is how a test sees that nothing is
        // listening.
        for (int i = 0; i < 150 && port == 0 && p.state() == QProcess::Running; ++i) {
            p.waitForReadyRead(200);
            out += QString::fromUtf8(p.readAllStandardOutput());
            // The text is gathered over the rounds and must end in a newline, so that 72 is not
            // taken for the port when 7250 is still arriving. The host part may hold no colon, so
            // an IPv6 address would not match.
            const auto m = QRegularExpression("escuchando en https?://[^:]+:(\\d+)\\n").match(out);
            if (m.hasMatch()) port = m.captured(1).toInt();
        }
    }
    ~Serving() {
        // The check matters beyond saving a wait: processId() is 0 once the program has ended, and
        // a kill with 0 would send the signal to the test's whole process group.
        if (p.state() == QProcess::Running) {
            ::kill(pid_t(p.processId()), SIGTERM);
            p.waitForFinished(20000);
        }
    }
    // The error output so far, after waiting (with a bound) for `text` to appear in it.
    QString err(const QString& text = QString()) {
        // An empty text skips the loop and takes just what is there. Otherwise there are at most
        // 100 rounds of up to 100 ms, about 10 seconds.
        for (int i = 0; i < 100 && !text.isEmpty() && !errors.contains(text); ++i) {
            errors += QString::fromUtf8(p.readAllStandardError());
            if (!errors.contains(text)) p.waitForReadyRead(100);
        }
        errors += QString::fromUtf8(p.readAllStandardError());
        return errors;
    }
    // Reading empties the process's buffer, so the output is added up here and a later call still
    // sees the earlier lines.
    QString errors;
    QProcess p;
    int port = 0;
};

TEST(ServeGuard, refusesPlainHttpBeyondLoopbackBeforeBinding) {
    if (!QFile::exists(program())) GTEST_SKIP() << "veltra-appserver is not built";
    const QString url = demoDatabaseUrl(ServerDb::SQLite);
    const Finished f =
        runProgram({"serve", "--db", url, "--listen", "0.0.0.0:0", "--files", tempDir("guard")});
    // The refusal must end the program by itself with 1. A server that went on to listen would be
    // killed at the timeout and give -1.
    EXPECT_EQ(f.code, 1);
    EXPECT_TRUE(f.err.contains("No se escucha en 0.0.0.0 sin cifrar")) << f.err.toStdString();
    EXPECT_TRUE(f.err.contains("--allow-plain-http"));
    EXPECT_FALSE(f.out.contains("escuchando"));

    // allowed, it warns; an address of no interface here is never bound, and says so
    QFile nonlocal(QStringLiteral("/proc/sys/net/ipv4/ip_nonlocal_bind"));
    // With this setting on, the bind below would succeed and the server would keep running instead
    // of ending with 1. If the file cannot be opened the test goes on.
    if (nonlocal.open(QIODevice::ReadOnly) && nonlocal.readAll().trimmed() != "0")
        GTEST_SKIP() << "this machine binds addresses it does not have: the warning is not tried";
    const Finished allowed = runProgram({"serve", "--db", url, "--listen", "192.0.2.7:0",
                                         "--allow-plain-http", "--files", tempDir("guard2")});
    EXPECT_TRUE(
        allowed.err.contains(QRegularExpression("WARNING sesion=- Atención: se escucha en 192\\.0\\.2\\.7 "
                                                "por HTTP sin cifrar")))
        << allowed.err.toStdString();
    EXPECT_EQ(allowed.code, 1);
}

TEST(ServeGuard, certMakesAPairTheServerServesAndAClientVerifies) {
    if (!QFile::exists(program())) GTEST_SKIP() << "veltra-appserver is not built";
    const QString dir = tempDir("cert");
    const Finished made = runProgram({"cert", "--host", "127.0.0.1", "--host", "localhost", "--out", dir});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const QString crt = dir + "/appserver.crt", key = dir + "/appserver.key";
    struct stat st {};
    ASSERT_EQ(::stat(key.toLocal8Bit().constData(), &st), 0);
    // The mask drops the file type and keeps the permission bits: the private key may be read and
    // written by its owner and by nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // a second time it keeps what is there
    EXPECT_EQ(runProgram({"cert", "--host", "127.0.0.1", "--out", dir}).code, 1);

    // The server is started in this process with the pair just made, so the client below checks
    // the very files the command wrote.
    auto f = AppServerFixture::start(ServerDb::SQLite, nullptr, [&](server::AppConfig& c) {
        c.tlsCertFile = crt;
        c.tlsKeyFile = key;
    });
    ASSERT_TRUE(f);
    rpc::TransportSettings trusted;
    // The certificate serves as its own authority: the client is told to trust this file and no
    // authority has to be installed on the machine.
    trusted.caFile = crt;
    // Both hosts were given to the command, so the certificate must hold for the address as well
    // as for the name.
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        SCOPED_TRACE(host.toStdString());
        auto c = std::make_unique<rpc::DCOMConnection>(QStringLiteral("DCOMCnction"));
        c->setComputerName(QStringLiteral("https://%1:%2").arg(host).arg(f->server().port()))
            .setServerName(QString::fromLatin1(rpc::ServerRegistry::kModuleProgId))
            .setTransportSettings(trusted);
        EXPECT_EQ(AppServerFixture::login(*c, AppServerFixture::loginArray("SUPERVIS", 1)).code, 0);
    }
    // The same address without the file must fail to open, which shows that the logins above
    // passed because of the trust given and not because the client skips the check.
    auto untrusted = std::make_unique<rpc::DCOMConnection>(QStringLiteral("DCOMCnction"));
    untrusted->setComputerName(QStringLiteral("https://127.0.0.1:%1").arg(f->server().port()))
        .setServerName(QString::fromLatin1(rpc::ServerRegistry::kModuleProgId));
    EXPECT_THROW(untrusted->Open(), Error);
}

TEST(ServeConfig, theFileGivesTheOptionsAndTheCommandLineWins) {
    if (!QFile::exists(program())) GTEST_SKIP() << "veltra-appserver is not built";
    const QString url = demoDatabaseUrl(ServerDb::SQLite);
    const QString conf = tempDir("conf") + "/appserver.conf";
    {
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The keys are the options' names without the dashes, one to a line, and a line that
        // starts with # is a comment.
        f.write(("# the administrator's settings\n"
                 "db = " +
                 url +
                 "\n"
                 "alias = VELTRA=" +
                 url +
                 "\n"
                 "listen = 0.0.0.0:7250\n"
                 "files = " +
                 tempDir("conf-files") +
                 "\n"
                 "log-format = json\n"
                 "trace = false\n")
                    .toUtf8());
    }
    // 0.0.0.0 from the file would be refused: the command line's address replaces it
    Serving s({"--config", conf, "--listen", "127.0.0.1:0"});
    // Port 0 means the listen line was not seen, and the error output is then shown to explain
    // why.
    ASSERT_GT(s.port, 0) << s.err().toStdString();
    rpc::DCOMConnection c;
    c.setComputerName(QStringLiteral("127.0.0.1:%1").arg(s.port));
    c.setServerGUID(QString::fromLatin1(rpc::ServerRegistry::kModuleClassId));
    EXPECT_EQ(AppServerFixture::login(c, AppServerFixture::loginArray("SUPERVIS", 1)).code, 0);
    // the file's log format: one JSON object per line with the level and the time
    const QStringList lines = s.err("escuchando").split('\n', Qt::SkipEmptyParts).filter("escuchando");
    ASSERT_FALSE(lines.isEmpty());
    const QJsonObject line = QJsonDocument::fromJson(lines.first().toUtf8()).object();
    EXPECT_EQ(line.value("level").toString(), "info");
    EXPECT_TRUE(QDateTime::fromString(line.value("time").toString(), Qt::ISODateWithMs).isValid());

    {
        // The file is extended while the first server still runs, and a second program is started
        // to read it with the bad line in it.
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write("allow-plain-http = quizás\n");
    }
    const Finished bad = runProgram({"serve", "--config", conf});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains(conf + ", línea 8")) << bad.err.toStdString();
}

}  // namespace
}  // namespace veltra::test
