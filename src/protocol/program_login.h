// ProgramLogin's two arrays, with their positions named once for the client, its workers and the
// server. The request: alias, user, password, user type, company, program, the client's address,
// protocol, and for a process worker a ninth element "N" (not a new program start). The answer:
// the sixteen elements the process form base reads (engine, database, server, blocking message
// and flag, password-change flag, has-companies, company codes and names, server version and
// date, the company and permission text, the session number, the short date format, the worker
// count, tracing).
// Reading is lenient like the form's: a missing element or one of another kind reads as its
// default (empty, 0, false), so fromArray never raises. Plain values; thread-safe.
#pragma once

#include "platform/variant.h"

#include <QString>

namespace veltra {

struct ProgramLoginRequest {
    enum Position : int {
        Alias,
        User,
        Password,
        UserType,
        Company,
        Program,
        Address,
        Protocol,
        Worker,  // present only in a worker's login
    };
    static constexpr int kFormLength = Worker;  // the elements a program start sends
    static inline const QString kWorkerMark = QStringLiteral("N");

    QString alias;
    QString user;
    QString password;
    QString userType;
    int company = 0;
    QString program;
    QString address;
    QString protocol;
    bool worker = false;

    VariantArray toArray() const;
    static ProgramLoginRequest fromArray(const VariantArray& a);
};

struct ProgramLoginAnswer {
    enum Position : int {
        Driver,
        Database,
        Server,
        Message,
        Blocked,
        MustChangePassword,
        HasCompanies,
        CompanyCodes,
        CompanyNames,
        ServerVersion,
        ServerDate,
        PermissionText,
        SessionNumber,
        ShortDateFormat,
        Workers,
        Trace,
        Length
    };

    QString driver;
    QString database;
    QString server;
    QString message;  // why the user is blocked
    bool blocked = false;
    bool mustChangePassword = false;
    bool hasCompanies = false;
    QString companyCodes;  // joined by ","
    QString companyNames;  // joined by ","
    QString serverVersion;
    QString serverDate;
    QString permissionText;
    int sessionNumber = 0;
    QString shortDateFormat;
    int workers = 1;  // 1 when the answer has no worker count
    bool trace = false;

    VariantArray toArray() const;
    static ProgramLoginAnswer fromArray(const VariantArray& a);
};

}  // namespace veltra
