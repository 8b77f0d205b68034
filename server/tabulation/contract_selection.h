// The contracts of one worker's range: the client's employee statement run read-only with its
// three parameters and the selection's bound criteria, its rows put in the order of the client's
// copy (COD_EMPL as a number, then NRO_CONT by code point, not by the database's collation), and
// the 1-based positions first..last taken. Whatever the statement says, only contracts of the
// session's company count: each row is checked against NM_CONTR of that company, and the
// statement may answer at most as many rows as the company has contracts (one more ends it) within
// the time limit.
// Runs on the calling thread with the connection it is given.
#pragma once

#include "platform/db/connection.h"

#include <QSet>
#include "server/tabulation/pay_statement.h"
#include "server/tabulation/tabulation_request.h"

namespace veltra::server::tabulation {

struct ContractSelection {
    QList<ContractRow> rows;     // the range's contracts of the session's company, in order
    QList<ContractRow> foreign;  // the range's rows that are no contract of that company
    int total = 0;               // rows of the whole statement
};

struct SelectionScope {
    int company = 0;             // the session's company
    int timeoutMs = 0;           // the statement's time limit; 0: none
    db::Params selectionParams;  // the criteria's values (":QBE1", ...)
};

// The whole statement in the client's order, each row marked whether it is a contract of the
// session's company; what every worker of a run shares (shared_selection.h).
struct SortedSelection {
    QList<ContractRow> rows;
    QList<bool> ofCompany;  // one per row
};

class ContractSelector {
  public:
    // The whole statement, checked and sorted; raises as select() does.
    static SortedSelection selectAll(db::Connection& reader, const QString& sql,
                                     const TabulationRequest& request, const SelectionScope& scope);
    // The 1-based positions first..last of a sorted selection.
    static ContractSelection range(const SortedSelection& all, int first, int last);
    // Raises veltra::Error with the database's text, or when the statement lacks COD_EMPL or
    // NRO_CONT; db::LimitError when the statement answers more rows than the company has
    // contracts, runs out of time or is interrupted.
    static ContractSelection select(db::Connection& reader, const QString& sql,
                                    const TabulationRequest& request, int first, int last,
                                    const SelectionScope& scope);
    // A contract by its whole employee code and its trimmed number.
    using Key = QPair<qint64, QString>;
    static Key contractKey(double codEmpl, const QString& nroCont);
    // The company's contracts.
    static QSet<Key> companyContracts(db::Connection& reader, int company);
    // "COD_EMPL/NRO_CONT" as a text.
    static QString key(double codEmpl, const QString& nroCont);
    // The client's order: COD_EMPL numerically, then NRO_CONT by code point.
    static bool before(const ContractRow& a, const ContractRow& b);
};

}  // namespace veltra::server::tabulation
