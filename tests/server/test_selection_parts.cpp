// A large employee selection on SQLite is read in parts of employee codes at once: whatever the
// client's statement does (a LIMIT of its own, a comment on its last line, a code that is NULL, a
// contract twice), the selection holds the rows the whole statement gives, in its order; a bound
// the whole statement would reach is reached, a statement that fails fails with its own message,
// and the company scope still holds in every part.
#include "platform/datetime.h"
#include "platform/db/company_scope.h"
#include "platform/db/connection.h"
#include "platform/error.h"
#include "server/demo/demo_data.h"
#include "server/schema/schema_loader.h"
#include "server/tabulation/contract_selection.h"
#include "support/testenv.h"
#include "test_tabulation_fixture.h"

#include <gtest/gtest.h>
#include <QDir>
#include <algorithm>

namespace veltra::test {
namespace {

using server::tabulation::ContractRow;
using server::tabulation::ContractSelector;
using server::tabulation::SelectionScope;
using server::tabulation::TabulationRequest;

// A demo database whose first company has a few thousand contracts, made once; the company tables
// the scope covers are named by a started server, as in production.
QString largeDatabase() {
    static const QString url = [] {
        QString reason;
        if (!tabulationServer(ServerDb::SQLite, &reason)) ADD_FAILURE() << reason.toStdString();
        EXPECT_FALSE(db::companyTables().isEmpty());
        const QString file =
            QDir(tempDir(QStringLiteral("seleccion_partes"))).filePath(QStringLiteral("demo.db"));
        const QString u = QStringLiteral("sqlite:") + file;
        db::Connection c(db::DatabaseUrl::parse(u));
        schema::SchemaLoader::load(c);
        demo::DemoOptions o;
        o.employees = 4000;
        o.today = QDate(2024, 3, 15);
        o.password = kAppPassword;
        o.serverKey = QByteArray(32, 'P');
        demo::DemoData::generate(c, o);
        return u;
    }();
    return url;
}

QStringList keys(const QList<ContractRow>& rows) {
    QStringList out;
    for (const ContractRow& c : rows)
        out << ContractSelector::key(c.codEmpl, c.nroCont) + QLatin1Char(' ') + c.fullName() +
                   QLatin1Char(' ') + QString::number(c.codEmpr);
    return out;
}

// What the whole statement gives, read as the selection reads it, in the selection's order.
QStringList wholeStatement(db::Connection& reader, const QString& sql, const TabulationRequest& request) {
    const data::Packet p =
        reader.select(sql, {{QStringLiteral("pFEC_INIC"), data::FieldType::DateTime,
                             Variant::date(dt::fromQDate(request.fecInic))},
                            {QStringLiteral("pFEC_FINA"), data::FieldType::DateTime,
                             Variant::date(dt::endOfDay(request.fecFina))},
                            {QStringLiteral("pCOD_PROT"), data::FieldType::Integer, request.codProt}});
    const int empr = p.fieldIndex(QStringLiteral("COD_EMPR")),
              empl = p.fieldIndex(QStringLiteral("COD_EMPL")),
              cont = p.fieldIndex(QStringLiteral("NRO_CONT")), nom = p.fieldIndex(QStringLiteral("NOM_EMPL")),
              ape = p.fieldIndex(QStringLiteral("APE_EMPL"));
    QList<ContractRow> rows;
    for (const VariantArray& r : p.rows) {
        ContractRow c;
        c.codEmpr = empr < 0 || r[empr].isEmptyOrNull() ? 1 : r[empr].toInt();
        try {
            c.codEmpl = r[empl].isEmptyOrNull() ? 0 : r[empl].toDouble();
        } catch (const Error&) {
            c.codEmpl = 0;  // a code that is no number, as the selection reads it
        }
        c.nroCont = r[cont].toString().trimmed();
        c.nomEmpl = nom < 0 ? QString() : r[nom].toString().trimmed();
        c.apeEmpl = ape < 0 ? QString() : r[ape].toString().trimmed();
        rows << c;
    }
    std::stable_sort(rows.begin(), rows.end(), ContractSelector::before);
    return keys(rows);
}

struct PartsCase {
    const char* name;
    QString tail;  // appended to the form's statement
};

TEST(SelectionParts, TheSelectionHoldsTheRowsOfTheWholeStatement) {
    const db::CompanyScope companies(QList<int>{1});
    db::Connection reader(db::DatabaseUrl::parse(largeDatabase()), db::Access::ReadOnly);
    TabulationCase year;
    year.fecInic = QDate(2023, 4, 1);
    const TabulationRequest request = TabulationRequest::parse(QString::fromStdString(year.json()));
    SelectionScope scope;
    scope.company = 1;
    const QString form = year.statement();
    const QString noCode = QStringLiteral(
        "SELECT 1 AS COD_EMPR, NULL AS COD_EMPL, 'X' AS NRO_CONT, 'Sin' AS NOM_EMPL, 'Código' AS APE_EMPL "
        "UNION ALL SELECT A.COD_EMPR, A.COD_EMPL, A.NRO_CONT, 'N', 'A' FROM NM_CONTR A WHERE A.COD_EMPR = 1 "
        "AND A.COD_EMPL > (SELECT MIN(COD_EMPL) FROM NM_CONTR WHERE COD_EMPR = 1) AND :pFEC_INIC IS NOT NULL "
        "AND :pFEC_FINA IS NOT NULL AND :pCOD_PROT IS NOT NULL");
    const PartsCase cases[] = {
        {"the form's statement", QString()},
        {"its own LIMIT", QStringLiteral("\r\nLIMIT 700")},
        {"a comment on its last line", QStringLiteral("\r\n-- the last line")},
        {"its own order", QStringLiteral("\r\nORDER BY A.NRO_CONT DESC")},
        {"a text code among the numbers",
         QStringLiteral("\r\nUNION ALL SELECT 1, 'abc', 'T', 'Texto', 'Código'")},
    };
    for (const PartsCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString sql = form + c.tail;
        if (c.tail.contains(QLatin1String("UNION")))
            sql = QStringLiteral(
                      "SELECT A.COD_EMPR, A.COD_EMPL, NOM_EMPL, APE_EMPL, NRO_CONT FROM NM_CONTR A, "
                      "BI_EMPLE B WHERE A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND "
                      "A.COD_EMPR = 1 AND A.COD_EMPL > (SELECT MIN(COD_EMPL) FROM NM_CONTR WHERE "
                      "COD_EMPR = 1) AND :pFEC_INIC IS NOT NULL AND :pFEC_FINA IS NOT NULL AND "
                      ":pCOD_PROT IS NOT NULL") +
                  c.tail;
        const QStringList expected = wholeStatement(reader, sql, request);
        ASSERT_GT(expected.size(), 600);
        EXPECT_EQ(keys(ContractSelector::selectAll(reader, sql, request, scope).rows), expected);
    }
    {
        SCOPED_TRACE("a NULL code");
        const QStringList expected = wholeStatement(reader, noCode, request);
        EXPECT_EQ(keys(ContractSelector::selectAll(reader, noCode, request, scope).rows), expected);
    }
}

TEST(SelectionParts, BoundsFailuresAndTheScopeHoldAsForTheWholeStatement) {
    const db::CompanyScope companies(QList<int>{1});
    db::Connection reader(db::DatabaseUrl::parse(largeDatabase()), db::Access::ReadOnly);
    const TabulationCase month;
    const TabulationRequest request = TabulationRequest::parse(QString::fromStdString(month.json()));
    SelectionScope scope;
    scope.company = 1;
    // every contract twice: more rows than the company has contracts
    const QString twice = month.statement() + QStringLiteral("\r\nUNION ALL\r\n") + month.statement();
    try {
        ContractSelector::selectAll(reader, twice, request, scope);
        ADD_FAILURE() << "the row bound was not reached";
    } catch (const db::LimitError& e) {
        EXPECT_EQ(e.kind(), db::LimitError::Kind::Rows);
    }
    // a statement that does not parse fails with the database's own message, as it always did
    const QString broken = month.statement() + QStringLiteral(" AND (");
    QString whole, parts;
    try {
        wholeStatement(reader, broken, request);
    } catch (const Error& e) {
        whole = e.message();
    }
    try {
        ContractSelector::selectAll(reader, broken, request, scope);
    } catch (const Error& e) {
        parts = e.message();
    }
    EXPECT_FALSE(parts.isEmpty());
    EXPECT_EQ(parts, whole);
    // main's table named outright is refused in the parts as in the whole
    const QString qualified =
        month.statement() + QStringLiteral("\r\nAND EXISTS (SELECT 1 FROM main.NM_CONTR X)");
    EXPECT_THROW(ContractSelector::selectAll(reader, qualified, request, scope), Error);
    // another company's rows stay out of every part
    const QString other = QString(month.statement())
                              .replace(QStringLiteral("A.COD_EMPR = 1"), QStringLiteral("A.COD_EMPR = 2"));
    ASSERT_NE(other, month.statement());
    EXPECT_TRUE(ContractSelector::selectAll(reader, other, request, scope).rows.isEmpty());
}

}  // namespace
}  // namespace veltra::test
