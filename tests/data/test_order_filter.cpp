/*
 * Covers how a ClientDataSet orders, filters and searches its records. The tables pair an index,
 * filter expression or search key with the COD_EMPL values that must come out, starting from
 * arrival order 3, 1, 2, 5, 4. Sorting and filtering change which records are seen and in what
 * order, and navigation, RecordCount and Locate work on that view. Errors must name the wrong
 * field or expression and leave the earlier view in place.
 */
#include "dataset_fixture.h"
#include "platform/error.h"

#include <gtest/gtest.h>

using namespace veltra;
using namespace veltra::data;
using namespace veltra::data::test;

TEST(IndexFieldNames, SortsStablyByTypeWithNullsFirst) {
    struct Case {
        const char* name;
        const char* index;
        // Expected codes in sorted order. Ties keep arrival order: by ACT_ESTA the false records
        // are 1, 4 and the true ones 3, 2, 5. Texts compare by code point, so P comes before Z, Z
        // before p, and Á after them; Null is ahead of them.
        QStringList codes;
    } cases[] = {
        {"integers numerically", "COD_EMPL", {"1", "2", "3", "4", "5"}},
        {"texts by code point, Null first", "NOM_EMPL", {"5", "3", "4", "2", "1"}},
        {"floats, Null first, ties in arrival order", "SAL_BASI", {"2", "5", "3", "4", "1"}},
        {"dates by value", "FEC_INGR", {"5", "4", "1", "3", "2"}},
        {"booleans, false first", "ACT_ESTA", {"1", "4", "3", "2", "5"}},
        {"two fields", "SAL_BASI;COD_EMPL", {"2", "5", "3", "4", "1"}},
        {"two fields, second breaks ties", "ACT_ESTA;COD_EMPL", {"1", "4", "2", "3", "5"}},
        {"lower case field names and blanks", " act_esta ; sal_basi ", {"4", "1", "2", "5", "3"}},
        {"none: arrival order", "", {"3", "1", "2", "5", "4"}},
    };
    for (const auto& c : cases) {
        EmployeeFixture fx;
        // Blanks around the names and their case do not matter, and an empty text goes back to
        // arrival order.
        fx.cds.setIndexFieldNames(c.index);
        EXPECT_EQ(column(fx.cds, "COD_EMPL"), c.codes) << c.name;
    }
}

TEST(IndexFieldNames, SetBeforeOpenAppliesOnOpenAndKeepsTheCurrentRecord) {
    EmployeeFixture fx;
    fx.cds.Close();
    fx.cds.setIndexFieldNames("COD_EMPL");
    fx.cds.Open();
    // The index was set while closed, so opening lands on the first record in index order, COD 1,
    // not on COD 3 that arrived first.
    EXPECT_EQ(fx.cds.FieldByName("COD_EMPL").AsInteger(), 1);
    fx.cds.Last();
    // Reordering keeps the record, not the position: COD 5 was last by code, and its Null name now
    // puts it at position 1.
    fx.cds.setIndexFieldNames("NOM_EMPL");
    EXPECT_EQ(fx.cds.FieldByName("COD_EMPL").AsInteger(), 5);
    EXPECT_EQ(fx.cds.RecNo(), 1);
}

TEST(IndexFieldNames, UnknownFieldRaisesAndKeepsTheOrder) {
    EmployeeFixture fx;
    fx.cds.setIndexFieldNames("COD_EMPL");
    try {
        // COD_EMPL is valid but XX is not, so the whole text is refused and the old index stays in
        // force.
        fx.cds.setIndexFieldNames("COD_EMPL;XX");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Field 'XX' not found");
    }
    EXPECT_EQ(fx.cds.IndexFieldNames(), "COD_EMPL");
    EXPECT_EQ(column(fx.cds, "COD_EMPL"), QStringList({"1", "2", "3", "4", "5"}));
}

