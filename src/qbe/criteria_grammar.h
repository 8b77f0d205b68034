// The grammar of what a user may type in a criterion cell of the query-by-example dialog (and in
// the cells of its filter page): a plain value, an operator followed by values (=, <>, >, >=, <,
// <=, IN (...), BETWEEN ... AND ..., LIKE, IS NULL, IS NOT NULL, joined by "and" / "or"), and
// EXPR(condition) over the offered columns. A criterion is parsed, never pasted: the condition it
// becomes names only offered columns, and every value is a bound parameter (":QBE1", ...) whose
// type follows the field's type letter. Anything the grammar does not accept raises
// CriterionError, whose message names the cell; nothing is ever dropped.
// A CriteriaCompiler collects the parameters of one statement; one instance per clause, on the
// thread that writes the clause (the process-wide format settings are read for numbers and dates).
#pragma once

#include "platform/data/provider_interface.h"
#include "platform/error.h"
#include "protocol/selection_params.h"

#include <QList>
#include <QString>

namespace veltra::qbe {

// A criterion the grammar refused: "El criterio "..." del campo "..." no es válido".
// Also raised, with a message of its own, for a selection that names a column not offered.
class CriterionError : public Error {
  public:
    explicit CriterionError(const QString& message) : Error(message) {}
    static CriterionError refused(const QString& criterio, const QString& campo);
    static QString messageFor(const QString& criterio, const QString& campo);
};

// A column a criterion may name: its CAMPO text and the reference written into the statement.
struct OfferedColumn {
    QString campo;      // the column name as the field list gives it ("NOM_EMPL", "A.COD_EMPL")
    QString reference;  // as the statement names it (the qualifier prefix added when unqualified)
    QString tipo;       // "S", "D", "M" or "I"
};

class CriteriaCompiler {
  public:
    // paramPrefix names the parameters ("QBE" gives QBE1, QBE2, ...); offered columns are the
    // only ones a criterion may name besides its own.
    explicit CriteriaCompiler(QList<OfferedColumn> offered = {}, QString paramPrefix = QStringLiteral("QBE"));

    // The condition for one criteria cell, in parentheses, without connector; empty for a blank
    // cell or an untouched date cell (exactly the placeholder, or a bare date mask).
    // `label` names the cell in the refusal. Raises CriterionError.
    QString criterion(const QString& expresion, const QString& tipo, const QString& reference,
                      const QString& label, const QString& placeholder = QString());
    // A filter-page cell: `likeColumn` compares the value case-insensitively with LIKE; otherwise
    // a value is an equality and an operator leads a condition. Empty for a blank value.
    QString filter(const QString& value, const QString& column, const QString& tipo, bool likeColumn,
                   const QString& label);
    // A sort entry's column, checked against the offered columns; raises CriterionError.
    QString sortColumn(const QString& column, const QString& entry) const;

    // The dialog's date format ("Formato Fecha"), read besides the session's short date format.
    CriteriaCompiler& setDateFormat(const QString& format) {
        dateFormat_ = format;
        return *this;
    }

    const QList<data::ParamValue>& params() const { return params_; }
    // Most parameters one clause may bind (the databases' own limits are far above it).
    static constexpr int kMaxParams = protocol::kMaxSelectionParams;
    // Longest criterion text accepted.
    static constexpr int kMaxLength = 4000;

  private:
    friend class CriterionParser;
    QString bind(data::FieldType type, const Variant& value);
    const OfferedColumn* findColumn(const QString& name) const;

    QList<OfferedColumn> offered_;
    QString prefix_;
    QString dateFormat_;
    QList<data::ParamValue> params_;
};

// A text that is nothing but a date mask ("dd/mm/yyyy", "MM-DD-YYYY"): an untouched date cell.
bool isBareDateMask(const QString& text);

}  // namespace veltra::qbe
