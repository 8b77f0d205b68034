// One open session of the application server: who logged in (user, company, user type, program),
// on which database (the login's alias), from where, and whether it is a process worker's session.
// The session number is the one clients send with their calls (gInSessionID) and the key of a run.
// A plain value; copies may go to any thread.
#pragma once

#include <QString>

namespace veltra::server {

struct Session {
    int number = 0;
    QString user;  // as stored in GN_USUAR, trimmed
    int company = 0;
    QString userType;  // "C" normal, "D" supervisor, "A" auditor
    QString program;
    QString aliasKey;  // the alias the session's database was chosen by
    QString databaseUrl;
    QString clientAddress;
    QString protocol;
    bool worker = false;  // opened by a process worker's nine-element login
};

}  // namespace veltra::server
