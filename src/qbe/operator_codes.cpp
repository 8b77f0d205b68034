#include "qbe/operator_codes.h"

#include <array>

namespace veltra::qbe {

QString QbeOperator::displayText() const {
    return pattern.leftJustified(22, ' ') + meaning;
}

const QbeOperator& qbeOperator(int n) {
    static const std::array<QbeOperator, kOperatorCount> t = {{
        {"x=y", "Igual", "="},
        {"x<>y", "No Igual", "<>"},
        {"x>y", "Mayor que", ">"},
        {"x>=y", "Mayor o Igual que", ">= "},
        {"x<y", "Menor que", "< "},
        {"x<=y", "Menor o Igual que", "<= "},
        {"x IS NULL", "Nulo", "IS NULL"},
        {"x IS NOT NULL", "No Nulo", "IS NOT NULL"},
        {"x IN (a,b,c ... )", "Incluido en", "IN ( ) "},
        {"x BETWEEN a AND b", "Entre", "between    and"},
        {"x NOT BETWEEN a AND b", "No este entre", "not between   and"},
        {"a OR b", "o", " or "},
        {"expr()", "Expresion", "EXPR( )"},
        {"a AND b", "y", " and "},
    }};
    static const QbeOperator none;
    return n >= 0 && n < kOperatorCount ? t[n] : none;
}

QString operatorCode(int n) {
    return qbeOperator(n).code;
}

const QStringList& dateFormatChoices() {
    static const QStringList f = {"mm/dd/yyyy",  "dd/mm/yyyy",  "yyyy/mm/dd", "yyyy-mm-dd",
                                  "yyyy/mmm/dd", "yyyy-mmm-dd", "yyyymmdd",   "yyyyddmm"};
    return f;
}

}  // namespace veltra::qbe
