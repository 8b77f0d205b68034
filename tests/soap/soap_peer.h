// The Node peer of the SOAP tests: npm's `soap` package, installed once into the build folder,
// run with Debian's node. NodePeer::available() says why not when it cannot be had (no node or npm,
// no registry), so the tests skip with that message. A served peer prints "PORT <n>" once it
// listens and is stopped when the object goes. One test thread uses a peer at a time.
#pragma once

#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

namespace veltra::test {

class NodePeer {
  public:
    // The folder holding node_modules/soap; empty (and the reason) when it cannot be had.
    static QString modules(QString* reason) {
        static QString folder, why;
        static bool tried = false;
        if (!tried) {
            tried = true;
            const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
            const QString npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
            const QString dir = QDir(binaryDir()).filePath(QStringLiteral("node-soap"));
            // test programs run in parallel: one installs, the others wait for it
            QLockFile lock(dir + QStringLiteral(".lock"));
            lock.setStaleLockTime(0);
            if (!node.isEmpty() && !npm.isEmpty()) lock.lock();
            if (node.isEmpty() || npm.isEmpty()) {
                why = QStringLiteral("node o npm no están instalados");
            } else if (QFile::exists(dir + QStringLiteral("/node_modules/soap/package.json"))) {
                folder = dir;
            } else {
                QDir().mkpath(dir);
                QProcess p;
                p.setWorkingDirectory(dir);
                p.start(npm,
                        {QStringLiteral("install"), QStringLiteral("--no-audit"), QStringLiteral("--no-fund"),
                         QStringLiteral("--prefix"), dir, QStringLiteral("soap@1")});
                if (!p.waitForFinished(300000) || p.exitCode() != 0)
                    why = QStringLiteral("npm no pudo instalar el paquete soap: ") +
                          QString::fromUtf8(p.readAllStandardError()).right(300);
                else
                    folder = dir;
            }
        }
        if (reason) *reason = why;
        return folder;
    }

    static QString script() {
        return QDir(sourceDir()).filePath(QStringLiteral("tests/soap/peers/soap_peer.js"));
    }

    // Runs the script to its end; its standard output, or raises with its error output.
    static QByteArray run(const QStringList& args, int timeoutMs = 60000) {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral("node"), QStringList{script()} + args);
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            throw std::runtime_error("the node peer did not finish");
        }
        if (p.exitCode() != 0) throw std::runtime_error(p.readAllStandardError().toStdString());
        return p.readAllStandardOutput();
    }

    // A served peer; nullptr with the reason when it does not start listening.
    static std::unique_ptr<QProcess> serve(const QStringList& args, int* port, QString* reason) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment());
        p->start(QStringLiteral("node"), QStringList{script(), QStringLiteral("serve")} + args);
        QByteArray out;
        while (p->waitForReadyRead(30000)) {
            out += p->readAllStandardOutput();
            const qsizetype at = out.indexOf("PORT ");
            const qsizetype end = out.indexOf('\n', at);
            if (at >= 0 && end > at) {
                *port = out.mid(at + 5, end - at - 5).trimmed().toInt();
                return p;
            }
        }
        *reason = QString::fromUtf8(p->readAllStandardError());
        p->kill();
        p->waitForFinished();
        return nullptr;
    }

  private:
    static QProcessEnvironment environment() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NODE_PATH"), modules(nullptr) + QStringLiteral("/node_modules"));
        return env;
    }
};

}  // namespace veltra::test
