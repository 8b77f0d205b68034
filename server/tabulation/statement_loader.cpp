/*
 * Turns a list of contracts into their pay statements, in the same order, with a few set queries
 * per company rather than a round per contract. load() indexes the contracts by company, employee
 * and contract number, sums the movements of each company's whole employee range in SQL and hands
 * the rows to their statements through that index. totalsSql and totalsParams form a pair, and the
 * prototype queries are made by editing the text of totalsSql, so these texts and the column
 * positions read in load() have to change together.
 */
#include "server/tabulation/statement_loader.h"

#include "platform/datetime.h"

#include <QHash>
#include <QMap>
#include <algorithm>
#include <cmath>

namespace veltra::server::tabulation {

using data::FieldType;

namespace {

// The number is printed without decimals so that a row's double and a ContractRow's give the same
// text. The bar keeps employee 12 with contract "34" ("12|34") apart from employee 123 with
// contract "4" ("123|4").
QString key(double empl, const QString& cont) {
    return QString::number(empl, 'f', 0) + QLatin1Char('|') + cont;
}

// Leading spaces stay and count as part of a contract key. load() trims the rows' contract numbers
// with this but takes nroCont of the given contracts as it is, so those must come without trailing
// spaces to be found.
QString trimmedRight(QString s) {
    while (!s.isEmpty() && s.back() == QLatin1Char(' ')) s.chop(1);
    return s;
}

// MAX() of a date column: a date on PostgreSQL, SQLite's stored text on SQLite.
QDate dateOf(const Variant& v) {
    if (v.isString()) {
        // "yyyy-MM-dd..." read by hand: QDate::fromString's parser was a tenth of the loading
        const QString s = v.toString();
        // Gives -1 at the first character that is not a digit. It indexes s without a check of its
        // own, so it may run only after the length test below.
        const auto digits = [&s](int from, int count) {
            int n = 0;
            for (int i = from; i < from + count; ++i) {
                const char16_t ch = s[i].unicode();
                if (ch < u'0' || ch > u'9') return -1;
                n = n * 10 + (ch - u'0');
            }
            return n;
        };
        // Whatever follows the tenth character is ignored: "2024-01-31 18:30:00" gives 31 January.
        // Digits that form no real date, such as month 13, also end as an invalid QDate.
        if (s.size() < 10 || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-')) return QDate();
        const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
        return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
    }
    return dt::toQDate(v.toDateTime());
}

struct ConceptInfo {
    QString name, unit;
};

// Read once per company and looked up per line; a concept missing here later yields an empty name
// and unit, and its line is still kept.
QHash<int, ConceptInfo> conceptInfo(db::Connection& c, int company) {
    QHash<int, ConceptInfo> info;
    const data::Packet p =
        c.select(QStringLiteral("SELECT COD_CONC, NOM_CONC, UNI_CONC FROM NM_CONCE WHERE COD_EMPR = :EMPR"),
                 {{QStringLiteral("EMPR"), FieldType::SmallInt, company}});
    for (const VariantArray& r : p.rows)
        info.insert(r[0].toInt(), {trimmedRight(r[1].toString()),
                                   r[2].isEmptyOrNull() ? QString() : r[2].toString().trimmed()});
    return info;
}

}  // namespace

// Columns 0 to 9 are read by position in load(). The helpers below search this text for exact
// fragments, so a change of wording or spacing here must be repeated there.
QString StatementLoader::totalsSql(const TabulationRequest& request) {
    QStringList types;
    for (int i = 0; i < request.tipNomi.size(); ++i) types << QStringLiteral(":TIP%1").arg(i);
    // The table name comes from the two fixed choices of the request, never from its text. Values
    // are summed as whole cents (exact on both databases); the final day counts whole, up to the
    // start of the next one.
    return QStringLiteral(
               "SELECT M.COD_EMPL, M.NRO_CONT, M.COD_CONC, M.TIP_CONC, SUM(M.CAN_CONC), "
               "CAST(SUM(CAST(ROUND(M.VAL_CONC * 100) AS BIGINT)) AS BIGINT), COUNT(*), MAX(M.FEC_ACUM), "
               "MIN(M.CAN_CONC), MAX(M.CAN_CONC) "
               "FROM %1 M "
               "WHERE M.COD_EMPR = :EMPR AND M.COD_EMPL >= :EMPL_DESDE AND M.COD_EMPL <= :EMPL_HASTA "
               "AND M.FEC_ACUM >= :FEC_INIC AND M.FEC_ACUM < :FEC_SIGU AND M.TIP_NOMI IN (%2) "
               "AND NOT EXISTS (SELECT 1 FROM NM_PROTO P WHERE P.COD_EMPR = M.COD_EMPR AND P.COD_CONC = "
               "M.COD_CONC "
               "AND P.COD_PROT = :PROT) "
               "GROUP BY M.COD_EMPL, M.NRO_CONT, M.COD_CONC, M.TIP_CONC")
        .arg(request.sourceTable(), types.join(QStringLiteral(", ")));
}

db::Params StatementLoader::totalsParams(const TabulationRequest& request, int company, double firstEmpl,
                                         double lastEmpl) {
    // A fecFina of 31 January is bound as 1 February, which the text compares with "<", so a
    // movement at 18:00 on the 31st still counts. PROT is bound even for a negative codProt
    // because the text names it regardless.
    db::Params params{
        {QStringLiteral("EMPR"), FieldType::SmallInt, company},
        {QStringLiteral("EMPL_DESDE"), FieldType::Float, firstEmpl},
        {QStringLiteral("EMPL_HASTA"), FieldType::Float, lastEmpl},
        {QStringLiteral("FEC_INIC"), FieldType::DateTime, Variant::date(dt::fromQDate(request.fecInic))},
        {QStringLiteral("FEC_SIGU"), FieldType::DateTime,
         Variant::date(dt::fromQDate(request.fecFina.addDays(1)))},
        {QStringLiteral("PROT"), FieldType::SmallInt, request.codProt}};
    // The numbering must match the placeholders of totalsSql: two types fill :TIP0 and :TIP1.
    for (int i = 0; i < request.tipNomi.size(); ++i)
        params << data::ParamValue{QStringLiteral("TIP%1").arg(i), FieldType::FixedChar, request.tipNomi[i]};
    return params;
}

namespace {

// The totals and, in the same reading of the movements, whether each line's concept is one of the
// prototype's (its last column): reading them once more for the contracts the prototype touched
// was a fifth of the loading.
QString totalsWithPrototypeSql(const TabulationRequest& request) {
    QString sql = StatementLoader::totalsSql(request);
    const QString notExists = QStringLiteral(
        "AND NOT EXISTS (SELECT 1 FROM NM_PROTO P WHERE P.COD_EMPR = M.COD_EMPR AND P.COD_CONC = M.COD_CONC "
        "AND P.COD_PROT = :PROT) ");
    const qsizetype at = sql.indexOf(notExists);
    // An empty text tells load() to fall back on totalsSql plus the separate query of excludedSql.
    if (at < 0) return QString();
    sql.remove(at, notExists.size());
    // The flag goes last, as column 10, so that columns 0 to 9 keep their positions for both forms
    // of the query.
    sql.replace(
        QStringLiteral("MIN(M.CAN_CONC), MAX(M.CAN_CONC) "),
        QStringLiteral("MIN(M.CAN_CONC), MAX(M.CAN_CONC), CASE WHEN EXISTS (SELECT 1 FROM NM_PROTO P WHERE "
                       "P.COD_EMPR = M.COD_EMPR AND P.COD_CONC = M.COD_CONC AND P.COD_PROT = :PROT) THEN 1 "
                       "ELSE 0 END "));
    // The CASE in the select list refers to M.COD_EMPR, which PostgreSQL accepts only as a grouped
    // column. The WHERE fixes a single company, so the groups stay the same.
    sql.replace(QStringLiteral("GROUP BY M.COD_EMPL,"), QStringLiteral("GROUP BY M.COD_EMPR, M.COD_EMPL,"));
    return sql;
}

QString excludedSql(const TabulationRequest& request) {
    QString sql = StatementLoader::totalsSql(request);
    // the same movements, those of the prototype's concepts instead: which contracts it touched
    sql.replace(QStringLiteral("AND NOT EXISTS"), QStringLiteral("AND EXISTS"));
    // The first " FROM " is the outer one, since the select list has no subquery. The part up to
    // the grouping keeps every placeholder, so totalsParams serves this query too.
    const qsizetype from = sql.indexOf(QStringLiteral(" FROM "));
    const qsizetype group = sql.indexOf(QStringLiteral(" GROUP BY "));
    return QStringLiteral("SELECT DISTINCT M.COD_EMPL, M.NRO_CONT") + sql.mid(from, group - from);
}

}  // namespace

QList<PayStatement> StatementLoader::load(db::Connection& c, const TabulationRequest& request,
                                          const QList<ContractRow>& contracts) {
    QList<PayStatement> out;
    out.reserve(contracts.size());
    QHash<QString, int> index;                // contract key -> position in out
    QMap<int, QPair<double, double>> bounds;  // company -> first and last employee
    for (const ContractRow& k : contracts) {
        // Each contract should be listed once: a repeated one takes over the key, and the earlier
        // statement would stay empty.
        index.insert(QString::number(k.codEmpr) + QLatin1Char('#') + key(k.codEmpl, k.nroCont),
                     int(out.size()));
        PayStatement s;
        s.contract = k;
        out << s;
        auto it = bounds.find(k.codEmpr);
        // Employees 800, 45 and 1200 give the range 45 to 1200; rows of others in between are
        // dropped by the index lookup.
        if (it == bounds.end())
            bounds.insert(k.codEmpr, {k.codEmpl, k.codEmpl});
        else
            it.value() = {std::min(it->first, k.codEmpl), std::max(it->second, k.codEmpl)};
    }
    const QString withPrototype = request.codProt >= 0 ? totalsWithPrototypeSql(request) : QString();
    const QString sql = withPrototype.isEmpty() ? totalsSql(request) : withPrototype;
    for (auto b = bounds.cbegin(); b != bounds.cend(); ++b) {
        const QHash<int, ConceptInfo> concepts = conceptInfo(c, b.key());
        const data::Packet p = c.select(sql, totalsParams(request, b.key(), b->first, b->second));
        const QString prefix = QString::number(b.key()) + QLatin1Char('#');
        for (const VariantArray& r : p.rows) {
            const auto at = index.constFind(prefix + key(r[0].toDouble(), trimmedRight(r[1].toString())));
            if (at == index.constEnd()) continue;  // another contract of a boundary employee
            PayStatement& s = out[*at];
            // Column 10 exists only in the prototype form, so the text is tested first. Skipping
            // the row here also keeps it out of the totals, the movement count and the payment
            // date.
            if (!withPrototype.isEmpty() && r[10].toInt() != 0) {
                s.excluidos = true;  // a movement of the prototype's concepts: no line of its own
                continue;
            }
            ConceptLine l;
            l.codConc = r[2].toInt();
            const ConceptInfo info = concepts.value(l.codConc);
            l.nomConc = info.name;
            l.unidad = info.unit;
            const QString tip = r[3].toString().trimmed();
            // A blank type counts as "D". Only "R" goes to the deductions; any other letter is
            // added to the earnings.
            l.tipConc = tip.isEmpty() ? QLatin1Char('D') : tip.front();
            l.cantidad = r[4].isEmptyOrNull() ? 0 : r[4].toDouble();
            // The sum is already in whole cents, 123456 for 1234.56, so it must not be multiplied
            // again.
            const Cents value = r[5].isEmptyOrNull() ? 0 : Cents(std::llround(r[5].toDouble()));
            (l.tipConc == QLatin1Char('R') ? l.deduccion : l.devengo) = value;
            l.movimientos = r[6].toInt();
            // Equal extremes mean one rate throughout: movements of 8, 8 and 8 give cantidad 24
            // and tasa 8, while 8 and 4 give 12 and no single rate.
            if (!r[8].isEmptyOrNull() && !r[9].isEmptyOrNull() && r[8].toDouble() == r[9].toDouble()) {
                l.tasaUnica = true;
                l.tasa = r[8].toDouble();
            }
            s.devengos += l.devengo;
            s.deducciones += l.deduccion;
            s.movimientos += l.movimientos;
            if (!r[7].isEmptyOrNull()) {
                const QDate paid = dateOf(r[7]);
                // The latest date among the contract's kept lines wins. An unreadable date
                // compares lower than a valid one and so cannot displace it.
                if (!s.fechaPago.isValid() || paid > s.fechaPago) s.fechaPago = paid;
            }
            s.lines << l;
        }
        const db::Params range{{QStringLiteral("EMPR"), FieldType::SmallInt, b.key()},
                               {QStringLiteral("EMPL_DESDE"), FieldType::Float, b->first},
                               {QStringLiteral("EMPL_HASTA"), FieldType::Float, b->second}};
        // Runs apart from the totals so that a contract without movements in the period still gets
        // its dates and payment method.
        const data::Packet k = c.select(
            QStringLiteral(
                "SELECT COD_EMPL, NRO_CONT, FEC_INGR, FEC_RETI, FOR_PAGO FROM NM_CONTR WHERE COD_EMPR "
                "= :EMPR AND COD_EMPL >= :EMPL_DESDE AND COD_EMPL <= :EMPL_HASTA"),
            range);
        for (const VariantArray& r : k.rows) {
            const auto at = index.constFind(prefix + key(r[0].toDouble(), trimmedRight(r[1].toString())));
            if (at == index.constEnd()) continue;
            PayStatement& s = out[*at];
            if (!r[2].isEmptyOrNull()) s.fecIngr = dateOf(r[2]);
            if (!r[3].isEmptyOrNull()) s.fecReti = dateOf(r[3]);
            s.forPago = r[4].isEmptyOrNull() ? QString() : r[4].toString().trimmed();
        }
        // Needed only in the fallback, where the totals query has already left out the prototype's
        // rows and cannot tell which contracts had them.
        if (request.codProt >= 0 && withPrototype.isEmpty()) {
            const data::Packet x =
                c.select(excludedSql(request), totalsParams(request, b.key(), b->first, b->second));
            for (const VariantArray& r : x.rows) {
                const auto at = index.constFind(prefix + key(r[0].toDouble(), trimmedRight(r[1].toString())));
                if (at != index.constEnd()) out[*at].excluidos = true;
            }
        }
    }
    // GROUP BY promises no order. A concept with both types has two lines, "D" before "R".
    for (PayStatement& s : out)
        std::sort(s.lines.begin(), s.lines.end(), [](const ConceptLine& a, const ConceptLine& b) {
            if (a.codConc != b.codConc) return a.codConc < b.codConc;
            return a.tipConc < b.tipConc;
        });
    return out;
}

}  // namespace veltra::server::tabulation