TEST(IndexFieldNames, PostedRecordMovesToItsPlace) {
    EmployeeFixture fx;
    fx.cds.setIndexFieldNames("COD_EMPL");
    fx.cds.Append();
    // Appended at the end, but code 0 sorts first, so Post moves the record to position 1 and the
    // cursor goes with it.
    fx.cds.FieldByName("COD_EMPL").setAsInteger(0);
    fx.cds.Post();
    EXPECT_EQ(fx.cds.RecNo(), 1);
    EXPECT_EQ(column(fx.cds, "COD_EMPL"), QStringList({"0", "1", "2", "3", "4", "5"}));
}

TEST(Filter, PlatformExpressions) {
    struct Case {
        const char* name;
        const char* filter;
        // Expected codes in arrival order, since a filter does not sort. A comparison with Null is
        // not a match: COD 5 has no name, so it fails even "<>" and shows up only with IS NULL.
        QStringList codes;
    } cases[] = {
        {"equal text", "NOM_EMPL = 'Pérez'", {"3"}},
        {"field name in any case", "nom_empl = 'Zapata'", {"4"}},
        {"number", "SAL_BASI = 1500.5", {"3", "4"}},
        {"greater or equal", "COD_EMPL >= 4", {"5", "4"}},
        {"not equal skips Null", "NOM_EMPL <> 'Pérez'", {"1", "2", "4"}},
        {"and", "SAL_BASI > 1000 AND ACT_ESTA = FALSE", {"1", "4"}},
        {"or", "COD_EMPL = 1 OR COD_EMPL = 5", {"1", "5"}},
        {"not with parentheses", "NOT (COD_EMPL < 3 OR COD_EMPL > 4)", {"3", "4"}},
        {"precedence: and before or", "COD_EMPL = 1 OR COD_EMPL > 2 AND ACT_ESTA = TRUE", {"3", "1", "5"}},
        {"is null", "NOM_EMPL IS NULL", {"5"}},
        {"is not null", "FEC_INGR IS NOT NULL", {"3", "1", "2", "4"}},
        {"date against quoted short date", "FEC_INGR < '01/01/2020'", {"1", "4"}},
        {"partial compare", "NOM_EMPL = 'P*'", {"3"}},
        {"like", "NOM_EMPL LIKE '%érez'", {"3", "2"}},
        {"in", "COD_EMPL IN (1, 2, 9)", {"1", "2"}},
        {"literal first", "3 < COD_EMPL", {"5", "4"}},
        {"quote inside text", "NOM_EMPL = 'O''Neil'", {}},
        {"boolean field alone", "ACT_ESTA", {"3", "2", "5"}},
        {"bracketed name", "[COD_EMPL] = 2", {"2"}},
        {"negative number", "COD_EMPL > -1 AND SAL_BASI < -0.5", {}},
    };
    for (const auto& c : cases) {
        // The precedence case tells the two readings apart: with AND first, COD 1 passes through
        // the left side alone; with OR first, its false ACT_ESTA would drop it.
        EmployeeFixture fx;
        fx.cds.setFilter(c.filter).setFiltered(true);
        EXPECT_EQ(column(fx.cds, "COD_EMPL"), c.codes) << c.name;
        // RecordCount must count what the filter lets through, not the five loaded records.
        EXPECT_EQ(fx.cds.RecordCount(), c.codes.size()) << c.name;
    }
}

TEST(Filter, CaseInsensitiveOptionAndNoPartialCompare) {
    EmployeeFixture fx;
    // The first flag ignores case and the second turns off partial compare. Here PÉREZ matches
    // both Pérez and pérez.
    fx.cds.setFilterOptions({true, false}).setFilter("NOM_EMPL = 'PÉREZ'").setFiltered(true);
    EXPECT_EQ(column(fx.cds, "COD_EMPL"), QStringList({"3", "2"}));
    // With partial compare off the asterisk is an ordinary character, and no name is literally
    // "P*". Filtered is still on, so the new text applies at once.
    fx.cds.setFilterOptions({false, true}).setFilter("NOM_EMPL = 'P*'");
    EXPECT_EQ(column(fx.cds, "COD_EMPL"), QStringList());
}

