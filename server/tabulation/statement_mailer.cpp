/*
 * Settles once, in the constructor, which server to use and who sends, then mails one attachment
 * per call. The constructor reads the server row, then the user's mailbox, opens the password if
 * it is protected and passes everything to settingsFor(), which picks encryption and login method.
 * loadAddresses() must run before send(): addresses are looked up only in the map it fills, so
 * without it every send ends in the missing-address error.
 */
#include "server/tabulation/statement_mailer.h"

#include "platform/error.h"
#include "server/auth/secret_box.h"

#include <QFileInfo>
#include <QHostAddress>

namespace veltra::server::tabulation {

using data::FieldType;

namespace {

QString text(const VariantArray& r, int i) {
    return r[i].isEmptyOrNull() ? QString() : r[i].toString().trimmed();
}

bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

}  // namespace

// Works from its arguments alone, without the database. A port of 0 or less becomes 25 and a
// negative TLS level becomes 0.
mail::SmtpSettings StatementMailer::settingsFor(const QString& host, int port, const QString& usaEtls,
                                                const QString& usaGmai, int tlsLevel, const QString& user,
                                                const QString& password) {
    mail::SmtpSettings s;
    s.host = host;
    s.port = port > 0 ? port : 25;
    s.security = isLoopback(host) ? mail::Security::None : mail::Security::StartTls;
    s.tlsLevel = tlsLevel < 0 ? 0 : tlsLevel;
    s.user = user;
    s.password = password;
    // These flags choose the login method only; encryption was settled above from the host. "S"
    // with "S" gives None, "S" with anything else gives Sasl, and any other first flag gives
    // Login. The match is exact, so "s" does not count as "S".
    if (usaEtls == QLatin1String("S"))
        s.authentication =
            usaGmai == QLatin1String("S") ? mail::Authentication::None : mail::Authentication::Sasl;
    else
        s.authentication = mail::Authentication::Login;
    // Must follow the choice above, because it overrides it: without a password there is nothing
    // to log in with.
    if (password.isEmpty()) s.authentication = mail::Authentication::None;
    s.timeoutSeconds = 30;
    return s;
}

StatementMailer::StatementMailer(db::Connection& c, int company, const QString& user,
                                 const QByteArray& serverKey) {
    const QString columns =
        QStringLiteral("SELECT SER_CORR, PUE_RTOC, USA_ETLS, USA_GMAI, VER_TLSS FROM GN_EMPRE ");
    data::Packet p = c.select(
        columns + QStringLiteral("WHERE COD_EMPR = :EMPR AND SER_CORR IS NOT NULL AND SER_CORR <> ''"),
        {{QStringLiteral("EMPR"), FieldType::SmallInt, company}});
    // The default company's row is not filtered on SER_CORR, so it can arrive without a server;
    // the host check below catches that.
    if (p.rows.isEmpty()) p = c.select(columns + QStringLiteral("WHERE EMP_DEFA = 'S'"));
    if (p.rows.isEmpty())
        throw Error(
            QStringLiteral("No se encontró información para envío de correos en el Maestro de Empresas"));
    const VariantArray& e = p.rows[0];
    const QString host = text(e, 0);
    if (host.isEmpty())
        throw Error(QStringLiteral("No se encontró el Servidor de Correos, Verificar Maestro Empresas"));

    const data::Packet u = c.select(QStringLiteral("SELECT NOM_USUA, USU_MBOX, PAS_MBOX FROM GN_USUAR "
                                                   "WHERE UPPER(RTRIM(COD_USUA)) = :USUA"),
                                    {{QStringLiteral("USUA"), FieldType::String, user.trimmed().toUpper()}});
    if (u.rows.isEmpty() || text(u.rows[0], 1).isEmpty())
        throw Error(QStringLiteral("El usuario %1 no tiene buzón de correo para enviar los desprendibles")
                        .arg(user.trimmed()));
    fromName_ = text(u.rows[0], 0);
    fromAddress_ = text(u.rows[0], 1);
    // Not read through text(), which would trim blanks that belong to the password.
    QString password = u.rows[0][2].isEmptyOrNull() ? QString() : u.rows[0][2].toString();
    if (auth::SecretBox::isProtected(password)) {
        // Checked before the box is built, so that an absent key is reported as the server's
        // problem and not as a password that would not open.
        if (serverKey.size() != auth::SecretBox::kKeyBytes)
            throw Error(
                QStringLiteral("El servidor no tiene la clave para abrir la contraseña del buzón de correo"));
        const std::optional<QString> plain = auth::SecretBox(serverKey).unprotectMailPassword(password);
        if (!plain)
            throw Error(
                QStringLiteral("No fue posible abrir la contraseña del buzón de correo del usuario %1")
                    .arg(user.trimmed()));
        password = *plain;
    }
    const int port = e[1].isEmptyOrNull() ? 25 : e[1].toInt();
    const int level = e[4].isEmptyOrNull() ? 0 : e[4].toInt();
    // The sender's address doubles as the login user.
    settings_ = settingsFor(host, port, text(e, 2), text(e, 3), level, fromAddress_, password);
}

// Adds to the map without clearing it: loading a second company would overwrite the addresses of
// equal employee codes, so one mailer serves one company.
void StatementMailer::loadAddresses(db::Connection& c, int company) {
    const data::Packet p =
        c.select(QStringLiteral("SELECT COD_EMPL, MAI_EMPL FROM BI_EMPLE WHERE COD_EMPR = :EMPR"),
                 {{QStringLiteral("EMPR"), FieldType::SmallInt, company}});
    for (const VariantArray& r : p.rows) addresses_.insert(qint64(r[0].toDouble()), text(r, 1));
}

// An unknown employee and one without an address both give an empty string, and send() refuses
// both alike.
QString StatementMailer::addressOf(double codEmpl) const {
    return addresses_.value(qint64(codEmpl));
}

void StatementMailer::send(double codEmpl, const QString& employeeName, const QString& subject,
                           const QString& body, const QString& attachment) {
    const QString to = addressOf(codEmpl);
    if (to.isEmpty())
        throw Error(QStringLiteral("El empleado %1 %2 no tiene dirección de correo")
                        .arg(QString::number(codEmpl, 'f', 0), employeeName));
    mail::Message m;
    m.fromAddress = fromAddress_;
    m.fromName = fromName_;
    m.to = QStringList{to};
    m.subject = subject;
    m.body = body;
    // The full path comes first and the bare file name second, which keeps the server's folders
    // out of the name.
    m.attachments << mail::Attachment{attachment, QFileInfo(attachment).fileName()};
    mail::SmtpClient(settings_).send(m);
}

}  // namespace veltra::server::tabulation
