// SMTP client on libcurl with OpenSSL: explicit TLS (STARTTLS) with the server's certificate
// checked against the system roots (or a CA file) and its host name, SASL in the suite's order of
// preference, MIME messages with UTF-8 headers and attachments.
// One SmtpClient per thread; send() blocks until the exchange ends or the time-out passes.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace veltra::mail {

enum class Security {
    StartTls,  // the session starts in clear and must be upgraded (the suite's mode)
    None,      // plain SMTP, for local relays only
};

enum class Authentication {
    None,   // send without logging in
    Login,  // the client's default: AUTH LOGIN
    Sasl,   // the first mechanism of saslPreference() that the server offers
};

struct SmtpSettings {
    QString host;
    int port = 25;
    Security security = Security::StartTls;
    Authentication authentication = Authentication::Login;
    QString user;
    QString password;
    // The suite's TLS level (0, 1, 2). TLS 1.0 and 1.1 are broken: they are allowed only when
    // allowLegacyTls is set, and then in the ranges of the level; otherwise TLS 1.2 and later.
    int tlsLevel = 0;
    bool allowLegacyTls = false;
    QString caFile;  // empty: the system's trusted roots
    int timeoutSeconds = 60;
};

struct Attachment {
    QString path;  // read when the message is sent
    QString name;  // shown name; empty: the file's own name
};

struct Message {
    QString fromAddress;
    QString fromName;
    QStringList to;
    QString subject;
    QString body;  // plain text; line feeds become CRLF on the wire
    QList<Attachment> attachments;
};

// The SASL mechanisms in the suite's order of preference.
const QStringList& saslPreference();
// Those of saslPreference() that libcurl can speak.
const QStringList& supportedSaslMechanisms();
// The first mechanism of the preference that libcurl speaks and the server offers; empty if none.
QString chooseSaslMechanism(const QStringList& offered);

class SmtpClient {
  public:
    explicit SmtpClient(SmtpSettings settings);

    // Raises veltra::Error: connection and authentication failures start with
    // "Imposible conectar con el servidor \"host\"\r" and the underlying message; other failures
    // carry the server's or the library's message.
    void send(const Message& message);

    // The mechanisms the server announced at the last send (SASL only).
    const QStringList& offeredMechanisms() const { return offered_; }
    const QString& usedMechanism() const { return used_; }

  private:
    QStringList probeMechanisms();

    SmtpSettings settings_;
    QStringList offered_;
    QString used_;
};

// Builds the RFC 5322 header value of a text that may hold non-ASCII characters.
QString encodeHeaderWord(const QString& text);

}  // namespace veltra::mail