TEST(Filter, OffShowsEverythingAndEmptyFilterKeepsAll) {
    EmployeeFixture fx;
    fx.cds.setFilter("COD_EMPL = 1").setFiltered(true);
    EXPECT_EQ(fx.cds.RecordCount(), 1);
    // Turning the filter off keeps its text but shows the five records again.
    fx.cds.setFiltered(false);
    EXPECT_EQ(fx.cds.RecordCount(), 5);
    fx.cds.setFilter("").setFiltered(true);
    EXPECT_EQ(fx.cds.RecordCount(), 5);
}

TEST(Filter, BadExpressionsNameTheExpression) {
    struct Case {
        const char* filter;
        // Syntax errors quote the whole expression and then the reason; an unknown field keeps the
        // usual field message instead.
        const char* message;
    } cases[] = {
        {"COD_EMPL =", "Filter expression 'COD_EMPL =' is not valid: incomplete expression"},
        {"(COD_EMPL = 1", "Filter expression '(COD_EMPL = 1' is not valid: missing ')'"},
        {"NOM_EMPL = 'abc", "Filter expression 'NOM_EMPL = 'abc' is not valid: unterminated text"},
        {"COD_EMPL = 1 2", "Filter expression 'COD_EMPL = 1 2' is not valid: unexpected '2'"},
        {"COD_EMPL ; 1", "Filter expression 'COD_EMPL ; 1' is not valid: unexpected ';'"},
        {"COD_EMPL = 'abc'",
         "Filter expression 'COD_EMPL = 'abc'' is not valid: 'abc' is not a valid integer value"},
        {"NOMBRE = 'x'", "Field 'NOMBRE' not found"},
    };
    // nesting that would exhaust the stack is refused, not followed
    // built in place: GCC 12 misreads operator+ on a long temporary as an out-of-bounds copy
    const std::string deep = [] {
        std::string t(5000, '(');
        t.append("COD_EMPL = 1");
        return t;
    }();
    const std::string nots = [] {
        std::string t;
        for (int i = 0; i < 5000; ++i) t += "NOT ";
        return t + "COD_EMPL = 1";
    }();
    // Both kinds of nesting are tried, since parentheses and NOT could each drive the parser
    // deeper, here 5000 levels.
    for (const std::string& text : {deep, nots}) {
        EmployeeFixture fx;
        try {
            fx.cds.setFilter(QString::fromStdString(text)).setFiltered(true);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            // Only the end is compared, because the message also quotes the expression, which for
            // the NOT case is over 20000 characters.
            EXPECT_TRUE(e.message().endsWith("is not valid: nested too deeply")) << e.message().toStdString();
        }
    }
    for (const auto& c : cases) {
        EmployeeFixture fx;
        // Filtering is switched on before the text is set, so setFilter itself must parse the
        // expression and raise.
        fx.cds.setFiltered(true);
        try {
            fx.cds.setFilter(c.filter);
            ADD_FAILURE() << c.filter;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.message) << c.filter;
        }
        // A refused filter must not hide anything: the five records are still there.
        EXPECT_EQ(fx.cds.RecordCount(), 5) << c.filter;
    }
}

TEST(Filter, OnFilterRecordReadsTheCandidate) {
    EmployeeFixture fx;
    fx.cds.OnFilterRecord = [](ClientDataSet& c, bool& accept) {
        // The fields read here are those of the record under test, not of the current one. Codes
        // 3, 1 and 5 are odd and pass.
        accept = c.FieldByName("COD_EMPL").AsInteger() % 2 == 1;
    };
    fx.cds.setFiltered(true);
    EXPECT_EQ(column(fx.cds, "COD_EMPL"), QStringList({"3", "1", "5"}));
}

