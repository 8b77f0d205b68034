// The demo data of `veltra-appserver init --demo`: two companies (or as many as asked), users of
// the three types with their permissions, employees with one or two contracts, positions, cost
// centres, concepts, twelve months of accumulated payroll up to the current month and the current
// month's pre-payroll, of every payroll type, prototypes with excluded concepts and a default
// prototype per company, program flags, countries and the political division.
// The same seed, reference date and size give the same business data (password salts and nonces
// excepted). Everything is written in one transaction: batched, bound inserts on SQLite, COPY on
// PostgreSQL. Runs on the calling thread with the connection it is given.
#pragma once

#include "platform/db/connection.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>
#include <cstdint>

namespace veltra::demo {

struct DemoOptions {
    static constexpr int kMaxCompanies = 99;
    int employees = 120;  // 60 % in the first company, the rest evenly over the others
    int companies = 2;    // 1 to kMaxCompanies
    std::uint64_t seed = 20240611;
    QDate today = QDate::currentDate();  // its month is the current payroll month
    QString password;                    // the login (and mailbox) password of every demo user
    QByteArray serverKey;                // protects the mailbox passwords
};

struct DemoSummary {
    int companies = 0;
    int employees = 0;
    int contracts = 0;
    int prototypes = 0;
    qint64 accumulated = 0;  // NM_ACUMU rows
    qint64 prePayroll = 0;   // NM_PRENO rows
    QStringList users;       // the user codes created
};

class DemoData {
  public:
    // Raises veltra::Error when the database already holds companies or a write fails (nothing
    // is then left behind).
    static DemoSummary generate(db::Connection& connection, const DemoOptions& options);
};

}  // namespace veltra::demo
