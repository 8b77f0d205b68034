#include "qbe/query_text.h"

#include "platform/error.h"
#include "qbe/criteria_grammar.h"
#include "qbe/filter_condition.h"
#include "qbe/statement_analysis.h"

#include <QRegularExpression>

namespace veltra::qbe {

namespace {

// The dialog starts its clause with " where " when it was told there is no condition yet; once
// the join has written its own WHERE the clause must continue it.
QString continuing(const QString& clause) {
    static const QRegularExpression leadingWhere(QStringLiteral("^(\\s*)where\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QString c = clause;
    return c.replace(leadingWhere, QStringLiteral("\\1and"));
}

QString indicatorList(const QString& indicator) {
    QString list = QStringLiteral("(");
    bool first = true;
    for (char letter : kIndicatorLetters) {
        if (!indicator.contains(QLatin1Char(letter))) continue;
        if (!first) list += ',';
        list += QStringLiteral("'%1'").arg(QLatin1Char(letter));
        first = false;
    }
    return list + ')';
}

// The qualifier of `table` in the FROM clause, adding the table when it is not there.
QString joinedTable(QString& fromHead, const QString& table) {
    const QString q = qualifierOf(fromHead.mid(4), table);
    if (!q.isEmpty()) return q;
    fromHead += QStringLiteral(", ") + table;
    return table;
}

// The company enters the statement as text: only as the number it must be.
QString companyCode(const QString& codEmpr) {
    bool ok = false;
    const int n = codEmpr.trimmed().toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("El código de empresa \"%1\" no es un número").arg(codEmpr.trimmed()));
    return QString::number(n);
}

}  // namespace

bool hasCompany(const QString& codEmpr) {
    const QString t = codEmpr.trimmed();
    return !t.isEmpty() && t != QLatin1String("0");
}

BuiltQuery buildVquery(const QueryState& s, const QString& pStConsulta) {
    QString cmd = s.baseStatement;
    if (hasCompany(s.codEmpr)) {
        const QString keyword = s.tag != 0 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ");
        const QString column =
            (s.exJoin || s.exAlias) ? s.tabEmpr + ".COD_EMPR = " : QStringLiteral("COD_EMPR = ");
        cmd = cmd.trimmed() + (keyword + column + companyCode(s.codEmpr)).toUpper();
    }
    BuiltQuery r;
    r.beforeSetup = cmd;
    // A clause without its own leading blank would otherwise glue to the company code ("5AND").
    const bool glued = !pStConsulta.isEmpty() && !pStConsulta[0].isSpace();
    r.statement = cmd.trimmed() + (glued ? " " : "") + pStConsulta;
    return r;
}

BuiltQuery buildVqueryJoin(const QueryState& s, const QString& pStConsulta) {
    const QString& base = s.baseStatement;
    const int fromAt = base.indexOf(QLatin1String("FROM"), 0, Qt::CaseInsensitive);
    const QString lStFrom = fromAt < 0 ? QString() : base.mid(fromAt).trimmed();
    const bool ownWhere = s.tag != 0;

    // With a WHERE of its own the added tables go into the FROM list, before that WHERE.
    QString fromHead = lStFrom;
    QString fromTail;
    if (ownWhere) {
        const int w = lStFrom.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive);
        if (w >= 0) {
            fromTail = lStFrom.mid(w).trimmed();
            fromHead = lStFrom.left(w).trimmed();
        }
    }
    const QString baseFromHead = fromHead;
    QString tab = s.tabEmpr.trimmed();
    if (tab.isEmpty()) tab = firstTableQualifier(fromHead.mid(4));

    const bool company = hasCompany(s.codEmpr);
    const QString cod = company ? companyCode(s.codEmpr) : QString();
    const QString companyCond =
        company ? (s.tag == 0 ? " WHERE " + tab + ".COD_EMPR =" + cod : " AND " + tab + ".COD_EMPR = " + cod)
                      .toUpper()
                : QString();

