// What the host passes to the module's load call, and the steps of the load that only store it:
// the task window, the server, user, password, company and hyperlink texts, the protocol, the
// module's server identity and the client's version and date, written into the session.
// Main thread only, like the load call.
#pragma once

#include "host/session_context.h"

#include <QString>
#include <QtGlobal>

namespace veltra::host {

struct LoadArguments {
    quint64 pHandle = 0;  // the host's task window
    QString pStProtocolo;
    QString pStAliasCnx;
    QString pStServer;
    QString pStParUsu;
    QString pStParPas;
    QString pStParEmp;   // company code, user-type letter, permission letters
    QString pStParHpv;   // hyperlink parameter
    QString pStParVers;  // "version;date"
};

struct ClientVersion {
    QString version;
    QString date;  // empty when the text has no ";"
};

// Split at the first ";": further ones stay in the date.
ClientVersion splitVersion(const QString& pStParVers);

// Steps 1 to 6 of the load: every argument into the session, the hyperlink parameter reduced by
// AjustarParametros when it is not blank (a blank one is stored as it came and leaves gSlParams
// absent), the server identity constants, the version and date.
void storeLoadArguments(SessionContext& s, const LoadArguments& a);

}  // namespace veltra::host
