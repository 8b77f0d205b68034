// Mails pay statements to the employees: the SMTP settings of the company master (the run's
// company when it names a mail server, else the default company, EMP_DEFA = 'S'), the running
// user's mailbox as sender and login (its protected password opened with the server key), and
// each employee's address (BI_EMPLE.MAI_EMPL). A server on this machine (loopback) is a local
// relay spoken to in clear; any other must take STARTTLS, so that no password crosses the
// network in clear.
// One mailer per worker thread; send() blocks for the SMTP exchange.
#pragma once

#include "platform/db/connection.h"
#include "platform/mail/smtp_client.h"

#include <QHash>
#include <memory>

namespace veltra::server::tabulation {

class StatementMailer {
  public:
    // Reads the settings and the sender; raises veltra::Error with the company master's texts
    // when the mail settings are missing, or when the sender has no mailbox.
    StatementMailer(db::Connection& c, int company, const QString& user, const QByteArray& serverKey);

    // The addresses of the company's employees (trimmed; empty when none is kept).
    void loadAddresses(db::Connection& c, int company);
    QString addressOf(double codEmpl) const;

    // Raises veltra::Error: "El empleado ... no tiene dirección de correo" or the SMTP failure.
    void send(double codEmpl, const QString& employeeName, const QString& subject, const QString& body,
              const QString& attachment);

    const mail::SmtpSettings& settings() const { return settings_; }
    static mail::SmtpSettings settingsFor(const QString& host, int port, const QString& usaEtls,
                                          const QString& usaGmai, int tlsLevel, const QString& user,
                                          const QString& password);

  private:
    mail::SmtpSettings settings_;
    QString fromAddress_, fromName_;
    QHash<qint64, QString> addresses_;  // by COD_EMPL
};

}  // namespace veltra::server::tabulation
