#include "server/tabulation/contract_selection.h"

#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/parallel.h"

#include <algorithm>
#include <cmath>

namespace veltra::server::tabulation {

using data::FieldType;

namespace {

QString textAt(const VariantArray& row, int i) {
    if (i < 0 || row[i].isEmptyOrNull()) return QString();
    QString s = row[i].toString();
    while (!s.isEmpty() && s.back() == QLatin1Char(' ')) s.chop(1);  // CHAR columns come padded
    return s;
}

double numberAt(const VariantArray& row, int i) {
    if (i < 0 || row[i].isEmptyOrNull()) return 0;
    try {
        return row[i].toDouble();
    } catch (const Error&) {
        return 0;
    }
}

}  // namespace

QString ContractRow::fullName() const {
    return (nomEmpl.trimmed() + QLatin1Char(' ') + apeEmpl.trimmed()).trimmed();
}

bool ContractSelector::before(const ContractRow& a, const ContractRow& b) {
    if (a.codEmpl != b.codEmpl) return a.codEmpl < b.codEmpl;
    return QStringView(a.nroCont).compare(QStringView(b.nroCont), Qt::CaseSensitive) < 0;
}

QString ContractSelector::key(double codEmpl, const QString& nroCont) {
    return QString::number(codEmpl, 'f', 0) + QLatin1Char('/') + nroCont.trimmed();
}

ContractSelector::Key ContractSelector::contractKey(double codEmpl, const QString& nroCont) {
    return {qint64(std::llround(codEmpl)), nroCont.trimmed()};
}

QSet<ContractSelector::Key> ContractSelector::companyContracts(db::Connection& reader, int company) {
    const data::Packet p =
        reader.select(QStringLiteral("SELECT COD_EMPL, NRO_CONT FROM NM_CONTR WHERE COD_EMPR = :EMPR"),
                      {{QStringLiteral("EMPR"), FieldType::SmallInt, company}});
    QSet<Key> out;
    out.reserve(p.rows.size());
    for (const VariantArray& r : p.rows) out.insert(contractKey(numberAt(r, 0), textAt(r, 1)));
    return out;
}

ContractSelection ContractSelector::select(db::Connection& reader, const QString& sql,
                                           const TabulationRequest& request, int first, int last,
                                           const SelectionScope& scope) {
    return range(selectAll(reader, sql, request, scope), first, last);
}

SortedSelection ContractSelector::selectAll(db::Connection& reader, const QString& sql,
                                            const TabulationRequest& request, const SelectionScope& scope) {
    if (sql.trimmed().isEmpty())
        throw Error(QStringLiteral("El proceso no recibió la consulta de empleados"));
    db::Params params{
        {QStringLiteral("pFEC_INIC"), FieldType::DateTime, Variant::date(dt::fromQDate(request.fecInic))},
        {QStringLiteral("pFEC_FINA"), FieldType::DateTime, Variant::date(dt::endOfDay(request.fecFina))},
        {QStringLiteral("pCOD_PROT"), FieldType::Integer, request.codProt}};
    params += scope.selectionParams;
    const QSet<Key> contracts = companyContracts(reader, scope.company);
    db::ReadLimits limits;
    limits.maxRows = contracts.size();  // one row per contract at most; one more ends the statement
    limits.timeoutMs = scope.timeoutMs;
    data::Packet p = reader.select(sql, params, limits);
    const int empl = p.fieldIndex(QStringLiteral("COD_EMPL")),
              cont = p.fieldIndex(QStringLiteral("NRO_CONT"));
    if (empl < 0 || cont < 0)
        throw Error(QStringLiteral("La consulta de empleados no tiene las columnas COD_EMPL y NRO_CONT"));
    const int empr = p.fieldIndex(QStringLiteral("COD_EMPR")), nom = p.fieldIndex(QStringLiteral("NOM_EMPL")),
              ape = p.fieldIndex(QStringLiteral("APE_EMPL")), rel = p.fieldIndex(QStringLiteral("REL_EMPL")),
              ccos = p.fieldIndex(QStringLiteral("COD_CCOS")),
              carg = p.fieldIndex(QStringLiteral("COD_CARG")),
              nomCarg = p.fieldIndex(QStringLiteral("NOM_CARG")),
              sueldo = p.fieldIndex(QStringLiteral("SUE_BASI"));

    QList<ContractRow> all;
    all.reserve(p.rows.size());
    for (const VariantArray& r : p.rows) {
        ContractRow c;
        // A statement without the company column is read as naming the session's company: the
        // contract check below decides.
        c.codEmpr = empr < 0 ? scope.company : int(numberAt(r, empr));
        c.codEmpl = numberAt(r, empl);
        c.nroCont = textAt(r, cont);
        c.nomEmpl = textAt(r, nom);
        c.apeEmpl = textAt(r, ape);
        c.relEmpl = textAt(r, rel);
        c.codCcos = int(numberAt(r, ccos));
        c.codCarg = textAt(r, carg);
        c.nomCarg = textAt(r, nomCarg);
        c.sueBasi = toCents(numberAt(r, sueldo));
        all << std::move(c);
    }
    std::stable_sort(all.begin(), all.end(), before);

    SortedSelection out;
    out.ofCompany.reserve(all.size());
    for (const ContractRow& c : all)
        out.ofCompany << (c.codEmpr == scope.company &&
                          contracts.contains(contractKey(c.codEmpl, c.nroCont)));
    out.rows = std::move(all);
    destroyLater(std::move(p));  // every worker of the run is waiting for these rows
    return out;
}

ContractSelection ContractSelector::range(const SortedSelection& all, int first, int last) {
    ContractSelection s;
    s.total = int(all.rows.size());
    if (first < 1) return s;
    const int to = std::min(last, s.total);
    for (int pos = first; pos <= to; ++pos)
        (all.ofCompany.value(pos - 1) ? s.rows : s.foreign) << all.rows[pos - 1];
    return s;
}

}  // namespace veltra::server::tabulation
