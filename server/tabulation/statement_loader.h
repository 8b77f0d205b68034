// Loads the pay statements of a range of contracts: the chosen movements (source table, period,
// payroll types, concepts outside the exclusion prototype) totalled per contract and concept by
// the database in one query per company of the range, bounded by the range's first and last
// employee; rows of contracts outside the range are dropped here. Concept names come from
// NM_CONCE, read once per company.
// Runs on the calling thread with the connection it is given.
#pragma once

#include "platform/db/connection.h"
#include "server/tabulation/pay_statement.h"
#include "server/tabulation/tabulation_request.h"

namespace veltra::server::tabulation {

class StatementLoader {
  public:
    // One statement per contract, in the order given (contracts without movements have no lines).
    static QList<PayStatement> load(db::Connection& c, const TabulationRequest& request,
                                    const QList<ContractRow>& contracts);
    // The aggregate statement over one company's employees firstEmpl..lastEmpl (for tests and
    // benchmarks: its rows are contract, concept, kind, quantity, value, movements).
    static QString totalsSql(const TabulationRequest& request);
    static db::Params totalsParams(const TabulationRequest& request, int company, double firstEmpl,
                                   double lastEmpl);
};

}  // namespace veltra::server::tabulation
