// AsignarSQL's clause: each form the criteria grammar accepts, with its values bound; the
// refusals (break-outs, comments, unbalanced quotes and parentheses, second statements,
// subqueries, columns not offered) with the message naming the cell; the connectors, the prefix
// of unqualified columns and the ORDER BY part over offered columns only.
#include "platform/datetime.h"
#include "platform/fmt.h"
#include "platform/platformtest.h"
#include "qbe/clause_writer.h"
#include "qbe/criteria_grammar.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

using namespace veltra;
using namespace veltra::qbe;

namespace {

class ClauseWriter : public ::testing::Test {
  protected:
    // Fixes the separators and the date order whatever the machine's locale, since cases such as
    // 12,5 and 31/12/2020 depend on them. The lambda copies the current settings and changes four
    // fields.
    test::ScopedSettings settings_{[] {
        fmt::FormatSettings s = fmt::settings();
        s.shortDateFormat = "dd/mm/yyyy";
        s.dateSeparator = '/';
        s.decimalSeparator = ',';
        s.thousandSeparator = '.';
        return s;
    }()};
};

// The grid every case writes into: the criterion goes into the row of `campo`.
QList<CriteriaRow> grid(const QString& campo, const QString& expresion) {
    QList<CriteriaRow> rows = {{"Identificación", "", "I", "COD_EMPL"},
                               {"Nombres", "", "S", "NOM_EMPL"},
                               {"Notas", "", "M", "NOTAS"},
                               {"Fecha Ingreso", "dd/mm/yyyy", "D", "FEC_INGR"},
                               {"Nombre Cargo", "", "S", "CG.NOM_CARG"}};
    for (CriteriaRow& r : rows)
        if (r.campo == campo) r.expresion = expresion;
    return rows;
}

QString paramsText(const QList<data::ParamValue>& params) {
    QStringList out;
    for (const data::ParamValue& p : params) {
        QString v = p.value.isEmptyOrNull() ? QStringLiteral("NULL") : p.value.toString();
        // D: marks a value bound with the DateTime type that converts to a day after day 0, so a
        // date passed on as plain text would show up as a difference: QBE1=D:31/12/2020 against
        // QBE1=31/12/2020.
        if (p.dataType == data::FieldType::DateTime) v = p.value.toDateTime() > 0 ? "D:" + v : v;
        out << p.name + "=" + v;
    }
    return out.join(QStringLiteral("|"));
}

struct CriterionCase {
    const char* name;
    QString campo;
    QString expresion;
    QString sql;     // the clause with clauswhere 0 and prefix "A."; empty: nothing written
    QString params;  // name=value|...
};

// WithParamInterface and not TestWithParam, because ClauseWriter already derives from Test and a
// second Test base would be ambiguous.
class Accepted : public ClauseWriter, public ::testing::WithParamInterface<CriterionCase> {};

TEST_P(Accepted, WritesBoundCondition) {
    const CriterionCase& c = GetParam();
    // 5 is the row count of grid and {} means no sort entries. With clauswhere 0 the clause starts
    // with "and", ready to follow an earlier condition.
    const WrittenClause w = writeClause(grid(c.campo, c.expresion), 5, {}, {0, "A", "dd/mm/yyyy"});
    EXPECT_EQ(w.sql, c.sql);
    EXPECT_EQ(paramsText(w.params), c.params);
}

// A text cell in no recognised form is bound whole as a like pattern, so x') OR (1=1 stays data
// and does not enter the SQL. Recognised forms are rebuilt with one parameter per constant,
// numbered from left to right: in ExprArithmetic 2, 1, 3, 1 and 9 become :QBE1 to :QBE5, and equal
// constants are not shared. Quotes are removed and doubled ones halved, so 'O''NEIL' binds O'NEIL.
// Lower-case "is not null" works for numbers, but "is null" in a text cell is a text to look for.
INSTANTIATE_TEST_SUITE_P(
    Grammar, Accepted,
    ::testing::Values(
        CriterionCase{"Empty", "NOM_EMPL", "", "", ""}, CriterionCase{"Blanks", "COD_EMPL", "   ", "", ""},
        CriterionCase{"PlaceholderAnyCase", "FEC_INGR", "DD/MM/YYYY", "", ""},
        CriterionCase{"OtherDateMask", "FEC_INGR", "yyyy-mm-dd", "", ""},
        CriterionCase{"NumberValue", "COD_EMPL", "80123", " and (A.COD_EMPL = :QBE1)", "QBE1=80123"},
        CriterionCase{"NumberLocalDecimal", "COD_EMPL", "12,5", " and (A.COD_EMPL = :QBE1)", "QBE1=12,5"},
        CriterionCase{"NumberOperator", "COD_EMPL", ">= 1005", " and (A.COD_EMPL >= :QBE1)", "QBE1=1005"},
        CriterionCase{"NumberIn", "COD_EMPL", "IN ( 1, 2 ) ", " and (A.COD_EMPL IN (:QBE1, :QBE2))",
                      "QBE1=1|QBE2=2"},
        CriterionCase{"NumberBetween", "COD_EMPL", "between 10 and 20",
                      " and (A.COD_EMPL between :QBE1 and :QBE2)", "QBE1=10|QBE2=20"},
        CriterionCase{"NumberOrChain", "COD_EMPL", "= 5 or = 7",
                      " and (A.COD_EMPL = :QBE1 or A.COD_EMPL = :QBE2)", "QBE1=5|QBE2=7"},
        CriterionCase{"ChainNamesAnotherOfferedColumn", "COD_EMPL", "> 5 and NOM_EMPL = 'ANA'",
                      " and (A.COD_EMPL > :QBE1 and A.NOM_EMPL = :QBE2)", "QBE1=5|QBE2=ANA"},
        CriterionCase{"NumberNull", "COD_EMPL", "IS NULL", " and (A.COD_EMPL IS NULL)", ""},
        CriterionCase{"NumberNotNull", "COD_EMPL", "is not null", " and (A.COD_EMPL IS NOT NULL)", ""},
        CriterionCase{"TextLike", "NOM_EMPL", "JUAN%", " and (UPPER(A.NOM_EMPL) like UPPER(:QBE1))",
                      "QBE1=JUAN%"},
        CriterionCase{"TextWithQuote", "NOM_EMPL", "D'ANGELO", " and (UPPER(A.NOM_EMPL) like UPPER(:QBE1))",
                      "QBE1=D'ANGELO"},
        CriterionCase{"TextStatementWordIsText", "NOM_EMPL", "drop",
                      " and (UPPER(A.NOM_EMPL) like UPPER(:QBE1))", "QBE1=drop"},
        CriterionCase{"TextBreakOutIsText", "NOM_EMPL", "x') OR (1=1",
                      " and (UPPER(A.NOM_EMPL) like UPPER(:QBE1))", "QBE1=x') OR (1=1"},
        CriterionCase{"TextNumber", "NOM_EMPL", "12", " and (A.NOM_EMPL = :QBE1)", "QBE1=12"},
        CriterionCase{"TextEquals", "NOM_EMPL", "= 'ANA'", " and (A.NOM_EMPL = :QBE1)", "QBE1=ANA"},
        CriterionCase{"TextQuotedStatementWord", "NOM_EMPL", "= 'DROP TABLE X; --'",
                      " and (A.NOM_EMPL = :QBE1)", "QBE1=DROP TABLE X; --"},
        CriterionCase{"TextDoubledQuote", "NOM_EMPL", "= 'O''NEIL'", " and (A.NOM_EMPL = :QBE1)",
                      "QBE1=O'NEIL"},
        CriterionCase{"TextIn", "NOM_EMPL", "IN ('ANA','LUZ')", " and (A.NOM_EMPL IN (:QBE1, :QBE2))",
                      "QBE1=ANA|QBE2=LUZ"},
        CriterionCase{"TextStartingWithIn", "NOM_EMPL", "INES%", " and (UPPER(A.NOM_EMPL) like UPPER(:QBE1))",
                      "QBE1=INES%"},
        CriterionCase{"TextGreaterIsAText", "NOM_EMPL", "> B", " and (UPPER(A.NOM_EMPL) like UPPER(:QBE1))",
                      "QBE1=> B"},
        CriterionCase{"TextNull", "NOM_EMPL", "IS NULL", " and (A.NOM_EMPL IS NULL)", ""},
        CriterionCase{"TextNullLowerCaseIsAText", "NOM_EMPL", "is null",
                      " and (UPPER(A.NOM_EMPL) like UPPER(:QBE1))", "QBE1=is null"},
        CriterionCase{"MemoLike", "NOTAS", "%urgente%", " and (A.NOTAS like :QBE1)", "QBE1=%urgente%"},
        CriterionCase{"MemoNotNull", "NOTAS", "IS NOT NULL", " and (A.NOTAS IS NOT NULL)", ""},
        CriterionCase{"DateValue", "FEC_INGR", " 31/12/2020 ", " and (A.FEC_INGR = :QBE1)",
                      "QBE1=D:31/12/2020"},
        CriterionCase{"DateOperator", "FEC_INGR", ">= '01/01/2020'", " and (A.FEC_INGR >= :QBE1)",
                      "QBE1=D:01/01/2020"},
        CriterionCase{"DateBetween", "FEC_INGR", "between '01/01/2020' and 31/01/2020",
                      " and (A.FEC_INGR between :QBE1 and :QBE2)", "QBE1=D:01/01/2020|QBE2=D:31/01/2020"},
        CriterionCase{"QualifiedColumnKeepsItsQualifier", "CG.NOM_CARG", "= 'JEFE'",
                      " and (CG.NOM_CARG = :QBE1)", "QBE1=JEFE"},
        CriterionCase{
            "Expr", "NOM_EMPL", "  expr (NOM_EMPL = 'ANA' OR (COD_EMPL > 3 AND NOT NOTAS IS NULL)) ",
            " and (A.NOM_EMPL = :QBE1 or (A.COD_EMPL > :QBE2 and not A.NOTAS IS NULL))", "QBE1=ANA|QBE2=3"},
        CriterionCase{
            "ExprArithmetic", "COD_EMPL", "EXPR(COD_EMPL > 2 * (COD_EMPL - 1) / 3 AND (COD_EMPL + 1) < 9)",
            " and (A.COD_EMPL > :QBE1 * (A.COD_EMPL - :QBE2) / :QBE3 and (A.COD_EMPL + :QBE4) < :QBE5)",
            "QBE1=2|QBE2=1|QBE3=3|QBE4=1|QBE5=9"},
        CriterionCase{"ExprComparesOfferedColumns", "COD_EMPL", "EXPR(NOM_EMPL = NOM_CARG)",
                      " and (A.NOM_EMPL = CG.NOM_CARG)", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    QString campo;
    QString expresion;
    QString label;
};

class Refused : public ClauseWriter, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, NamesTheCell) {
    const RefusedCase& c = GetParam();
    // CriterionError alone counts as a refusal: another exception, say from a failed number
    // conversion, would escape the catch and fail the test.
    try {
        writeClause(grid(c.campo, c.expresion), 5, {}, {1, "A", "dd/mm/yyyy"});
        FAIL() << "accepted: " << c.expresion.toStdString();
    } catch (const CriterionError& e) {
        EXPECT_EQ(e.message(), CriterionError::messageFor(c.expresion, c.label));
        // The check above follows any change made to messageFor, so the wording is also held to
        // literal text. Start and end are enough, because a long criterion is shortened in
        // between.
        EXPECT_TRUE(e.message().startsWith("El criterio \"")) << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith("\" del campo \"" + c.label + "\" no es válido"))
            << e.message().toStdString();
    }
}

// Comparisons that involve no offered column are refused even when well formed, as in 1=1 or
// 'DROP'='DROP', and arithmetic passes inside EXPR but not outside. A leading number is not
// enough: 16483109 OR 1=1 must fail as a whole, not be read as 16483109. The memo column refuses
// the list that a text column accepts. The last three cases set limits on size: 5000 characters or
// 40 nested parentheses are too much.
INSTANTIATE_TEST_SUITE_P(
    Grammar, Refused,
    ::testing::Values(
        RefusedCase{"BreakOut", "COD_EMPL", "= 16483109) OR (1=1", "Identificación"},
        RefusedCase{"BreakOutWithComment", "COD_EMPL", ">= 0 OR 1=1) --", "Identificación"},
        RefusedCase{"TautologyAfterValue", "COD_EMPL", "= 16483109 AND 'DROP'='DROP'", "Identificación"},
        RefusedCase{"LineComment", "COD_EMPL", "= 5 --", "Identificación"},
        RefusedCase{"BlockComment", "COD_EMPL", "= 5 /* x */", "Identificación"},
        RefusedCase{"UnbalancedQuote", "NOM_EMPL", "= 'ANA", "Nombres"},
        RefusedCase{"UnbalancedParenthesis", "COD_EMPL", "IN (1, 2", "Identificación"},
        RefusedCase{"ExtraParenthesis", "COD_EMPL", "IN (1, 2))", "Identificación"},
        RefusedCase{"SecondStatement", "COD_EMPL", "= 5; DELETE FROM NM_CONTR", "Identificación"},
        RefusedCase{"Subquery", "COD_EMPL", "IN (SELECT COD_EMPL FROM NM_CONTR)", "Identificación"},
        RefusedCase{"SubqueryInExpr", "COD_EMPL", "EXPR(COD_EMPL IN (SELECT 1))", "Identificación"},
        RefusedCase{"TautologyInExpr", "COD_EMPL", "EXPR(1=1)", "Identificación"},
        RefusedCase{"ArithmeticTautologyInExpr", "COD_EMPL", "EXPR(COD_EMPL = 1 OR 2 * 3 > 1)",
                    "Identificación"},
        RefusedCase{"CommentInExpr", "COD_EMPL", "EXPR(COD_EMPL = 1 /* x */)", "Identificación"},
        RefusedCase{"ArithmeticOutsideExpr", "COD_EMPL", "= 5 - 3", "Identificación"},
        RefusedCase{"ColumnNotOffered", "COD_EMPL", "EXPR(PAS_USUA = 'x')", "Identificación"},
        RefusedCase{"ValueNotOfferedColumn", "COD_EMPL", "= PAS_USUA", "Identificación"},
        RefusedCase{"NotANumber", "COD_EMPL", "16483109 OR 1=1", "Identificación"},
        RefusedCase{"NotADate", "FEC_INGR", "= 'mañana'", "Fecha Ingreso"},
        RefusedCase{"DateBreakOut", "FEC_INGR", "31/12/2020' OR '1'='1", "Fecha Ingreso"},
        RefusedCase{"TextOperatorBreakOut", "NOM_EMPL", "= 'A') OR (1=1", "Nombres"},
        RefusedCase{"OperatorWithoutValues", "COD_EMPL", "not between   and", "Identificación"},
        RefusedCase{"MemoIn", "NOTAS", " in ('a')", "Notas"},
        RefusedCase{"VeryLongValue", "COD_EMPL", "= " + QString(5000, '9'), "Identificación"},
        RefusedCase{"VeryLongText", "NOM_EMPL", QString(5000, 'A'), "Nombres"},
        RefusedCase{"DeepNesting", "COD_EMPL",
                    "EXPR(" + QString(40, '(') + "COD_EMPL = 1" + QString(40, ')') + ")", "Identificación"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClauseWriter, RefusalShortensLongCriteria) {
    const QString m = CriterionError::messageFor(QString(200, 'x'), "Nombres");
    // The 200 characters are cut so that the whole message, fixed words included, stays under 150;
    // the dots stand just before the closing quote.
    EXPECT_LT(m.size(), 150);
    EXPECT_TRUE(m.contains("...\" del campo \"Nombres\" no es válido"));
}

TEST_F(ClauseWriter, ConnectorsAndPrefix) {
    // The second row holds only its mask and the third nothing, so neither writes a condition nor
    // uses up a parameter number: the fourth row gets :QBE2. Its column is already qualified and
    // keeps its A. even when the prefix is empty.
    const QList<CriteriaRow> rows = {{"Nombres", "JUAN%", "S", "NOM_EMPL"},
                                     {"Fecha", "dd/mm/yyyy", "D", "FEC_INGR"},
                                     {"Notas", "", "M", "NOTAS"},
                                     {"Id", "> 100", "I", "A.COD_EMPL"}};
    // clauswhere 1 opens with "where" and leaves out the "and" before the first condition written;
    // with 0 that "and" is there too.
    ClauseOptions where{1, "A", "dd/mm/yyyy"};
    EXPECT_EQ(writeClause(rows, 4, {}, where).sql,
              " where  (UPPER(A.NOM_EMPL) like UPPER(:QBE1)) and (A.COD_EMPL > :QBE2)");
    ClauseOptions andOnly{0, "", "dd/mm/yyyy"};
    EXPECT_EQ(writeClause(rows, 4, {}, andOnly).sql,
              " and (UPPER(NOM_EMPL) like UPPER(:QBE1)) and (A.COD_EMPL > :QBE2)");
    // An empty first row leaves no dangling " where ".
    const QList<CriteriaRow> memoFirst = {{"Notas", "", "M", "NOTAS"}, {"Id", "7", "I", "COD_EMPL"}};
    // The second row is the first to write, so it follows "where" without an "and".
    EXPECT_EQ(writeClause(memoFirst, 2, {}, where).sql, " where  (A.COD_EMPL = :QBE1)");
    // The count limits the rows read: with 1 the criterion on Id is ignored although the list
    // holds it.
    EXPECT_EQ(writeClause(rows, 1, {}, where).sql, " where  (UPPER(A.NOM_EMPL) like UPPER(:QBE1))");
}

TEST_F(ClauseWriter, Prefixes) {
    EXPECT_EQ(columnPrefix(""), "");
    // A lone dot counts as no prefix, and a dot already there is not doubled.
    EXPECT_EQ(columnPrefix("."), "");
    EXPECT_EQ(columnPrefix("A."), "A.");
    EXPECT_EQ(columnPrefix("A"), "A.");
}

TEST_F(ClauseWriter, OrderByOfferedColumnsOnly) {
    const QList<CriteriaRow> rows = {{"Id", "7", "I", "COD_EMPL"},
                                     {"Id", "", "I", "A.COD_EMPL"},
                                     {"Nombres", "", "S", "NOM_EMPL"},
                                     {"Apellidos", "", "S", "APE_EMPL"}};
    // An entry is a column, a dash and a direction. The qualified one keeps its A. while NOM_EMPL
    // receives it, so no A.A. can appear.
    EXPECT_EQ(writeClause(rows, 4, {"A.COD_EMPL - DESC", "NOM_EMPL - ASC"}, {0, "A", ""}).sql,
              " and (A.COD_EMPL = :QBE1) order by A.COD_EMPL DESC,A.NOM_EMPL ASC");
    // BROKEN lacks the dash and direction and is skipped without leaving an empty item between the
    // commas.
    EXPECT_EQ(writeClause(rows, 4, {"NOM_EMPL - ASC", "BROKEN", "APE_EMPL - DESC"}, {1, "", ""}).sql,
              " where  (COD_EMPL = :QBE1) order by NOM_EMPL ASC,APE_EMPL DESC");
    EXPECT_EQ(writeClause({}, 0, {"BROKEN"}, {0, "", ""}).sql, "");
    // a saved query's sort entry is text from a file: only offered columns pass
    EXPECT_THROW(writeClause(rows, 4, {"(SELECT PAS_USUA FROM GN_USUAR) - ASC"}, {0, "", ""}),
                 CriterionError);
    // Well formed is not enough: a column outside the rows raises an error, whereas a malformed
    // entry is skipped.
    EXPECT_THROW(writeClause(rows, 4, {"PAS_USUA - DESC"}, {0, "", ""}), CriterionError);
}

}  // namespace

namespace {

// A date picked after choosing another "Formato Fecha" is written in that format: it is read so.
TEST_F(ClauseWriter, PickedDatesInTheDialogsFormatAreRead) {
    const QList<CriteriaRow> rows = {{"Fecha Ingreso", ">= '2020/01/31'", "D", "FEC_INGR"}};
    ClauseOptions o{0, "", "dd/mm/yyyy"};
    // The date does not fit dd/mm/yyyy, so it is refused and not reinterpreted.
    EXPECT_THROW(writeClause(rows, 1, {}, o), CriterionError);
    // Only the option changes; the global short date format stays dd/mm/yyyy, so it is the option
    // that decides how the cell is read.
    o.dateFormat = "yyyy/mm/dd";
    const WrittenClause w = writeClause(rows, 1, {}, o);
    EXPECT_EQ(w.sql, " and (FEC_INGR >= :QBE1)");
    // Stops the test here if the count is wrong, because the next line reads params[0].
    ASSERT_EQ(w.params.size(), 1);
    // Compared as a date and not as text, so the result does not depend on a display format.
    EXPECT_EQ(dt::toQDate(w.params[0].value.toDateTime()), QDate(2020, 1, 31));
}

}  // namespace
