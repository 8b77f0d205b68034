#include "server/tabulation/contract_selection.h"

#include "platform/datetime.h"
#include "platform/db/company_scope.h"
#include "platform/error.h"
#include "platform/parallel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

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

// A large selection on SQLite is read in parts of employee codes at once, each on a connection
// of its own under the same scope: the run's other workers wait for it, and one statement on one
// core was the longest part of a run they cannot share. The client's statement is wrapped whole,
// so that its own LIMIT, DISTINCT or grouping still apply before the part's range; the parts
// cover every value SQLite orders (NULL first, text and blobs after the numbers). Any part that
// fails, or parts that together pass the row bound, leave the answer to the whole statement,
// which fails or passes as it always did.
constexpr int kSplitFrom = 2000;  // contracts of the company
constexpr int kParts = 4;

std::optional<data::Packet> selectInParts(db::Connection& reader, const QString& sql,
                                          const db::Params& params, const db::ReadLimits& limits,
                                          const QSet<ContractSelector::Key>& contracts) {
    if (reader.engine() != db::Engine::SQLite || contracts.size() < kSplitFrom) return std::nullopt;
    QList<qint64> codes;
    codes.reserve(contracts.size());
    for (const ContractSelector::Key& k : contracts) codes << k.first;
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    QList<qint64> bounds;  // the first code of parts 1..n-1
    for (int i = 1; i < kParts; ++i) {
        const qint64 b = codes[qsizetype(i) * codes.size() / kParts];
        if (bounds.isEmpty() || b > bounds.back()) bounds << b;
    }
    if (bounds.isEmpty()) return std::nullopt;
    const int parts = int(bounds.size()) + 1;
    const QString from = QStringLiteral(":VELTRA_PARTE_DESDE"), to = QStringLiteral(":VELTRA_PARTE_HASTA");
    // a comment on the statement's last line must not swallow the closing parenthesis
    const QString wrapped =
        QStringLiteral("SELECT * FROM (\n") + sql + QStringLiteral("\n) VELTRA_PARTE WHERE ");
    const auto partSql = [&](int i) {
        if (i == 0)
            return wrapped +
                   QStringLiteral("(VELTRA_PARTE.COD_EMPL IS NULL OR VELTRA_PARTE.COD_EMPL < %1)").arg(to);
        if (i == parts - 1) return wrapped + QStringLiteral("VELTRA_PARTE.COD_EMPL >= %1").arg(from);
        return wrapped +
               QStringLiteral("VELTRA_PARTE.COD_EMPL >= %1 AND VELTRA_PARTE.COD_EMPL < %2").arg(from, to);
    };
    const auto partParams = [&](int i) {
        db::Params p = params;
        if (i > 0) p << data::ParamValue{from.mid(1), FieldType::Float, double(bounds[i - 1])};
        if (i < parts - 1) p << data::ParamValue{to.mid(1), FieldType::Float, double(bounds[i])};
        return p;
    };
    std::vector<std::optional<data::Packet>> answers(static_cast<size_t>(parts));
    std::vector<std::exception_ptr> failures(static_cast<size_t>(parts));
    std::mutex mutex;
    std::vector<std::function<void()>> interrupters(static_cast<size_t>(parts));  // of the parts running
    bool failed = false;
    const auto stopAll = [&] {
        const std::lock_guard<std::mutex> lock(mutex);
        failed = true;
        for (const auto& stop : interrupters)
            if (stop) stop();
    };
    const std::optional<QList<int>> companies = db::threadCompanies();
    const auto part = [&](int i) {
        try {
            const db::CompanyScope scope(companies);
            db::Connection c(reader.url(), db::Access::ReadOnly, reader.deniedColumns());
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (failed) return;
                interrupters[size_t(i)] = c.interrupter();
            }
            std::exception_ptr error;
            try {
                answers[size_t(i)] = c.select(partSql(i), partParams(i), limits);
            } catch (...) {
                error = std::current_exception();
            }
            {
                // no longer interrupted once its connection closes
                const std::lock_guard<std::mutex> lock(mutex);
                interrupters[size_t(i)] = nullptr;
            }
            if (error) std::rethrow_exception(error);
        } catch (...) {
            failures[size_t(i)] = std::current_exception();
            stopAll();
        }
    };
    std::vector<std::thread> helpers;
    bool started = true;
    try {
        for (int i = 1; i < parts; ++i) helpers.emplace_back(part, i);
    } catch (...) {
        started = false;  // no thread to be had: the whole statement, once those started have ended
        stopAll();
    }
    if (started) {
        try {
            answers[0] = reader.select(partSql(0), partParams(0), limits);
        } catch (...) {
            failures[0] = std::current_exception();
            stopAll();
        }
    }
    for (std::thread& h : helpers) h.join();
    if (!started) return std::nullopt;
    // A bound a part reached, the whole statement reaches too, and the run's cancellation ends
    // the first part (the helpers' parts end when another one failed); any other failure goes to
    // the whole statement.
    bool whole = false;
    for (int i = 0; i < parts; ++i) {
        if (!failures[size_t(i)]) continue;
        try {
            std::rethrow_exception(failures[size_t(i)]);
        } catch (const db::LimitError& e) {
            if (e.kind() != db::LimitError::Kind::Interrupted || i == 0) throw;
        } catch (...) {
            whole = true;
        }
    }
    if (whole || std::any_of(answers.begin(), answers.end(), [](const auto& a) { return !a; }))
        return std::nullopt;
    data::Packet out = std::move(*answers[0]);
    for (int i = 1; i < parts; ++i) out.rows += std::move(answers[size_t(i)]->rows);
    if (limits.maxRows >= 0 && out.rows.size() > limits.maxRows)
        throw db::LimitError(db::LimitError::Kind::Rows, limits.maxRows);
    return out;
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
    std::optional<data::Packet> parts = selectInParts(reader, sql, params, limits, contracts);
    data::Packet p = parts ? std::move(*parts) : reader.select(sql, params, limits);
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
