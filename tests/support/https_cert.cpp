#include "support/https_cert.h"

#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace veltra::test {

namespace {

bool openssl(const QStringList& args, QString& error) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForStarted(10000)) {
        error = QStringLiteral("openssl did not start: %1").arg(p.errorString());
        return false;
    }
    p.waitForFinished(60000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error =
            QStringLiteral("openssl %1 failed: %2").arg(args.value(0), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

bool writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// A key and a certificate signed by the CA, carrying the given subjectAltName.
bool signedCert(const QString& dir, const QString& name, const QString& cn, const QString& san,
                QString& error) {
    const QString key = dir + "/" + name + ".key", csr = dir + "/" + name + ".csr",
                  pem = dir + "/" + name + ".pem", ext = dir + "/" + name + ".ext";
    if (!writeFile(ext, ("subjectAltName=" + san + "\nextendedKeyUsage=serverAuth\n").toUtf8())) {
        error = "cannot write " + ext;
        return false;
    }
    return openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    key, "-out", csr, "-subj", "/CN=" + cn},
                   error) &&
           openssl({"x509", "-req", "-in", csr, "-CA", dir + "/ca.pem", "-CAkey", dir + "/ca.key",
                    "-CAcreateserial", "-out", pem, "-days", "3", "-extfile", ext},
                   error);
}

HttpsCert make() {
    HttpsCert c;
    const QString dir = tempDir(QStringLiteral("veltra-cert"));
    if (!openssl(
            {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             dir + "/ca.key", "-out", dir + "/ca.pem", "-days", "3", "-subj", "/CN=Veltra Test CA", "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
            c.error) ||
        !signedCert(dir, "server", "localhost", "IP:127.0.0.1,DNS:localhost", c.error) ||
        !signedCert(dir, "other", "elsewhere.invalid", "DNS:elsewhere.invalid", c.error))
        return c;
    c.caFile = dir + "/ca.pem";
    c.certFile = dir + "/server.pem";
    c.keyFile = dir + "/server.key";
    c.otherCertFile = dir + "/other.pem";
    c.otherKeyFile = dir + "/other.key";
    c.ok = true;
    return c;
}

}  // namespace

const HttpsCert& HttpsCert::instance() {
    static const HttpsCert cert = make();
    return cert;
}

}  // namespace veltra::test
