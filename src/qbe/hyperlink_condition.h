// The selection condition a host hands over with a hyperlink ("AND COD_EMPL = 80123 AND
// NOM_EMPL LIKE 'ANA%'"): outside input, so it is accepted only as terms of AND field operator
// value over the selection dataset's own fields, and its values reach the statement only as
// bound parameters. Anything else is refused and the selection opens without it.
// Pure functions; safe from any thread.
#pragma once

#include "platform/data/provider_interface.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace veltra::qbe {

struct HyperlinkCondition {
    // " AND FIELD OP :PARAM" per term, with the field spelled as the dataset spells it.
    QString clause;
    // One parameter per term: PST_HPVn for texts, PIN_HPVn for integers, PFL_HPVn for decimals.
    QList<data::ParamValue> params;
};

// Terms of the form AND field operator value, where field is one of fieldNames (any letter
// case), operator one of = <> < <= > >= LIKE and value a number (digits, optional sign and
// decimal point) or a quoted text with doubled inner quotes. nullopt for any other text.
std::optional<HyperlinkCondition> parseHyperlinkCondition(const QString& text, const QStringList& fieldNames);

// The selection statement of a hyperlink: the base statement, the company condition (" AND " when
// the base has a WHERE of its own, tag non-zero, else " WHERE ") and, when accepted, the
// condition's terms, with the parameters to set before opening.
struct HyperlinkSelection {
    QString statement;
    QList<data::ParamValue> params;
    bool applied = false;  // the condition was accepted
};
HyperlinkSelection hyperlinkSelection(const QString& baseStatement, int tag, int company,
                                      const QString& condition, const QStringList& fieldNames);

}  // namespace veltra::qbe
