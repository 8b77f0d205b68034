// The contracts of one worker's range: the client's employee statement run read-only with its
// three parameters, its rows put in the order of the client's copy (COD_EMPL as a number, then
// NRO_CONT by code point, not by the database's collation), and the 1-based positions first..last
// taken. Runs on the calling thread with the connection it is given.
#pragma once

#include "platform/db/connection.h"
#include "server/tabulation/pay_statement.h"
#include "server/tabulation/tabulation_request.h"

namespace veltra::server::tabulation {

struct ContractSelection {
    QList<ContractRow> rows;  // the range, in order
    int total = 0;            // rows of the whole statement
};

class ContractSelector {
  public:
    // Raises veltra::Error with the database's text, or when the statement lacks COD_EMPL or NRO_CONT.
    static ContractSelection select(db::Connection& reader, const QString& sql,
                                    const TabulationRequest& request, int first, int last);
    // The client's order: COD_EMPL numerically, then NRO_CONT by code point.
    static bool before(const ContractRow& a, const ContractRow& b);
};

}  // namespace veltra::server::tabulation
