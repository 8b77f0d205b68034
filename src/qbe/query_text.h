// The statements the query-by-example component sends: the base statement with the company
// condition and a clause (Vquery), and the base statement joined with the contract and employee
// tables under the filter page's conditions (VqueryJoin).
// Pure functions over text, so that tests and the server can build the same statements the
// component runs; safe from any thread.
#pragma once

#include "platform/data/provider_interface.h"
#include "qbe/qbe_types.h"

#include <QString>

namespace veltra::qbe {

// What the statement builders read from the component.
struct QueryState {
    QString baseStatement;  // the captured base statement
    QString tabEmpr;        // GStTabEmpr
    bool exJoin = false;
    bool exAlias = false;
    int tag = 0;      // non-zero: the base statement has a WHERE clause of its own
    QString codEmpr;  // empty or "0": no company condition
    QbeFilters filters;
    bool perContract = false;      // TieneCampoNumContrato over the offered fields
    bool hasCodEmprField = false;  // the dataset has a field COD_EMPR
};

// A statement in two steps: the command text the parameter handler sees, then the one opened.
struct BuiltQuery {
    QString beforeSetup;
    QString statement;
    QList<data::ParamValue> params;  // the filter page's values (":QBF1", ...)
};

// The company is set: not blank and not "0".
bool hasCompany(const QString& codEmpr);

BuiltQuery buildVquery(const QueryState& s, const QString& pStConsulta);
// Raises CriterionError for a filter value the criteria grammar refuses.
BuiltQuery buildVqueryJoin(const QueryState& s, const QString& pStConsulta);

}  // namespace veltra::qbe
