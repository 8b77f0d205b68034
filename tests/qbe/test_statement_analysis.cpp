// CalificarQry over the base statements the component meets: the first table's qualifier, the
// alias and join flags, the contract and employee tables, and the select-list names of a join.
#include "qbe/statement_analysis.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

using namespace veltra::qbe;

namespace {

const QString kEmployeeStatement = QStringLiteral(
    "SELECT\r\n"
    "A.COD_EMPR,A.COD_EMPL,NOM_EMPL,APE_EMPL,NRO_CONT ,A.IND_ACTI,\r\n"
    "COD_TNOM,COD_CCOS,COD_CENP,COD_GPRO,A.SUE_BASI,CON_FIJ1,\r\n"
    "CON_FIJ2,CON_FIJ3,COD_INTE,A.COD_CARG,CG.NOM_CARG, RMT_NIVE,\r\n"
    "A.ACT_ESTA ,A.ACT_USUA ,A.ACT_HORA,A.COD_NIV1,A.COD_NIV2,\r\n"
    "A.COD_NIV3,A.COD_NIV4,A.COD_NIV5,A.COD_NIV6,A.COD_NIV7,\r\n"
    "A.TIP_SALA, A.FEC_INGR, B.REL_EMPL\r\n"
    "FROM  NM_CONTR A,BI_EMPLE B, BI_CARGO CG\r\n"
    "WHERE A.COD_EMPR = B.COD_EMPR\r\n"
    "AND EXISTS (\r\n  SELECT 1\r\n  FROM NM_ACUMU C\r\n  WHERE C.COD_EMPR = A.COD_EMPR)");

struct AnalysisCase {
    const char* name;
    QString statement;
    QString tabEmpr;
    bool exJoin, exAlias, nmContr, biEmple;
};

class CalificarQryTest : public ::testing::TestWithParam<AnalysisCase> {};

TEST_P(CalificarQryTest, ReadsTheFromClause) {
    const AnalysisCase& c = GetParam();
    const StatementAnalysis a = CalificarQry(c.statement);
    EXPECT_EQ(a.tabEmpr, c.tabEmpr);
    EXPECT_EQ(a.exJoin, c.exJoin);
    EXPECT_EQ(a.exAlias, c.exAlias);
    EXPECT_EQ(a.nmContr, c.nmContr);
    EXPECT_EQ(a.biEmple, c.biEmple);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, CalificarQryTest,
    ::testing::Values(AnalysisCase{"EmployeeTableAlone", "SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE",
                                   "BI_EMPLE", false, false, false, true},
                      AnalysisCase{"LowerCaseKeywordsAndTrailingLineBreak",
                                   "select cod_empl from bi_emple\r\n", "bi_emple", false, false, false,
                                   true},
                      AnalysisCase{"AliasedSingleTable",
                                   "SELECT A.COD_EMPL FROM NM_VACAC A WHERE A.COD_EMPR = 1", "A", false, true,
                                   false, false},
                      AnalysisCase{"ThreeTablesWithAliases", kEmployeeStatement, "A", true, true, true, true},
                      AnalysisCase{"WhereCutsTheFromPart",
                                   "SELECT * FROM NM_VACAC WHERE COD_EMPL IN (SELECT COD_EMPL FROM NM_CONTR)",
                                   "NM_VACAC", false, false, false, false},
                      AnalysisCase{"ContractTableUnaliased", "SELECT * FROM NM_CONTR", "NM_CONTR", false,
                                   false, true, false},
                      AnalysisCase{"NoFrom", "SELECT 1", "", false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalificarQry, JoinOffersTheLastWordOfEachSelectItem) {
    const StatementAnalysis a = CalificarQry(kEmployeeStatement);
    const QStringList expected = {
        "A.COD_EMPR", "A.COD_EMPL", "NOM_EMPL",    "APE_EMPL",   "NRO_CONT",   "A.IND_ACTI", "COD_TNOM",
        "COD_CCOS",   "COD_CENP",   "COD_GPRO",    "A.SUE_BASI", "CON_FIJ1",   "CON_FIJ2",   "CON_FIJ3",
        "COD_INTE",   "A.COD_CARG", "CG.NOM_CARG", "RMT_NIVE",   "A.ACT_ESTA", "A.ACT_USUA", "A.ACT_HORA",
        "A.COD_NIV1", "A.COD_NIV2", "A.COD_NIV3",  "A.COD_NIV4", "A.COD_NIV5", "A.COD_NIV6", "A.COD_NIV7",
        "A.TIP_SALA", "A.FEC_INGR", "B.REL_EMPL"};
    EXPECT_EQ(a.campos, expected);
}

TEST(CalificarQry, ColumnAliasesAndDistinctItems) {
    const StatementAnalysis a = CalificarQry(
        "SELECT DISTINCT(A.COD_EMPL), A.NOM_EMPL NOMBRE, B.NOM_CARG AS CARGO FROM BI_EMPLE A, BI_CARGO B");
    EXPECT_EQ(a.campos, (QStringList{"NOMBRE", "CARGO"}));
}

TEST(CalificarQry, NoSelectListWithoutJoin) {
    EXPECT_TRUE(CalificarQry("SELECT A.X, A.Y FROM BI_EMPLE A").campos.isEmpty());
}

TEST(StatementPieces, SplitsSelectFromAndWhere) {
    const StatementPieces p =
        splitStatement("SELECT A.*, B.X FROM NM_CONTR A, BI_EMPLE B WHERE A.COD_EMPL = B.COD_EMPL");
    EXPECT_EQ(p.selectList, "A.*, B.X");
    EXPECT_EQ(p.fromList, "NM_CONTR A, BI_EMPLE B");
    EXPECT_EQ(p.where, "A.COD_EMPL = B.COD_EMPL");
}

TEST(StatementPieces, QualifierOfATable) {
    EXPECT_EQ(qualifierOf("NM_CONTR A,BI_EMPLE B, BI_CARGO CG", "BI_EMPLE"), "B");
    EXPECT_EQ(qualifierOf("NM_VACAC V, NM_CONTR", "NM_CONTR"), "NM_CONTR");
    EXPECT_EQ(qualifierOf("NM_VACAC V JOIN NM_CONTR AS C ON C.COD_EMPL = V.COD_EMPL", "NM_CONTR"), "C");
    EXPECT_EQ(qualifierOf("NM_VACAC V JOIN nm_contr ON 1=1", "NM_CONTR"), "NM_CONTR");
    EXPECT_EQ(qualifierOf("NM_CONTRATO X", "NM_CONTR"), "");
    EXPECT_EQ(firstTableName("  NM_CONTR A,BI_EMPLE B"), "NM_CONTR");
    EXPECT_EQ(firstTableQualifier("NM_VACAC AS V, X"), "V");
    EXPECT_EQ(firstTableQualifier("BI_EMPLE"), "BI_EMPLE");
}

}  // namespace
