// `veltra-appserver serve` as a program: --help, one line with the address, a login over the
// wire, and a clean stop on SIGTERM.
#include "server/app/serve_options.h"
#include "support/appserver_fixture.h"
#include "support/testenv.h"

#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>
#include <thread>

namespace veltra::test {
namespace {

QString program() {
    return binaryDir() + QStringLiteral("/server/veltra-appserver");
}

TEST(ServeCommand, HelpNamesTheOptions) {
    if (!QFile::exists(program())) GTEST_SKIP() << "veltra-appserver is not built";
    QProcess p;
    p.start(program(), {"serve", "--help"});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* option :
         {"--db", "--alias", "--listen", "--tls-cert", "--tls-key", "--files", "--test-functions"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    p.start(program(), {"serve", "--alias", "SIN_URL"});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 2);
}

TEST(ServeCommand, LegacyTlsForMailServersIsOffUnlessAsked) {
    using server::ServeOptions;
    EXPECT_FALSE(ServeOptions::parse({}).config.allowLegacyTls);
    EXPECT_TRUE(ServeOptions::parse({"--allow-legacy-tls"}).config.allowLegacyTls);
    EXPECT_TRUE(ServeOptions::help().contains("--allow-legacy-tls"));
}

TEST(ServeCommand, TheWorkerCountFollowsTheCoresUpToEightUnlessGiven) {
    using server::ServeOptions;
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(ServeOptions::parse({}).config.workers, std::min(cores, 8));
    EXPECT_EQ(ServeOptions::parse({"--workers", "1"}).config.workers, 1);
    EXPECT_EQ(ServeOptions::parse({"--workers", "20"}).config.workers, 20);
}

// Every worker holds a reader and a writer for its call: by default the pools hold two runs'
// workers; --db-connections sets them whatever the workers.
TEST(ServeCommand, TheConnectionPoolsFollowTheWorkersUnlessGiven) {
    using server::ServeOptions;
    struct Case {
        QStringList args;
        int readOnly, readWrite;
    };
    for (const Case& c :
         {Case{{"--workers", "1"}, 10, 20}, Case{{"--workers", "8"}, 16, 32},
          Case{{"--workers", "15"}, 30, 60}, Case{{"--workers", "15", "--db-connections", "12"}, 6, 12}}) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const server::AppConfig config = ServeOptions::parse(c.args).config;
        EXPECT_EQ(config.pool.readOnly, c.readOnly);
        EXPECT_EQ(config.pool.readWrite, c.readWrite);
    }
}

TEST(ServeCommand, ListensPrintsItsAddressAndStopsOnSigterm) {
    if (!QFile::exists(program())) GTEST_SKIP() << "veltra-appserver is not built";
    const QString url = demoDatabaseUrl(ServerDb::SQLite);
    QProcess p;
    p.start(program(), {"serve", "--db", url, "--alias", "VELTRA=" + url, "--listen", "127.0.0.1:0",
                        "--files", tempDir("serve-files")});
    ASSERT_TRUE(p.waitForStarted());
    QString line;
    for (int i = 0; i < 100 && !line.contains('\n'); ++i) {
        p.waitForReadyRead(200);
        line += QString::fromUtf8(p.readAllStandardOutput());
    }
    const auto m = QRegularExpression("escuchando en http://127\\.0\\.0\\.1:(\\d+)\\n").match(line);
    ASSERT_TRUE(m.hasMatch()) << line.toStdString() << p.readAllStandardError().toStdString();

    rpc::DCOMConnection c;
    c.setComputerName("127.0.0.1:" + m.captured(1));
    c.setServerGUID(QString::fromLatin1(rpc::ServerRegistry::kModuleClassId));
    EXPECT_EQ(AppServerFixture::login(c, AppServerFixture::loginArray("SUPERVIS", 1)).code, 0);

    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains("detenido (SIGTERM)"));
}

// A second server on a port in use must not share it (logins would land on either database).
TEST(ServeCommand, ASecondServerOnAPortInUseRefusesToStartAndTheFirstKeepsAnswering) {
    if (!QFile::exists(program())) GTEST_SKIP() << "veltra-appserver is not built";
    const QString url = demoDatabaseUrl(ServerDb::SQLite);
    QProcess first;
    first.start(program(), {"serve", "--db", url, "--alias", "VELTRA=" + url, "--listen", "127.0.0.1:0",
                            "--files", tempDir("serve-first")});
    ASSERT_TRUE(first.waitForStarted());
    QString line;
    for (int i = 0; i < 100 && !line.contains('\n'); ++i) {
        first.waitForReadyRead(200);
        line += QString::fromUtf8(first.readAllStandardOutput());
    }
    const auto m = QRegularExpression("escuchando en http://127\\.0\\.0\\.1:(\\d+)\\n").match(line);
    ASSERT_TRUE(m.hasMatch()) << line.toStdString() << first.readAllStandardError().toStdString();
    const QString port = m.captured(1);

    QProcess second;
    second.start(program(),
                 {"serve", "--db", url, "--listen", "127.0.0.1:" + port, "--files", tempDir("serve-second")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    const QString refusal = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(refusal.contains("el puerto ya está en uso")) << refusal.toStdString();
    EXPECT_FALSE(QString::fromUtf8(second.readAllStandardOutput()).contains("escuchando en"));

    for (int i = 0; i < 4; ++i) {
        rpc::DCOMConnection c;
        c.setComputerName("127.0.0.1:" + port);
        c.setServerGUID(QString::fromLatin1(rpc::ServerRegistry::kModuleClassId));
        EXPECT_EQ(AppServerFixture::login(c, AppServerFixture::loginArray("SUPERVIS", 1)).code, 0);
    }
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
}

}  // namespace
}  // namespace veltra::test
