// The host's hyperlink condition: accepted only as AND field operator value terms over the
// dataset's fields, with values bound; every other form is refused.
#include "qbe/hyperlink_condition.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

using namespace veltra;
using namespace veltra::qbe;

namespace {

const QStringList kFields = {"COD_EMPR", "COD_EMPL", "NOM_EMPL", "SUE_BASI"};

TEST(HyperlinkCondition, AcceptedForms) {
    struct Case {
        QString text;
        QString clause;
    };
    const Case cases[] = {
        {" AND COD_EMPL = 80123", " AND COD_EMPL = :PIN_HPV1"},
        {"and cod_empl>=1 AND nom_empl like 'ANA%'",
         " AND COD_EMPL >= :PIN_HPV1 AND NOM_EMPL LIKE :PST_HPV2"},
        {"AND SUE_BASI <> 1500.50", " AND SUE_BASI <> :PFL_HPV1"},
        {"AND NOM_EMPL = 'O''NEIL; DROP TABLE X'  ", " AND NOM_EMPL = :PST_HPV1"},
        {"AND COD_EMPL < -5 AND COD_EMPL <= 9 AND COD_EMPL > 1",
         " AND COD_EMPL < :PIN_HPV1 AND COD_EMPL <= :PIN_HPV2 AND COD_EMPL > :PIN_HPV3"},
    };
    for (const Case& c : cases) {
        const auto h = parseHyperlinkCondition(c.text, kFields);
        ASSERT_TRUE(h.has_value()) << c.text.toStdString();
        EXPECT_EQ(h->clause, c.clause) << c.text.toStdString();
    }
}

TEST(HyperlinkCondition, ValuesAreBoundWithTheirTypes) {
    const auto h = parseHyperlinkCondition(
        "AND COD_EMPL = 9000000000 AND NOM_EMPL = 'O''NEIL' AND SUE_BASI > 2.5", kFields);
    ASSERT_TRUE(h.has_value());
    ASSERT_EQ(h->params.size(), 3);
    EXPECT_EQ(h->params[0].name, "PIN_HPV1");
    EXPECT_EQ(h->params[0].dataType, data::FieldType::LargeInt);
    EXPECT_TRUE(h->params[0].value.identical(Variant(qint64(9000000000))));
    EXPECT_EQ(h->params[1].dataType, data::FieldType::String);
    EXPECT_TRUE(h->params[1].value.identical(Variant(QString("O'NEIL"))));
    EXPECT_EQ(h->params[2].dataType, data::FieldType::Float);
    EXPECT_TRUE(h->params[2].value.identical(Variant(2.5)));
    const auto small = parseHyperlinkCondition("AND COD_EMPL = 12", kFields);
    EXPECT_TRUE(small->params[0].value.identical(Variant(12)));
}

TEST(HyperlinkCondition, RefusedForms) {
    const char* refused[] = {
        "",
        "   ",
        "COD_EMPL = 1",                            // no AND
        "AND COD_EMPL = 1 OR 1=1",                 // another connector
        "AND COD_EMPL = 1; DELETE FROM BI_EMPLE",  // a second statement
        "AND OTRO = 1",                            // not a field of the dataset
        "AND A.COD_EMPL = 1",                      // qualified names are not fields
        "AND COD_EMPL IN (1,2)",                   // operator not allowed
        "AND COD_EMPL = COD_EMPR",                 // a column is not a value
        "AND NOM_EMPL = 'open",                    // unterminated text
        "AND COD_EMPL = 1e5",                      // not a plain number
        "AND COD_EMPL = 1 --",                     // a comment
        "AND NOM_EMPL LIKE'A' AND",                // a dangling AND
        "AND NOM_EMPL = \"A\"",                    // not a quoted text
    };
    for (const char* t : refused) EXPECT_FALSE(parseHyperlinkCondition(t, kFields).has_value()) << t;
}

TEST(HyperlinkCondition, SelectionStatement) {
    const HyperlinkSelection ok =
        hyperlinkSelection("SELECT * FROM BI_EMPLE WHERE 1=1\r\n", 1, 5, "AND COD_EMPL = 10", kFields);
    EXPECT_TRUE(ok.applied);
    EXPECT_EQ(ok.statement, "SELECT * FROM BI_EMPLE WHERE 1=1 AND COD_EMPR = 5 AND COD_EMPL = :PIN_HPV1");
    EXPECT_EQ(ok.params.size(), 1);
    const HyperlinkSelection refused =
        hyperlinkSelection("SELECT * FROM BI_EMPLE", 0, 5, "AND COD_EMPL = 10 OR 1=1", kFields);
    EXPECT_FALSE(refused.applied);
    EXPECT_EQ(refused.statement, "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 5");
    EXPECT_TRUE(refused.params.isEmpty());
    // in a join every table has the company and employee columns: the select list's qualifier
    // keeps the conditions unambiguous
    const HyperlinkSelection join = hyperlinkSelection(
        "SELECT A.COD_EMPR, A.COD_EMPL, NOM_EMPL FROM NM_CONTR A, BI_EMPLE B WHERE A.COD_EMPL = B.COD_EMPL",
        1, 5, "AND COD_EMPL = 10 AND NOM_EMPL LIKE 'A%'", kFields);
    EXPECT_EQ(join.statement,
              "SELECT A.COD_EMPR, A.COD_EMPL, NOM_EMPL FROM NM_CONTR A, BI_EMPLE B WHERE A.COD_EMPL = "
              "B.COD_EMPL AND A.COD_EMPR = 5 AND A.COD_EMPL = :PIN_HPV1 AND NOM_EMPL LIKE :PST_HPV2");
}

}  // namespace
