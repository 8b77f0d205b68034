// The session a host opens modules with: what the connection dialog asks (server, protocol,
// alias, user, password, company) and the texts the load call takes that the host makes up
// itself (the company and permission text and the client version and date).
// A plain value; main thread.
#pragma once

#include <QDate>
#include <QString>

namespace veltra_host {

struct HostSession {
    QString server = QStringLiteral("127.0.0.1:7250");
    QString protocol = QStringLiteral("DCOM");
    QString alias = QStringLiteral("VELTRA");
    QString user;
    QString password;  // kept in memory only
    int company = 1;
    QString hyperlink;

    bool complete() const { return !server.trimmed().isEmpty() && !user.trimmed().isEmpty(); }
    // The company code, the user-type letter and the permission letters. The server answers its
    // own version of the text at login, which is what the module goes on with.
    QString companyText() const { return QString::number(company) + QStringLiteral("CSSSSSSSSS"); }
    // The host's version and today's date, "1.0.0;25/12/2026".
    static QString versionText(const QDate& today = QDate::currentDate());
};

}  // namespace veltra_host
