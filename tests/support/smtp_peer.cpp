#include "support/smtp_peer.h"

#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace veltra::test {

namespace {
bool makeCertificate(const QString& dir, QString& cert, QString& key, QString& error) {
    cert = QDir(dir).filePath("cert.pem");
    key = QDir(dir).filePath("key.pem");
    QProcess p;
    p.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                        "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-addext",
                        "basicConstraints=critical,CA:TRUE", "-keyout", key, "-out", cert});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        error = "openssl: " + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}
}  // namespace

SmtpPeer::SmtpPeer(const SmtpPeerOptions& options) {
    dir_ = tempDir("smtp");
    QStringList args{sourceDir() + "/tests/support/peers/smtp_server.py", "--out", dir_};
    if (options.startTls) {
        QString key;
        if (!makeCertificate(dir_, certFile_, key, error_)) return;
        args << "--cert" << certFile_ << "--key" << key;
    }
    if (!options.user.isEmpty()) {
        args << "--user" << options.user << "--password" << options.password;
        if (!options.mechanisms.isEmpty()) args << "--mechanisms" << options.mechanisms.join(' ');
    }
    for (const QString& r : options.refuse) args << "--refuse" << r;
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    // Debian's interpreter: another python3 first on PATH may not see Debian's aiosmtpd
    process_->start("/usr/bin/python3", args);
    if (!process_->waitForStarted(10000)) {
        error_ = "python3 did not start";
        return;
    }
    QByteArray out;
    for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
        process_->waitForReadyRead(200);
        out += process_->readAllStandardOutput();
        if (process_->state() != QProcess::Running) break;
    }
    if (out.startsWith("READY ")) {
        port_ = out.mid(6).trimmed().toInt();
    } else {
        error_ = "smtp server: " + QString::fromUtf8(out + process_->readAllStandardError());
    }
}

SmtpPeer::~SmtpPeer() {
    if (process_ && process_->state() == QProcess::Running) {
        process_->closeWriteChannel();
        process_->terminate();
        if (!process_->waitForFinished(5000)) process_->kill();
        process_->waitForFinished(2000);
    }
}

QList<ReceivedMail> SmtpPeer::messages() const {
    QList<ReceivedMail> result;
    QDir d(dir_);
    QStringList metas = d.entryList({"*.json"}, QDir::Files);
    std::sort(metas.begin(), metas.end(), [](const QString& a, const QString& b) {
        return a.section('.', 0, 0).toInt() < b.section('.', 0, 0).toInt();
    });
    for (const QString& name : metas) {
        QFile meta(d.filePath(name)), raw(d.filePath(name.section('.', 0, 0) + ".eml"));
        if (!meta.open(QIODevice::ReadOnly) || !raw.open(QIODevice::ReadOnly)) continue;
        QJsonObject o = QJsonDocument::fromJson(meta.readAll()).object();
        ReceivedMail m;
        m.from = o["from"].toString();
        for (const auto& v : o["to"].toArray()) m.to << v.toString();
        m.user = o["user"].toString();
        m.mechanism = o["mechanism"].toString();
        m.tls = o["tls"].toBool();
        m.raw = raw.readAll();
        result << m;
    }
    return result;
}

}  // namespace veltra::test
