// The join statements run on SQLite over a small fixture in which one employee code exists in two
// companies: each shape must parse and select exactly the rows its filters describe.
#include "platform/datetime.h"
#include "qbe/query_text.h"
#include "qbe/statement_analysis.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QStandardPaths>

#include "qstring_printer.h"

using namespace veltra::qbe;

namespace {

// The rows are chosen so that a wrong join changes the result. Employee 10 is active in company 1
// and inactive in company 2; employee 11 has an active contract in cost centre 100 and an inactive
// one in 300. The employee code is a floating type, so SQLite prints it as 10.0 in the expected
// lines.
const char* kFixture = R"(
CREATE TABLE NM_VACAC (COD_EMPR SMALLINT, COD_EMPL DOUBLE PRECISION, DIA_VACA INTEGER);
CREATE TABLE NM_NOVED (COD_EMPR SMALLINT, COD_EMPL DOUBLE PRECISION, NRO_CONT CHAR(12), VALOR INTEGER);
CREATE TABLE NM_CONTR (COD_EMPR SMALLINT, COD_EMPL DOUBLE PRECISION, NRO_CONT CHAR(12), COD_CCOS SMALLINT,
                       COD_CARG CHAR(6), IND_ACTI CHAR(1), FEC_INGR TIMESTAMP);
CREATE TABLE BI_EMPLE (COD_EMPR SMALLINT, COD_EMPL DOUBLE PRECISION, NOM_EMPL VARCHAR(40), APE_EMPL VARCHAR(40),
                       SEX_EMPL CHAR(1));
INSERT INTO NM_VACAC VALUES (1, 10, 15), (2, 10, 20), (1, 11, 5);
INSERT INTO NM_NOVED VALUES (1, 10, '1', 5), (1, 11, '1', 6), (1, 11, '2', 7), (2, 10, '1', 8);
INSERT INTO NM_CONTR VALUES (1, 10, '1', 100, 'GER01', 'A', '2020-01-01 00:00:00'), (2, 10, '1', 200, 'AUX01', 'I', '2021-01-01 00:00:00'),
                            (1, 11, '1', 100, 'AUX02', 'A', '2019-05-01 00:00:00'), (1, 11, '2', 300, 'GER02', 'I', '2022-03-01 00:00:00');
INSERT INTO BI_EMPLE VALUES (1, 10, 'ANA', 'PEREZ', 'F'), (2, 10, 'LUIS', 'GOMEZ', 'M'), (1, 11, 'JUAN', 'DIAZ', 'M');
)";

// A bound value as the shell's ".parameter set" reads it: dates as the server stores them.
QString shellLiteral(const veltra::data::ParamValue& p) {
    using veltra::data::FieldType;
    // SQLite compares these dates as text, so the literal needs the same layout as the FEC_INGR
    // values in the fixture, time included.
    if (p.dataType == FieldType::DateTime)
        return "'" + veltra::dt::toQDateTime(p.value.toDateTime()).toString("yyyy-MM-dd HH:mm:ss") + "'";
    // Numbers stay unquoted so that they are bound as numbers and not as text.
    if (p.dataType == FieldType::LargeInt || p.dataType == FieldType::Float) return p.value.toString();
    return "'" + p.value.toString().replace("'", "''") + "'";
}

// The rows the statement selects with its bound values, one "a|b|c" line each, sorted; the error
// text when it fails.
QStringList run(const BuiltQuery& q, QString* error = nullptr) {
    QProcess p;
    // The database lives in memory, so every call starts from the bare fixture.
    p.start(QStringLiteral("sqlite3"), {QStringLiteral(":memory:")});
    // Returned as a row, so that a shell that fails to start breaks the comparison instead of
    // passing as an empty result.
    if (!p.waitForStarted()) return {"<sqlite3 missing>"};
    p.write(kFixture);
    // The parameters must be set before the statement is sent. The names get the colon that the
    // placeholders carry in it.
    for (const auto& param : q.params)
        p.write((".parameter set :" + param.name + " " + shellLiteral(param) + "\n").toUtf8());
    p.write((q.statement + ";\n").toUtf8());
    // End of input makes the shell finish; without it the wait below would run until its timeout.
    p.closeWriteChannel();
    p.waitForFinished();
    if (error) *error = QString::fromUtf8(p.readAllStandardError()).trimmed();
    QStringList rows = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Sorting makes the comparison independent of row order, so an ORDER BY is only checked for
    // being accepted, not for its effect.
    rows.sort();
    return rows;
}

QueryState stateFor(const QString& base, int tag, const QString& company, bool perContract) {
    // The table, join and alias details come from analysing the base text, so these tests exercise
    // the analysis together with the statement builder. The tests pass tag 1 where the base has
    // its own WHERE and 0 where it has none.
    const StatementAnalysis a = CalificarQry(base);
    QueryState s;
    s.baseStatement = base;
    s.tabEmpr = a.tabEmpr;
    s.exJoin = a.exJoin;
    s.exAlias = a.exAlias;
    s.tag = tag;
    s.codEmpr = company;
    s.perContract = perContract;
    s.hasCodEmprField = true;
    return s;
}

