// The statements the component opens: Vquery's company condition and clause, and VqueryJoin's
// contract and employee joins for each shape of base statement.
#include "platform/datetime.h"
#include "qbe/criteria_grammar.h"
#include "qbe/filter_condition.h"
#include "qbe/query_text.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

using namespace veltra::qbe;

namespace {

struct VqueryCase {
    const char* name;
    QString base;
    QString tabEmpr;
    bool exJoin, exAlias;
    int tag;
    QString codEmpr;
    QString consulta;
    QString expected;
};

class VqueryText : public ::testing::TestWithParam<VqueryCase> {};

TEST_P(VqueryText, AppendsCompanyAndClause) {
    const VqueryCase& c = GetParam();
    QueryState s;
    s.baseStatement = c.base;
    s.tabEmpr = c.tabEmpr;
    s.exJoin = c.exJoin;
    s.exAlias = c.exAlias;
    s.tag = c.tag;
    s.codEmpr = c.codEmpr;
    EXPECT_EQ(buildVquery(s, c.consulta).statement, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, VqueryText,
    ::testing::Values(
        VqueryCase{"NoCompany", "SELECT COD_EMPL FROM BI_EMPLE\r\n", "BI_EMPLE", false, false, 0, "",
                   " where  (COD_EMPL=1)", "SELECT COD_EMPL FROM BI_EMPLE where  (COD_EMPL=1)"},
        VqueryCase{"CompanyZero", "SELECT COD_EMPL FROM BI_EMPLE", "BI_EMPLE", false, false, 0, "0",
                   " And  1=0", "SELECT COD_EMPL FROM BI_EMPLE And  1=0"},
        VqueryCase{"TagOneCompanyFive", "SELECT * FROM BI_EMPLE WHERE IND_ACTI = 'A'\r\n", "BI_EMPLE", false,
                   false, 1, "5", " and (NOM_EMPL = 'X')",
                   "SELECT * FROM BI_EMPLE WHERE IND_ACTI = 'A' AND COD_EMPR = 5 and (NOM_EMPL = 'X')"},
        VqueryCase{"TagZeroAliasUpperCased", "SELECT a.COD_EMPL FROM NM_VACAC a", "a", false, true, 0, "7",
                   "", "SELECT a.COD_EMPL FROM NM_VACAC a WHERE A.COD_EMPR = 7"},
        VqueryCase{"JoinWithOwnWhere", "SELECT A.X FROM NM_CONTR A, BI_EMPLE B WHERE A.COD_EMPL = B.COD_EMPL",
                   "A", true, true, 1, "5", " And  1=0",
                   "SELECT A.X FROM NM_CONTR A, BI_EMPLE B WHERE A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = 5 "
                   "And  1=0"},
        // A clause without its own leading blank would glue to the company code ("5AND").
        VqueryCase{"ClauseWithoutLeadingBlank", "SELECT * FROM BI_EMPLE WHERE 1=1", "BI_EMPLE", false, false,
                   1, "5", "AND 1=0", "SELECT * FROM BI_EMPLE WHERE 1=1 AND COD_EMPR = 5 AND 1=0"}),
    [](const auto& info) { return std::string(info.param.name); });

QueryState joinState(const QString& base, const QString& tabEmpr, int tag, const QString& company) {
    QueryState s;
    s.baseStatement = base;
    s.tabEmpr = tabEmpr;
    s.exAlias = tabEmpr != "NM_VACAC";
    s.tag = tag;
    s.codEmpr = company;
    s.hasCodEmprField = true;
    return s;
}

TEST(VqueryJoinText, PerEmployeeSubqueryWithCompany) {
    QueryState s = joinState("SELECT A.COD_EMPL, A.DIA_VACA FROM NM_VACAC A\r\n", "A", 0, "5");
    s.filters.filtroAdicionalContr = true;
    s.filters.contrato[1] = "100";  // COD_CCOS
    s.filters.valorIndicador = "PA";
    const BuiltQuery q = buildVqueryJoin(s, " and (A.DIA_VACA=15)");
    const QString inner =
        "SELECT DISTINCT A.COD_EMPL FROM NM_VACAC A, NM_CONTR  WHERE A.COD_EMPR =5  AND  A.COD_EMPR = "
        "NM_CONTR.COD_EMPR "
        "AND A.COD_EMPL = NM_CONTR.COD_EMPL AND (NM_CONTR.COD_CCOS=:QBF1) AND NM_CONTR.IND_ACTI in ('A','P')";
    EXPECT_EQ(q.beforeSetup, inner);
    EXPECT_EQ(q.statement, "SELECT A.*  FROM NM_VACAC A  WHERE A.COD_EMPR =5  AND A.COD_EMPL IN ( " + inner +
                               ")  and (A.DIA_VACA=15)");
}

TEST(VqueryJoinText, PerContractJoinWithEmployeeFilters) {
    QueryState s = joinState("SELECT A.COD_EMPL, A.NRO_CONT FROM NM_VACAC A", "A", 0, "5");
    s.perContract = true;
    s.filters.filtroAdicionalEmple = true;
    s.filters.empleado[0] = "ana%";        // NOM_EMPL
    s.filters.empleado[6] = "1980-01-31";  // FEC_NACI
    EXPECT_EQ(
        buildVqueryJoin(s, " and (A.NRO_CONT = '1')").statement,
        "SELECT A.* FROM NM_VACAC A, BI_EMPLE  WHERE A.COD_EMPR =5  AND  A.COD_EMPR = BI_EMPLE.COD_EMPR AND "
        "A.COD_EMPL = BI_EMPLE.COD_EMPL AND (UPPER (BI_EMPLE.NOM_EMPL) LIKE UPPER (:QBF1)) AND "
        "(BI_EMPLE.FEC_NACI=:QBF2)  and (A.NRO_CONT = '1')");
}

TEST(VqueryJoinText, PerContractBothGroups) {
    QueryState s = joinState("SELECT A.COD_EMPL, A.NRO_CONT FROM NM_VACAC A", "A", 0, "5");
    s.perContract = true;
    s.filters.filtroAdicionalContr = true;
    s.filters.contrato[0] = "o'neil%";  // COD_CARG
    s.filters.filtroAdicionalEmple = true;
    s.filters.empleado[4] = "F";  // SEX_EMPL
    EXPECT_EQ(buildVqueryJoin(s, "").statement,
              "SELECT A.* FROM NM_VACAC A, NM_CONTR, BI_EMPLE  WHERE A.COD_EMPR =5  AND  A.COD_EMPR = "
              "NM_CONTR.COD_EMPR "
              "AND A.COD_EMPL = NM_CONTR.COD_EMPL AND A.NRO_CONT = NM_CONTR.NRO_CONT AND (UPPER "
              "(NM_CONTR.COD_CARG) LIKE "
              "UPPER (:QBF1)) AND  A.COD_EMPR = BI_EMPLE.COD_EMPR AND A.COD_EMPL = BI_EMPLE.COD_EMPL "
              "AND (UPPER "
              "(BI_EMPLE.SEX_EMPL) LIKE UPPER (:QBF2)) ");
}

TEST(VqueryJoinText, OwnWhereWithAliasedTablesKeepsSelectList) {
    QueryState s = joinState(
        "SELECT A.COD_EMPL, A.NRO_CONT, B.NOM_EMPL FROM NM_CONTR A, BI_EMPLE B WHERE A.COD_EMPL = B.COD_EMPL",
        "A", 1, "5");
    s.exJoin = true;
    s.perContract = true;
    s.filters.filtroAdicionalContr = true;
    s.filters.contrato[1] = "> 100";
    s.filters.filtroAdicionalEmple = true;
    s.filters.empleado[1] = "PEREZ";
    EXPECT_EQ(buildVqueryJoin(s, " and (B.NOM_EMPL like 'X')").statement,
              "SELECT A.COD_EMPL, A.NRO_CONT, B.NOM_EMPL FROM NM_CONTR A, BI_EMPLE B WHERE A.COD_EMPL = "
              "B.COD_EMPL  AND "
              "A.COD_EMPR = 5  AND  A.COD_EMPR = A.COD_EMPR AND A.COD_EMPL = A.COD_EMPL AND A.NRO_CONT = "
              "A.NRO_CONT AND "
              "(A.COD_CCOS > :QBF1) AND  A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND (UPPER "
              "(B.APE_EMPL) LIKE "
              "UPPER (:QBF2))  and (B.NOM_EMPL like 'X')");
}

TEST(VqueryJoinText, OwnWhereCompanyPerEmployee) {
    QueryState s =
        joinState("SELECT V.COD_EMPL, V.DIA_VACA FROM NM_VACAC V WHERE V.DIA_VACA > 0", "V", 1, "5");
    s.filters.valorIndicador = "A";
    const QString inner =
        "SELECT DISTINCT V.COD_EMPL FROM NM_VACAC V, NM_CONTR WHERE V.DIA_VACA > 0  AND V.COD_EMPR = 5  AND  "
        "V.COD_EMPR = NM_CONTR.COD_EMPR AND V.COD_EMPL = NM_CONTR.COD_EMPL AND NM_CONTR.IND_ACTI in ('A')";
    EXPECT_EQ(buildVqueryJoin(s, " and (V.DIA_VACA=15)").statement,
              "SELECT V.COD_EMPL, V.DIA_VACA FROM NM_VACAC V WHERE V.DIA_VACA > 0 AND V.COD_EMPR = 5 AND "
              "V.COD_EMPL IN ( " +
                  inner + ")  and (V.DIA_VACA=15)");
}

TEST(VqueryJoinText, ContractTableUnderItsOwnAlias) {
    QueryState s =
        joinState("SELECT V.COD_EMPL, V.NRO_CONT FROM NM_VACAC V, NM_CONTR C WHERE V.COD_EMPL = C.COD_EMPL",
                  "V", 1, "5");
    s.exJoin = true;
    s.perContract = true;
    s.filters.filtroAdicionalContr = true;
    s.filters.contrato[0] = "gerente%";
    EXPECT_EQ(
        buildVqueryJoin(s, "").statement,
        "SELECT V.COD_EMPL, V.NRO_CONT FROM NM_VACAC V, NM_CONTR C WHERE V.COD_EMPL = C.COD_EMPL  AND "
        "V.COD_EMPR = 5 "
        " AND  V.COD_EMPR = C.COD_EMPR AND V.COD_EMPL = C.COD_EMPL AND V.NRO_CONT = C.NRO_CONT AND (UPPER "
        "(C.COD_CARG) LIKE UPPER (:QBF1)) ");
}

TEST(VqueryJoinText, NoCompanyPairsOnCompanyAndEmployee) {
    QueryState s = joinState("SELECT A.COD_EMPL FROM NM_VACAC A", "A", 0, "");
    s.filters.valorIndicador = "I";
    EXPECT_EQ(buildVqueryJoin(s, " where  (A.DIA_VACA=15)").statement,
              "SELECT A.* FROM NM_VACAC A, ( SELECT DISTINCT A.COD_EMPR, A.COD_EMPL FROM NM_VACAC A, "
              "NM_CONTR  WHERE   "
              "A.COD_EMPR = NM_CONTR.COD_EMPR AND A.COD_EMPL = NM_CONTR.COD_EMPL AND NM_CONTR.IND_ACTI in "
              "('I')) QBE WHERE "
              "A.COD_EMPR = QBE.COD_EMPR AND A.COD_EMPL = QBE.COD_EMPL  and  (A.DIA_VACA=15)");
}

TEST(VqueryJoinText, NoCompanyPerContractContinuesTheWhere) {
    QueryState s = joinState("SELECT NRO_CONT, COD_EMPL FROM NM_VACAC", "NM_VACAC", 0, "0");
    s.perContract = true;
    s.filters.filtroAdicionalEmple = true;
    s.filters.empleado[3] = "X1";
    EXPECT_EQ(
        buildVqueryJoin(s, " where  (NM_VACAC.NRO_CONT = '2')").statement,
        "SELECT NM_VACAC.* FROM NM_VACAC, BI_EMPLE  WHERE   NM_VACAC.COD_EMPR = BI_EMPLE.COD_EMPR AND "
        "NM_VACAC.COD_EMPL = BI_EMPLE.COD_EMPL AND (UPPER (BI_EMPLE.COD_INTE) LIKE UPPER (:QBF1))  and  "
        "(NM_VACAC.NRO_CONT = '2')");
}

TEST(VqueryJoinText, NoFilterLeftAndNoCompanyLeavesNoDanglingWhere) {
    QueryState s = joinState("SELECT NRO_CONT FROM NM_VACAC", "NM_VACAC", 0, "");
    s.perContract = true;
    s.filters.filtroAdicionalContr = true;  // switched on but every expression blank
    s.filters.contrato[2] = "  ";
    EXPECT_EQ(buildVqueryJoin(s, " where  (NRO_CONT = '2')").statement,
              "SELECT NM_VACAC.* FROM NM_VACAC    where  (NRO_CONT = '2')");
}

TEST(AsignarValorCampoCases, Table) {
    struct Case {
        const char* column;
        QString value;
        QString expected;  // "!": refused
        QString params;
    };
    const Case cases[] = {
        {"COD_CCOS", "100", " AND (NM_CONTR.COD_CCOS=:QBF1)", "100"},
        {"COD_CCOS", "> 100", " AND (NM_CONTR.COD_CCOS > :QBF1)", "100"},
        {"COD_CCOS", " 100 ", " AND (NM_CONTR.COD_CCOS=:QBF1)", "100"},
        {"COD_CARG", "gerente%", " AND (UPPER (NM_CONTR.COD_CARG) LIKE UPPER (:QBF1))", "gerente%"},
        {"COD_CARG", "x') OR (1=1", " AND (UPPER (NM_CONTR.COD_CARG) LIKE UPPER (:QBF1))", "x') OR (1=1"},
        {"TIP_CONT", "I", " AND (UPPER (NM_CONTR.TIP_CONT) LIKE UPPER (:QBF1))", "I"},
        {"FEC_INGR", "2020-01-31", " AND (NM_CONTR.FEC_INGR=:QBF1)", "2020-01-31"},
        {"FEC_INGR", ">= '2020-01-31'", " AND (NM_CONTR.FEC_INGR >= :QBF1)", "2020-01-31"},
        {"COD_NIV3", "IN (1,2)", " AND (NM_CONTR.COD_NIV3 IN (:QBF1, :QBF2))", "1|2"},
        {"COD_CCOS", "100) OR (1=1", "!", ""},
        {"COD_CCOS", "> 0 OR 1=1", "!", ""},
        {"COD_CCOS", "IN (SELECT COD_CCOS FROM NM_CONTR)", "!", ""},
        {"COD_CARG", "", "", ""},
        {"COD_CCOS", "   ", "", ""},
    };
    for (const Case& c : cases) {
        QString where;
        CriteriaCompiler compiler({}, "QBF");
        if (c.expected == "!") {
            EXPECT_THROW(AsignarValorCampo("NM_CONTR", where, c.column, c.value, compiler, "Centro de Costo"),
                         CriterionError)
                << c.value.toStdString();
            continue;
        }
        AsignarValorCampo("NM_CONTR", where, c.column, c.value, compiler, "Centro de Costo");
        EXPECT_EQ(where, c.expected) << c.column << " " << c.value.toStdString();
        QStringList values;
        for (const auto& p : compiler.params())
            values << (p.dataType == veltra::data::FieldType::DateTime
                           ? veltra::dt::toQDate(p.value.toDateTime()).toString(Qt::ISODate)
                           : p.value.toString());
        EXPECT_EQ(values.join("|"), c.params) << c.value.toStdString();
    }
}

}  // namespace
