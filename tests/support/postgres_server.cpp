#include "support/postgres_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVersionNumber>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>

namespace veltra::test {

namespace {

// Debian keeps the server tools in a versioned folder off PATH; take the newest.
QString findBinDir() {
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QString best;
    QVersionNumber bestVersion;
    for (const QString& v : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = lib.filePath(v + QStringLiteral("/bin"));
        if (!QFile::exists(bin + QStringLiteral("/initdb")) ||
            !QFile::exists(bin + QStringLiteral("/pg_ctl")))
            continue;
        const QVersionNumber n = QVersionNumber::fromString(v);
        if (best.isEmpty() || n > bestVersion) {
            best = bin;
            bestVersion = n;
        }
    }
    if (best.isEmpty()) {
        const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
        if (!initdb.isEmpty()) best = QFileInfo(initdb).absolutePath();
    }
    return best;
}

int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool giveTo(const QString& path, const passwd* pw) {
    return ::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) == 0;
}

PostgresServer* g_instance = nullptr;

void stopAtExit() {
    if (g_instance) g_instance->stop();
}

}  // namespace

PostgresServer& PostgresServer::instance() {
    if (!g_instance) {
        // Never destroyed: the server stops from the exit hooks, before Qt or statics go away.
        g_instance = new PostgresServer();
        if (QCoreApplication::instance()) qAddPostRoutine(stopAtExit);
        std::atexit(stopAtExit);
    }
    return *g_instance;
}

PostgresServer::PostgresServer() {
    binDir_ = findBinDir();
    if (binDir_.isEmpty()) {
        reason_ = QStringLiteral(
            "PostgreSQL server binaries (initdb, pg_ctl) not found; install the Debian package postgresql");
        return;
    }
    asPostgres_ = ::geteuid() == 0;
    for (int attempt = 0; attempt < 3 && !start(); ++attempt) {
    }
}

PostgresServer::~PostgresServer() {
    stop();
}

bool PostgresServer::runTool(const QString& tool, const QStringList& args, bool asServerUser,
                             QString* output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString exe = binDir_ + QLatin1Char('/') + tool;
    if (asServerUser && asPostgres_) {
        p.setProgram(QStringLiteral("runuser"));
        p.setArguments(
            QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), exe} + args);
    } else {
        p.setProgram(exe);
        p.setArguments(args);
    }
    p.start();
    const bool finished = p.waitForStarted(10000) && p.waitForFinished(120000);
    const QString out = QString::fromLocal8Bit(p.readAll());
    if (output) *output = out;
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        reason_ = QStringLiteral("%1 failed: %2")
                      .arg(tool, out.trimmed().isEmpty() ? p.errorString() : out.trimmed());
        if (!finished) p.kill();
        return false;
    }
    return true;
}

bool PostgresServer::start() {
    if (!baseDir_.isEmpty()) QDir(baseDir_).removeRecursively();
    QTemporaryDir base(QDir::temp().filePath(QStringLiteral("veltra-pg-XXXXXX")));
    if (!base.isValid()) {
        reason_ = QStringLiteral("cannot create a temporary folder: %1").arg(base.errorString());
        return false;
    }
    base.setAutoRemove(false);
    baseDir_ = base.path();
    dataDir_ = baseDir_ + QStringLiteral("/data");
    socketDir_ = baseDir_ + QStringLiteral("/sock");
    logFile_ = baseDir_ + QStringLiteral("/server.log");
    QDir().mkpath(dataDir_);
    QDir().mkpath(socketDir_);
    QFile(logFile_).open(QIODevice::WriteOnly);
    if (asPostgres_) {
        const passwd* pw = ::getpwnam("postgres");
        if (!pw) {
            reason_ = QStringLiteral("running as root and there is no postgres user to run the server as");
            return false;
        }
        ::chmod(QFile::encodeName(baseDir_).constData(), 0755);
        if (!giveTo(dataDir_, pw) || !giveTo(socketDir_, pw) || !giveTo(logFile_, pw)) {
            reason_ = QStringLiteral("cannot give the test folder to the postgres user");
            return false;
        }
    }
    ::chmod(QFile::encodeName(dataDir_).constData(), 0700);

    if (!runTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), dataDir_, QStringLiteral("-U"), user(),
                  QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")},
                 true))
        return false;

    const int port = freeLoopbackPort();
    if (port <= 0) {
        reason_ = QStringLiteral("no free loopback port");
        return false;
    }
    // Enough connections for many request threads of several servers; durability is not wanted.
    const QString options = QStringLiteral(
                                "-p %1 -h 127.0.0.1 -k %2 -c fsync=off -c synchronous_commit=off "
                                "-c full_page_writes=off -c max_connections=300 -c shared_buffers=32MB")
                                .arg(port)
                                .arg(socketDir_);
    if (!runTool(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), dataDir_, QStringLiteral("-l"), logFile_, QStringLiteral("-w"),
                  QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"), options,
                  QStringLiteral("start")},
                 true)) {
        QFile log(logFile_);
        if (log.open(QIODevice::ReadOnly))
            reason_ += QStringLiteral("\n") + QString::fromLocal8Bit(log.readAll());
        return false;
    }
    port_ = port;
    reason_.clear();
    return true;
}

void PostgresServer::stop() {
    if (port_ > 0) {
        runTool(QStringLiteral("pg_ctl"),
                {QStringLiteral("-D"), dataDir_, QStringLiteral("-m"), QStringLiteral("immediate"),
                 QStringLiteral("-w"), QStringLiteral("stop")},
                true);
        port_ = 0;
    }
    if (!baseDir_.isEmpty()) {
        QDir(baseDir_).removeRecursively();
        baseDir_.clear();
    }
}

QString PostgresServer::url(const QString& name) const {
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(user()).arg(port_).arg(name);
}

QString PostgresServer::createDatabase(const QString& name) {
    if (!available()) return QString();
    static const QRegularExpression valid(QStringLiteral("^[a-z][a-z0-9_]{0,62}$"));
    if (!valid.match(name).hasMatch()) {
        reason_ = QStringLiteral("invalid database name \"%1\"").arg(name);
        return QString();
    }
    const QStringList conn{QStringLiteral("-h"),   QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                           QString::number(port_), QStringLiteral("-U"),        user()};
    if (!runTool(QStringLiteral("dropdb"),
                 conn + QStringList{QStringLiteral("--if-exists"), QStringLiteral("--force"), name}, false))
        return QString();
    if (!runTool(QStringLiteral("createdb"),
                 conn + QStringList{QStringLiteral("-T"), QStringLiteral("template0"), name}, false))
        return QString();
    return url(name);
}

}  // namespace veltra::test
