// AsignarSQL's clause: each branch of the criterion rules, the connectors, the prefix of
// unqualified columns and the ORDER BY part.
#include "platform/fmt.h"
#include "platform/platformtest.h"
#include "qbe/clause_writer.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

using namespace veltra;
using namespace veltra::qbe;

namespace {

class ClauseWriter : public ::testing::Test {
  protected:
    test::ScopedSettings settings_{[] {
        fmt::FormatSettings s = fmt::settings();
        s.shortDateFormat = "dd/mm/yyyy";
        s.dateSeparator = '/';
        s.decimalSeparator = ',';
        s.thousandSeparator = '.';
        return s;
    }()};
};

struct CriterionCase {
    const char* name;
    QString tipo;
    QString campo;
    QString expresion;
    QString expected;  // the condition, without connector; empty: the row contributes nothing
};

class Criterion : public ClauseWriter, public ::testing::WithParamInterface<CriterionCase> {};

TEST_P(Criterion, Condition) {
    const CriterionCase& c = GetParam();
    EXPECT_EQ(criterionCondition({"label", c.expresion, c.tipo, c.campo}, "A.", "dd/mm/yyyy"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Branches, Criterion,
    ::testing::Values(
        CriterionCase{"StatementWordDrop", "S", "NOM_EMPL", "drop", ""},
        CriterionCase{"StatementWordInsideAWord", "S", "NOM_EMPL", "WALTERS", ""},
        CriterionCase{"StatementWordInExpr", "I", "COD_EMPL", "EXPR(A.COD_EMPL IN (SELECT 1))", ""},
        CriterionCase{"Empty", "S", "NOM_EMPL", "", ""}, CriterionCase{"Blanks", "I", "COD_EMPL", "   ", ""},
        CriterionCase{"PlaceholderAnyCase", "D", "FEC_INGR", "DD/MM/YYYY", ""},
        CriterionCase{"DateStillMasked", "D", "FEC_INGR", "31/12/yyyy", ""},
        CriterionCase{"DateMaskAfterOperator", "D", "FEC_INGR", ">= mm/2020", ""},
        CriterionCase{"TextWithDoubledQuote", "S", "NOM_EMPL", "O''NEIL", ""},
        CriterionCase{"ExprAnyType", "S", "NOM_EMPL", "  expr (A.NOM_EMPL = B.APE_EMPL) ",
                      "(A.NOM_EMPL = B.APE_EMPL)"},
        CriterionCase{"ExprKeepsDoubledQuotes", "S", "NOM_EMPL", "EXPR(NOM_EMPL = 'O''NEIL')",
                      "(NOM_EMPL = 'O''NEIL')"},
        CriterionCase{"TextNull", "S", "NOM_EMPL", "IS NULL", "(UPPER(A.NOM_EMPL) IS NULL)"},
        CriterionCase{"TextNullLowerCaseIsAText", "S", "NOM_EMPL", "is null",
                      "(UPPER(A.NOM_EMPL) like UPPER('is null'))"},
        CriterionCase{"MemoNotNull", "M", "NOTAS", "IS NOT NULL", "(A.NOTAS IS NOT NULL)"},
        CriterionCase{"MemoInDropped", "M", "NOTAS", " in ('a')", ""},
        CriterionCase{"MemoLike", "M", "NOTAS", "%urgente%", "(A.NOTAS like '%urgente%')"},
        CriterionCase{"TextIn", "S", "NOM_EMPL", "IN ('ANA','LUZ')", "(A.NOM_EMPL IN ('ANA','LUZ'))"},
        CriterionCase{"TextEquals", "S", "NOM_EMPL", "= 'ANA'", "(A.NOM_EMPL = 'ANA')"},
        CriterionCase{"TextDifferent", "S", "NOM_EMPL", "<> 'ANA'", "(A.NOM_EMPL <> 'ANA')"},
        CriterionCase{"TextStartingWithIn", "S", "NOM_EMPL", "INES%",
                      "(UPPER(A.NOM_EMPL) like UPPER('INES%'))"},
        CriterionCase{"TextNumber", "S", "COD_INTE", "12", "(A.COD_INTE = '12')"},
        CriterionCase{"TextNumberLocalDecimal", "S", "COD_INTE", "12,5", "(A.COD_INTE = '12,5')"},
        CriterionCase{"TextLike", "S", "NOM_EMPL", "JUAN%", "(UPPER(A.NOM_EMPL) like UPPER('JUAN%'))"},
        CriterionCase{"TextLikeQuotesDoubled", "S", "NOM_EMPL", "D'ANGELO",
                      "(UPPER(A.NOM_EMPL) like UPPER('D''ANGELO'))"},
        CriterionCase{"TextGreaterIsAText", "S", "NOM_EMPL", "> B", "(UPPER(A.NOM_EMPL) like UPPER('> B'))"},
        CriterionCase{"DateValue", "D", "FEC_INGR", " 31/12/2020 ", "(A.FEC_INGR = '31/12/2020')"},
        CriterionCase{"DateFragment", "D", "FEC_INGR", ">= '01/01/2020'", "(A.FEC_INGR >= '01/01/2020')"},
        CriterionCase{"DateBetween", "D", "FEC_INGR", "between '01/01/2020' and '31/01/2020'",
                      "(A.FEC_INGR between '01/01/2020' and '31/01/2020')"},
        CriterionCase{"NumberValue", "I", "COD_EMPL", "80123", "(A.COD_EMPL=80123)"},
        CriterionCase{"NumberFragment", "I", "COD_EMPL", "IN ( 1, 2 ) ", "(A.COD_EMPL IN ( 1, 2 ))"},
        CriterionCase{"NumberNull", "I", "COD_EMPL", "IS NULL", "(A.COD_EMPL IS NULL)"},
        CriterionCase{"QualifiedColumnKeepsItsQualifier", "I", "CG.COD_CARG", "> 3", "(CG.COD_CARG > 3)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClauseWriter, ConnectorsAndPrefix) {
    const QList<CriteriaRow> rows = {{"Nombres", "JUAN%", "S", "NOM_EMPL"},
                                     {"Fecha", "dd/mm/yyyy", "D", "FEC_INGR"},
                                     {"Notas", "IN ('x')", "M", "NOTAS"},
                                     {"Id", "> 100", "I", "A.COD_EMPL"}};
    ClauseOptions where{1, "A", "dd/mm/yyyy"};
    EXPECT_EQ(writeClause(rows, 4, {}, where),
              " where  (UPPER(A.NOM_EMPL) like UPPER('JUAN%')) and (A.COD_EMPL > 100)");
    ClauseOptions andOnly{0, "", "dd/mm/yyyy"};
    EXPECT_EQ(writeClause(rows, 4, {}, andOnly),
              " and (UPPER(NOM_EMPL) like UPPER('JUAN%')) and (A.COD_EMPL > 100)");
    // The first row dropped after its connector was chosen leaves no dangling " where ".
    const QList<CriteriaRow> memoFirst = {{"Notas", "IN ('x')", "M", "NOTAS"}, {"Id", "7", "I", "COD_EMPL"}};
    EXPECT_EQ(writeClause(memoFirst, 2, {}, where), " where  (A.COD_EMPL=7)");
    EXPECT_EQ(writeClause(rows, 1, {}, where), " where  (UPPER(A.NOM_EMPL) like UPPER('JUAN%'))");
}

TEST_F(ClauseWriter, Prefixes) {
    EXPECT_EQ(columnPrefix(""), "");
    EXPECT_EQ(columnPrefix("."), "");
    EXPECT_EQ(columnPrefix("A."), "A.");
    EXPECT_EQ(columnPrefix("A"), "A.");
}

TEST_F(ClauseWriter, OrderBy) {
    EXPECT_EQ(writeClause({}, 0, {"A.COD_EMPL - DESC", "NOM_EMPL - ASC"}, {0, "A", ""}),
              " order by A.COD_EMPL DESC,A.NOM_EMPL ASC");
    EXPECT_EQ(orderByClause({"NOM_EMPL - ASC", "BROKEN", "APE_EMPL - DESC"}, ""),
              " order by NOM_EMPL ASC,APE_EMPL DESC");
    EXPECT_EQ(orderByClause({"BROKEN"}, ""), "");
    const QList<CriteriaRow> rows = {{"Id", "7", "I", "COD_EMPL"}};
    EXPECT_EQ(writeClause(rows, 1, {"COD_EMPL - ASC"}, {1, "", ""}),
              " where  (COD_EMPL=7) order by COD_EMPL ASC");
}

}  // namespace
