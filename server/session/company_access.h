// The companies a user may enter (SV_USEMP with the company names of GN_EMPRE), with the user
// type and the permission letters of each, and the company and permission text the client reads:
// company code, user type letter, nine permission letters ("1DSSSSSSSSS").
// Pure reads on the connection given; use on its thread.
#pragma once

#include "platform/db/connection.h"

#include <QList>
#include <QString>
#include <optional>

namespace veltra::server {

struct CompanyAccess {
    int company = 0;
    QString name;
    QString userType;     // "C", "D" or "A"
    QString permissions;  // nine letters "S"/"N"

    QString permissionText() const { return QString::number(company) + userType + permissions; }
};

class CompanyAccessList {
  public:
    static QList<CompanyAccess> of(db::Connection& c, const QString& user);
    static std::optional<CompanyAccess> find(db::Connection& c, const QString& user, int company);
    // The codes alone: the companies whose rows the user's statements may see.
    static QList<int> codes(db::Connection& c, const QString& user);
};

}  // namespace veltra::server