    const QbeFilters& f = s.filters;
    // The filter page's values: bound under names of their own, apart from the dialog's clause.
    CriteriaCompiler compiler({}, QStringLiteral("QBF"));
    QString where;
    if (!f.valorIndicador.isEmpty() || (f.filtroAdicionalContr && f.anyContrato())) {
        const QString q = joinedTable(fromHead, QStringLiteral("NM_CONTR"));
        if (company || !where.isEmpty()) where += QStringLiteral(" AND ");
        where += " " + tab + ".COD_EMPR = " + q + ".COD_EMPR AND";
        if (s.perContract) {
            where += " " + tab + ".COD_EMPL = " + q + ".COD_EMPL AND";
            where += " " + tab + ".NRO_CONT = " + q + ".NRO_CONT";
        } else {
            where += " " + tab + ".COD_EMPL = " + q + ".COD_EMPL";
        }
        const auto& columns = contractFilterColumns();
        for (int i = 0; i < kContractFilterCount; ++i)
            AsignarValorCampo(q, where, QLatin1String(columns[i].column), f.contrato[i], compiler,
                              columns[i].label);
        if (!f.valorIndicador.isEmpty())
            where += " AND " + q + ".IND_ACTI in " + indicatorList(f.valorIndicador);
    }
    if (f.filtroAdicionalEmple && f.anyEmpleado()) {
        const QString q = joinedTable(fromHead, QStringLiteral("BI_EMPLE"));
        if (company || !where.isEmpty()) where += QStringLiteral(" AND ");
        // Without a company condition the company still pairs the employee with his biodata.
        if (s.hasCodEmprField || !company) where += " " + tab + ".COD_EMPR = " + q + ".COD_EMPR AND";
        where += " " + tab + ".COD_EMPL = " + q + ".COD_EMPL";
        const auto& columns = employeeFilterColumns();
        for (int i = 0; i < kEmployeeFilterCount; ++i)
            AsignarValorCampo(q, where, QLatin1String(columns[i].column), f.empleado[i], compiler,
                              columns[i].label);
    }

    // A bare connector with nothing after it would leave "WHERE" or "AND" dangling.
    const bool anyCondition = company || !where.isEmpty();
    const QString temporal =
        company
            ? companyCond
            : (anyCondition ? (s.tag == 0 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) : QString());
    const bool statementHasWhere = ownWhere || anyCondition;
    const QString consulta = statementHasWhere ? continuing(pStConsulta) : pStConsulta;
    const QString fromText = fromTail.isEmpty() ? fromHead : fromHead + " " + fromTail;
    const StatementPieces pieces = splitStatement(base);
    const QString ownSelect = pieces.selectList == QLatin1String("*") ? tab + ".*" : pieces.selectList;

    BuiltQuery r;
    r.params = compiler.params();
    if (s.perContract) {
        // A base statement with its own joins keeps its select list; the added tables bring no columns.
        const QString select = ownWhere ? "SELECT " + ownSelect : "SELECT " + tab + ".*";
        r.beforeSetup = select + " " + fromText + " " + temporal + " " + where;
        r.statement = r.beforeSetup + " " + consulta;
        return r;
    }

    if (company) {
        r.beforeSetup = "SELECT DISTINCT " + tab + ".COD_EMPL " + fromText + " " + temporal + " " + where;
        const QString subquery = "( " + r.beforeSetup + ")";
        if (ownWhere) {
            r.statement =
                base.trimmed() + companyCond + " AND " + tab + ".COD_EMPL IN " + subquery + " " + consulta;
        } else {
            // The first table by its name: the word after FROM.
            const QString t = firstTableName(lStFrom.mid(4));
            r.statement = "SELECT " + tab + ".* " + " " + "FROM " + t + " " + tab + " " + temporal + " " +
                          " AND " + tab + ".COD_EMPL IN " + subquery + " " + consulta;
        }
        return r;
    }

    // Without a company the employee code alone would bring in namesakes of other companies, so
    // the rows pair with the selection on company and employee.
    r.beforeSetup = "SELECT DISTINCT " + tab + ".COD_EMPR, " + tab + ".COD_EMPL " + fromText + " " +
                    temporal + " " + where;
    const QString selection = "( " + r.beforeSetup + ") QBE";
    const QString pairing = tab + ".COD_EMPR = QBE.COD_EMPR AND " + tab + ".COD_EMPL = QBE.COD_EMPL";
    if (ownWhere) {
        r.statement = "SELECT " + ownSelect + " " + baseFromHead + ", " + selection + " " + fromTail +
                      " AND " + pairing + " " + consulta;
    } else {
        const QString t = firstTableName(lStFrom.mid(4));
        r.statement = "SELECT " + tab + ".* FROM " + t + " " + tab + ", " + selection + " WHERE " + pairing +
                      " " + consulta;
    }
    return r;
}

}  // namespace veltra::qbe
