// The real application server (build/server/veltra-appserver serve) in a process of its own on an
// ephemeral loopback port, so that a test can kill it or freeze it (SIGSTOP) in the middle of a
// run and let it go on (SIGCONT). Always resumed and killed at the end.
// Used from the test's thread.
#pragma once

#include "support/testenv.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <csignal>

namespace veltra::test {

class ServerProcess {
  public:
    // dbUrl: a database made by `veltra-appserver init`; extra: more `serve` options.
    explicit ServerProcess(const QString& dbUrl, const QStringList& extra = {}) {
        const QString exe = QDir(binaryDir()).filePath(QStringLiteral("server/veltra-appserver"));
        proc_.setProgram(exe);
        proc_.setArguments(QStringList{QStringLiteral("serve"), QStringLiteral("--db"), dbUrl,
                                       QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                       QStringLiteral("--workers"), QStringLiteral("20"),
                                       QStringLiteral("--test-functions"), QStringLiteral("--files"),
                                       tempDir(QStringLiteral("files_proc"))} +
                           extra);
        proc_.start();
        if (!proc_.waitForStarted(10000)) return;
        static const QRegularExpression listening(QStringLiteral("127\\.0\\.0\\.1:(\\d+)"));
        QByteArray seen;
        while (port_ == 0 && proc_.waitForReadyRead(10000)) {
            seen += proc_.readAllStandardOutput();
            const auto m = listening.match(QString::fromUtf8(seen));
            if (m.hasMatch()) port_ = m.captured(1).toInt();
        }
    }
    ~ServerProcess() {
        resume();
        proc_.kill();
        proc_.waitForFinished(5000);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    QString computerName() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    void kill() {
        proc_.kill();
        proc_.waitForFinished(5000);
    }
    void freeze() { ::kill(pid_t(proc_.processId()), SIGSTOP); }
    void resume() {
        if (proc_.state() == QProcess::Running) ::kill(pid_t(proc_.processId()), SIGCONT);
    }
    // Resumed, then stopped as an administrator would (SIGTERM): true when it ended by itself.
    bool terminate() {
        resume();
        proc_.terminate();
        return proc_.waitForFinished(15000) && proc_.exitStatus() == QProcess::NormalExit &&
               proc_.exitCode() == 0;
    }

  private:
    QProcess proc_;
    int port_ = 0;
};

}  // namespace veltra::test