TEST(Locate, OptionsAndSeveralFields) {
    struct Case {
        const char* name;
        const char* fields;
        Variant values;
        // The first flag ignores case, the second accepts the beginning of a text.
        LocateOptions options;
        bool found;
        // The current code afterwards. A failed search must leave the cursor on the first record,
        // which is why the misses expect 3.
        int cod;
    } cases[] = {
        {"exact text", "NOM_EMPL", "pérez", {}, true, 2},
        {"case sensitive misses", "NOM_EMPL", "PÉREZ", {}, false, 3},
        {"case insensitive finds the first", "NOM_EMPL", "PÉREZ", {true, false}, true, 3},
        {"partial key", "NOM_EMPL", "Zap", {false, true}, true, 4},
        {"partial key off", "NOM_EMPL", "Zap", {}, false, 3},
        {"partial and case insensitive", "nom_empl", "ál", {true, true}, true, 1},
        {"integer from text", "COD_EMPL", "4", {}, true, 4},
        {"Null key", "NOM_EMPL", Variant::null(), {}, true, 5},
        {"two fields", "SAL_BASI;ACT_ESTA", VariantArray{1500.5, false}, {}, true, 4},
        {"two fields, no match", "SAL_BASI;ACT_ESTA", VariantArray{2500.0, true}, {}, false, 3},
        {"date", "FEC_INGR", Variant::date(dt::encodeDate(2021, 3, 10)), {}, true, 2},
    };
    for (const auto& c : cases) {
        EmployeeFixture fx;
        // The search takes the first match in arrival order: PÉREZ without case stops at COD 3,
        // while exact "pérez" passes over it and finds COD 2.
        EXPECT_EQ(fx.cds.Locate(c.fields, c.values, c.options), c.found) << c.name;
        EXPECT_EQ(fx.cds.FieldByName("COD_EMPL").AsInteger(), c.cod) << c.name;
    }
}

TEST(Locate, SearchesOnlyWhatTheFilterShows) {
    EmployeeFixture fx;
    fx.cds.setFilter("COD_EMPL > 3").setFiltered(true);
    // COD 1 exists but the filter hides it, so it is not found.
    EXPECT_FALSE(fx.cds.Locate("COD_EMPL", 1));
    EXPECT_TRUE(fx.cds.Locate("COD_EMPL", 4));
    EXPECT_FALSE(fx.cds.Bof());
    // COD 4 is the last visible record, yet Eof stays false: landing on the last record is not the
    // same as reaching the end.
    EXPECT_FALSE(fx.cds.Eof());
}

TEST(Lookup, AnswersWithoutMoving) {
    EmployeeFixture fx;
    // Leaves the first record, so that the RecNo check below would notice a Lookup that moved the
    // cursor or put it back at the start.
    fx.cds.Next();
    EXPECT_EQ(fx.cds.Lookup("COD_EMPL", 4, "NOM_EMPL").toString(), "Zapata");
    // No match answers Null and does not raise.
    EXPECT_TRUE(fx.cds.Lookup("COD_EMPL", 99, "NOM_EMPL").isNull());
    const Variant both = fx.cds.Lookup("COD_EMPL", 2, "NOM_EMPL;SAL_BASI");
    // One result field gives a plain value; several give an array in the order asked.
    ASSERT_EQ(both.arrayLength(), 2);
    EXPECT_EQ(both[0].toString(), "pérez");
    // This Null is the stored salary of a record that was found, unlike the Null above.
    EXPECT_TRUE(both[1].isNull());
    EXPECT_EQ(fx.cds.RecNo(), 2);
    try {
        // The key matches, so the error can only come from the unknown result field.
        fx.cds.Lookup("COD_EMPL", 2, "NADA");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Field 'NADA' not found");
    }
}
