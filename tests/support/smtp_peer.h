// A real SMTP server (python3-aiosmtpd, Debian's own Python) for the tests, started per test.
// Options select STARTTLS with a certificate made for 127.0.0.1/localhost, authentication with
// the mechanisms to offer, and recipients to refuse. What it accepted is read back as messages.
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace veltra::test {

struct SmtpPeerOptions {
    bool startTls = false;
    QString user;  // empty: no authentication
    QString password;
    QStringList mechanisms;  // empty: PLAIN LOGIN CRAM-MD5
    QStringList refuse;      // recipients answered 550
};

struct ReceivedMail {
    QString from;
    QStringList to;
    QString user;
    QString mechanism;
    bool tls = false;
    QByteArray raw;  // the message as received
};

class SmtpPeer {
  public:
    explicit SmtpPeer(const SmtpPeerOptions& options = {});
    ~SmtpPeer();

    bool started() const { return port_ > 0; }
    QString error() const { return error_; }
    int port() const { return port_; }
    QString caFile() const { return certFile_; }  // the certificate doubles as its own CA
    QList<ReceivedMail> messages() const;

  private:
    std::unique_ptr<QProcess> process_;
    QString dir_, certFile_, error_;
    int port_ = 0;
};

}  // namespace veltra::test