class JoinOnSqlite : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("sqlite3").isEmpty()) GTEST_SKIP() << "sqlite3 is not installed";
    }
    void expectRows(const BuiltQuery& q, const QStringList& expected) {
        // The error text is checked as well, since a refused statement could otherwise look like
        // one that selects no rows.
        QString error;
        EXPECT_EQ(run(q, &error), expected) << q.statement.toStdString();
        EXPECT_EQ(error, "") << q.statement.toStdString();
    }
};

TEST_F(JoinOnSqlite, PerEmployeeWithCompanyListsEachEmployeeOnce) {
    // The base names two columns, but the expected lines also show DIA_VACA: without a WHERE of
    // its own the statement returns the table's full row.
    QueryState s = stateFor("SELECT A.COD_EMPR, A.COD_EMPL FROM NM_VACAC A", 0, "1", false);
    s.filters.valorIndicador = "A";
    expectRows(buildVqueryJoin(s, " and (A.DIA_VACA > 0) order by A.COD_EMPL ASC"),
               {"1|10.0|15", "1|11.0|5"});
}

TEST_F(JoinOnSqlite, PerEmployeeWithoutCompanyKeepsTheCompanyPairing) {
    // Matching on the employee code alone would pair company 1's employee 10 with the inactive
    // contract of company 2 and add the row "1|10.0|15".
    QueryState s = stateFor("SELECT A.COD_EMPR, A.COD_EMPL FROM NM_VACAC A", 0, "", false);
    s.filters.valorIndicador = "I";
    // Employee 10 is inactive only in company 2: company 1's employee 10 is not selected.
    expectRows(buildVqueryJoin(s, " where  (A.DIA_VACA > 0)"), {"1|11.0|5", "2|10.0|20"});
}

TEST_F(JoinOnSqlite, ContractFilterWithOperator) {
    QueryState s = stateFor("SELECT A.COD_EMPL FROM NM_VACAC A", 0, "1", false);
    s.filters.filtroAdicionalContr = true;
    // Cell 1 is the cost centre. Company 1 has 100, 100 and 300, so only employee 11 passes; the
    // 200 belongs to company 2.
    s.filters.contrato[1] = "> 150";
    expectRows(buildVqueryJoin(s, ""), {"1|11.0|5"});
}

TEST_F(JoinOnSqlite, PerContractJoin) {
    QueryState s = stateFor("SELECT N.COD_EMPL, N.NRO_CONT FROM NM_NOVED N", 0, "1", true);
    s.filters.filtroAdicionalContr = true;
    // The lower-case pattern has to find GER01 and GER02 alike. The date then leaves only GER01,
    // as the other contract began in 2022.
    s.filters.contrato[0] = "ger%";
    s.filters.contrato[19] = "2020-01-01";  // FEC_INGR, a bound date
    expectRows(buildVqueryJoin(s, ""), {"1|10.0|1|5"});
}

TEST_F(JoinOnSqlite, OwnWhereWithAliasedEmployeeTable) {
    QueryState s = stateFor(
        "SELECT N.COD_EMPL, N.NRO_CONT, B.NOM_EMPL FROM NM_NOVED N, BI_EMPLE B WHERE N.COD_EMPR = B.COD_EMPR "
        "AND "
        "N.COD_EMPL = B.COD_EMPL",
        1, "1", true);
    s.filters.filtroAdicionalEmple = true;
    s.filters.empleado[4] = "M";
    s.filters.filtroAdicionalContr = true;
    s.filters.contrato[1] = "300";
    // Employee 11 has entries for contracts 1 and 2, and only the second is in cost centre 300.
    // The base keeps its own three columns here, and the criteria start with "and" because it
    // already has a WHERE.
    expectRows(buildVqueryJoin(s, " and (N.VALOR > 0)"), {"11.0|2|JUAN"});
}

TEST_F(JoinOnSqlite, OwnWherePerEmployee) {
    QueryState s =
        stateFor("SELECT V.COD_EMPL, V.DIA_VACA FROM NM_VACAC V WHERE V.DIA_VACA > 0", 1, "1", false);
    // In company 1 only employee 11 has an inactive contract, so employee 10 drops out although
    // the vacation days fit.
    s.filters.valorIndicador = "I";
    expectRows(buildVqueryJoin(s, " and (V.DIA_VACA < 100)"), {"11.0|5"});
}

TEST_F(JoinOnSqlite, PerContractWithoutCompany) {
    QueryState s = stateFor("SELECT N.COD_EMPR, N.NRO_CONT FROM NM_NOVED N", 0, "0", true);
    // Company "0" acts as no company: the one match, LUIS, belongs to company 2. The name is found
    // despite the lower case.
    s.filters.filtroAdicionalEmple = true;
    s.filters.empleado[0] = "luis";
    expectRows(buildVqueryJoin(s, " where  (N.VALOR > 0)"), {"2|10.0|1|8"});
}

}  // namespace
