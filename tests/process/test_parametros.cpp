/*
 * Checks a list of named parameters, its packing into a single variant array and back, and the
 * tagged text elements that can be added to such an array. A packed array holds a marker, the
 * joined names, the values in the same order and an empty trailing element; special parameters go
 * after that, where unpacking ignores them. The list is looked up by name without regard to ASCII
 * case or surrounding blanks, and its parameters convert their values on reading, falling back to
 * zero, false or an empty text. The last tests cover the length and creation of the arrays
 * themselves.
 */
#include "process/tmv_parametros.h"
#include "process/tmv_utils.h"

#include <gtest/gtest.h>
#include <QObject>
#include <QPointer>
#include <cmath>

using namespace veltra;

namespace {

Variant arrayOf(std::initializer_list<Variant> items) {
    return Variant(VariantArray(items));
}

// The array's elements as "kind:text" items, so that a failure shows the whole layout.
QString layout(const Variant& a) {
    QStringList out;
    // A variant that is not an array has length 0, so its layout is an empty text, the same as
    // that of an empty array. Tests that must tell the two apart check the variant itself.
    for (int i = 0; i < mvGetArrayLength(a); ++i) {
        const Variant& e = a[i];
        QString text;
        // Converting a nested array to text throws, so it is shown as "Array:?" and does not abort
        // the test.
        try {
            text = e.toString();
        } catch (...) {
            text = QStringLiteral("?");
        }
        out << (e.isArray() ? QStringLiteral("Array") : e.typeName()) + QLatin1Char(':') + text;
    }
    return out.join(QStringLiteral(" | "));
}

// ---- packing and unpacking -------------------------------------------------------------------

TEST(TmvParametros, PackingAnEmptyListGivesAnEmptyArray) {
    TmvParametros l;
    // Starts out holding a number, to show that packing replaces the target even when there is
    // nothing to pack.
    Variant a = Variant(42);
    l.AssignToVarArray(a);
    EXPECT_TRUE(a.isArray());
    EXPECT_EQ(mvGetArrayLength(a), 0);
}

// The size is the number of parameters plus three: marker, names and trailing element, so 2 + 3 =
// 5. An empty list is the exception and gives no elements, not three.
TEST(TmvParametros, PackingTwoParametersGivesFiveElements) {
    TmvParametros l;
    l.SetParam("a", 1).SetParam("b", QStringLiteral("texto ñ"));
    Variant a;
    l.AssignToVarArray(a);
    ASSERT_EQ(mvGetArrayLength(a), 5);
    EXPECT_EQ(layout(a), QStringLiteral("UnicodeString:<%PARAMETROS%> | UnicodeString:a;b | Integer:1 | "
                                        "UnicodeString:texto ñ | Empty:"));
    EXPECT_EQ(a[2].type(), VarType::Integer);
    EXPECT_TRUE(a[4].isUnassigned());
}

TEST(TmvParametros, UnpackingGivesBackNamesOrderAndKinds) {
    TmvParametros l;
    // Dates, currency, null and a nested array are included because comparing text alone would not
    // notice a value that came back as another kind.
    l.SetParam("a", 1)
        .SetParam("b", QStringLiteral("x"))
        .SetParam("fecha", Variant::date(45000.5))
        .SetParam("monto", Variant::currency(12.5))
        .SetParam("nada", Variant::null())
        .SetParam("lista", arrayOf({1, "dos"}));
    Variant packed;
    l.AssignToVarArray(packed);

    TmvParametros r;
    r.SetParam("previo", 9);  // replaced by the unpacking
    r.AssignFromVarArray(packed);
    ASSERT_EQ(r.Count(), 6);
    for (int i = 0; i < r.Count(); ++i) {
        EXPECT_EQ(r.ByIndex(i)->Nombre(), l.ByIndex(i)->Nombre());
        EXPECT_TRUE(r.ByIndex(i)->Valor().identical(l.ByIndex(i)->Valor())) << i;
    }
    EXPECT_EQ(r.FgetParametro("previo"), nullptr);
}

struct ForeignArray {
    const char* name;
    Variant array;
    int expectedCount;
};

// Arrays that did not come from AssignToVarArray, or only partly look as if they did.
class UnpackingForeignArrays : public ::testing::TestWithParam<ForeignArray> {};

TEST_P(UnpackingForeignArrays, LeavesTheExpectedParameters) {
    TmvParametros l;
    // This parameter must disappear in each case. A count of 0 therefore shows both that the array
    // was rejected and that the earlier contents were cleared.
    l.SetParam("queda", 1);
    l.AssignFromVarArray(GetParam().array);
    EXPECT_EQ(l.Count(), GetParam().expectedCount);
}

// The marker must be a text in element 0 that matches exactly: lower case, a trailing blank or a
// marker inside a nested array is refused. A number in the place of the names is read as text, so
// 12 becomes one name. With three names and two values, two parameters result.
INSTANTIATE_TEST_SUITE_P(
    TmvParametros, UnpackingForeignArrays,
    ::testing::Values(ForeignArray{"unassigned", Variant(), 0}, ForeignArray{"null", Variant::null(), 0},
                      ForeignArray{"number", Variant(5), 0},
                      ForeignArray{"text", Variant("<%PARAMETROS%>"), 0},
                      ForeignArray{"empty_array", arrayOf({}), 0},
                      ForeignArray{"tag_lower_case", arrayOf({"<%parametros%>", "a", 1}), 0},
                      ForeignArray{"tag_is_number", arrayOf({5, "a", 1}), 0},
                      ForeignArray{"tag_with_blank", arrayOf({"<%PARAMETROS%> ", "a", 1}), 0},
                      ForeignArray{"tag_only", arrayOf({"<%PARAMETROS%>"}), 0},
                      ForeignArray{"no_names", arrayOf({"<%PARAMETROS%>", "", 1}), 0},
                      ForeignArray{"names_not_text", arrayOf({"<%PARAMETROS%>", arrayOf({1}), 1}), 0},
                      ForeignArray{"three_names_two_values", arrayOf({"<%PARAMETROS%>", "a;b;c", 1, 2}), 2},
                      ForeignArray{"numeric_names", arrayOf({"<%PARAMETROS%>", 12, "v"}), 1},
                      ForeignArray{"nested_packed", arrayOf({arrayOf({"<%PARAMETROS%>", "a", 1})}), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TmvParametros, UnpackingSkipsNamesWithoutValueAndIgnoresExtraElements) {
    TmvParametros l;
    l.AssignFromVarArray(arrayOf({"<%PARAMETROS%>", "a;b;c", 1, "dos"}));
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l.ByIndex(1)->AsString(), QStringLiteral("dos"));
    EXPECT_EQ(l.FgetParametro("c"), nullptr);

    // Two elements follow the value of "a": the trailing empty one and a special parameter.
    // Neither has a name, so both are ignored, and the two parameters from the first unpacking are
    // replaced by one.
    l.AssignFromVarArray(arrayOf({"<%PARAMETROS%>", "a", 1, Variant(), "<%__SESSIONID%>7"}));
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l.ByIndex(0)->AsInteger(), 1);
}

struct NameSplit {
    const char* name;
    const char* joined;
    const char* expected;  // names joined by "|"
};

class UnpackingNames : public ::testing::TestWithParam<NameSplit> {};

TEST_P(UnpackingNames, SplitsOnSemicolonsOnly) {
    const QString joined = QString::fromUtf8(GetParam().joined);
    const QStringList names = splitDelimitedText(joined, QLatin1Char(';'));
    VariantArray a{Variant("<%PARAMETROS%>"), Variant(joined)};
    // One value per name, because a name without a value would be skipped and would hide a
    // splitting error.
    for (qsizetype i = 0; i < names.size(); ++i) a << Variant(int(i));
    TmvParametros l;
    l.AssignFromVarArray(Variant(a));
    QStringList got;
    for (int i = 0; i < l.Count(); ++i) got << l.ByIndex(i)->Nombre();
    EXPECT_EQ(got.join(QLatin1Char('|')), QString::fromUtf8(GetParam().expected));
}

// Blanks neither separate names nor get trimmed. Quotes protect a semicolon and a doubled quote
// inside them stands for one, so "x;y";z gives x;y and z. A quote that is never closed runs to the
// end of the text.
INSTANTIATE_TEST_SUITE_P(TmvParametros, UnpackingNames,
                         ::testing::Values(NameSplit{"plain", "a;b", "a|b"},
                                           NameSplit{"blanks_are_part_of_names", " a ; b c", " a | b c"},
                                           NameSplit{"quoted_with_semicolon", "\"x;y\";z", "x;y|z"},
                                           NameSplit{"doubled_quotes", "\"di \"\"hola\"\"\";z",
                                                     "di \"hola\"|z"},
                                           NameSplit{"unclosed_quote", "a;\"bcd", "a|bcd"},
                                           NameSplit{"accented", "año;ÑANDÚ", "año|ÑANDÚ"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TmvParametros, NamesHoldingTheDelimiterTravelIntact) {
    TmvParametros l;
    // Packing must quote such names. Written plainly, "a;b" would unpack as two names, and the
    // values after it would move to the wrong parameters.
    l.SetParam("a;b", 1).SetParam("\"citado\"", 2).SetParam("c", 3);
    Variant packed;
    l.AssignToVarArray(packed);
    TmvParametros r;
    r.AssignFromVarArray(packed);
    ASSERT_EQ(r.Count(), 3);
    EXPECT_EQ(r.ByIndex(0)->Nombre(), QStringLiteral("a;b"));
    EXPECT_EQ(r.ByIndex(1)->Nombre(), QStringLiteral("\"citado\""));
    EXPECT_EQ(r.FgetParametro("c")->AsInteger(), 3);
}

TEST(TmvParametros, UnpackingItsOwnParameterValue) {
    TmvParametros inner;
    inner.SetParam("x", 5);
    Variant packed;
    inner.AssignToVarArray(packed);
    TmvParametros l;
    l.SetParam("paquete", packed);
    // The array passed in belongs to a parameter that this very call replaces, so unpacking must
    // not lose it when the old contents go.
    l.AssignFromVarArray(l.ByIndex(0)->Valor());
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l.ByIndex(0)->AsInteger(), 5);
}

// ---- lookup and maintenance ------------------------------------------------------------------

TEST(TmvParametros, SetParamMatchesCaseAndBlanksAndKeepsTheSpelling) {
    TmvParametros l;
    l.SetParam("Ruta", QStringLiteral("a"));
    // Blanks and tabs around the name and the case of ASCII letters are ignored in the search, so
    // this updates the first parameter. Its name keeps the spelling it was created with.
    l.SetParam("  rUTA\t", QStringLiteral("b"));
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l.ByIndex(0)->Nombre(), QStringLiteral("Ruta"));
    EXPECT_EQ(l.ByIndex(0)->AsString(), QStringLiteral("b"));
    // only ASCII letters fold: accented capitals are other names
    l.SetParam("año", 1).SetParam("AÑO", 2);
    EXPECT_EQ(l.Count(), 3);
}

TEST(TmvParametros, GetParametroAppendsMissingNameWithNull) {
    TmvParametros l;
    l.SetParam("a", 1);
    // GetParametro adds a missing name at the end with a null value, whereas FgetParametro answers
    // nullptr and leaves the list as it was. Code that only wants to know whether a name exists
    // must use the second.
    TmvParametro* p = l.GetParametro("nuevo");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.ByIndex(1), p);
    EXPECT_TRUE(p->Valor().isNull());
    EXPECT_EQ(p->AsString(), QString());
    EXPECT_EQ(p->AsInteger(), 0);
    // The later lookups, also through the index operator, must reach the same object and not
    // append another one.
    EXPECT_EQ(l.GetParametro(" NUEVO "), p);
    EXPECT_EQ(&l["nuevo"], p);
    EXPECT_EQ(l.FgetParametro("otro"), nullptr);
    EXPECT_EQ(l.Count(), 2);
}

// An index below zero or at Count and beyond gives nullptr instead of an error, so callers have to
// test the result.
TEST(TmvParametros, ByIndexOutsideTheListIsNull) {
    TmvParametros l;
    EXPECT_EQ(l.ByIndex(0), nullptr);
    l.SetParam("a", 1);
    EXPECT_EQ(l.ByIndex(-1), nullptr);
    EXPECT_EQ(l.ByIndex(1), nullptr);
    EXPECT_NE(l.ByIndex(0), nullptr);
}

TEST(TmvParametros, DeleteAndClear) {
    TmvParametros l;
    l.SetParam("a", 1).SetParam("b", 2).SetParam("c", 3);
    // Deleting matches names as loosely as the lookup does, and a name that is not in the list is
    // ignored.
    l.DeleteParam("B ");
    l.DeleteParam("ninguno");
    ASSERT_EQ(l.Count(), 2);
    // The parameters after the deleted one move down a place: "c" goes from index 2 to index 1.
    // Adding "b" again puts it at the end, not back in its old place.
    EXPECT_EQ(l.ByIndex(1)->Nombre(), QStringLiteral("c"));
    EXPECT_EQ(l.FgetParametro("b"), nullptr);
    l.SetParam("b", 4);
    EXPECT_EQ(l.ByIndex(2)->AsInteger(), 4);
    EXPECT_EQ(l.Clear().Count(), 0);
    EXPECT_EQ(l.FgetParametro("a"), nullptr);
}

TEST(TmvParametros, RenamedParameterIsFoundByItsNewName) {
    TmvParametros l;
    l.SetParam("a", 1).SetParam("b", 2);
    // The name is changed on the parameter and not through the list, so the lookup has to follow
    // the current names and not those known when the parameters were added.
    l.ByIndex(0)->SetNombre("z");
    EXPECT_EQ(l.FgetParametro("a"), nullptr);
    EXPECT_EQ(l.FgetParametro("Z")->AsInteger(), 1);
    // a rename onto an existing name: the first in list order wins
    l.ByIndex(1)->SetNombre("z");
    EXPECT_EQ(l.FgetParametro("z"), l.ByIndex(0));
    // Removes just the first of the two parameters named "z". The second, with value 2, moves to
    // index 0 and is the one found from then on.
    l.DeleteParam("z");
    EXPECT_EQ(l.FgetParametro("z"), l.ByIndex(0));
    EXPECT_EQ(l.ByIndex(0)->AsInteger(), 2);
}

TEST(TmvParametros, OwnerReleasesTheList) {
    auto owner = std::make_unique<QObject>();
    // The list has a QObject parent, which deletes it, so the test must not delete it too.
    // QPointer turns null when that happens.
    QPointer<TmvParametros> l = new TmvParametros(owner.get());
    l->SetParam("a", 1);
    owner.reset();
    EXPECT_TRUE(l.isNull());
}

// Null values and arrays leave the right side empty, and the last line also ends in CRLF.
TEST(TmvParametros, ToStringOneLinePerParameter) {
    TmvParametros l;
    EXPECT_EQ(l.ToString(), QString());
    l.SetParam("a", 1).SetParam("b", Variant::null()).SetParam("c", true).SetParam("d", arrayOf({1}));
    EXPECT_EQ(l.ToString(), QStringLiteral("a = 1\r\nb = \r\nc = True\r\nd = \r\n"));
}

// ---- typed views -------------------------------------------------------------------------------

struct Getter {
    const char* name;
    Variant value;
    const char* asString;  // null: the platform's date text, checked apart
    int asInteger;
    double asFloat;
    bool asBoolean;
    double asDateTime;  // NaN: text read as a date by the platform's rules, not checked here
};

class TypedGetters : public ::testing::TestWithParam<Getter> {};

// The getters must not throw for a value they cannot convert, so each case lists the fallback as
// an ordinary result.
TEST_P(TypedGetters, ConvertOrFallBack) {
    const Getter& g = GetParam();
    TmvParametro p("x", g.value);
    if (g.asString) {
        EXPECT_EQ(p.AsString(), QString::fromUtf8(g.asString));
    }
    EXPECT_EQ(p.AsInteger(), g.asInteger);
    EXPECT_DOUBLE_EQ(p.AsFloat(), g.asFloat);
    EXPECT_EQ(p.AsBoolean(), g.asBoolean);
    if (!std::isnan(g.asDateTime)) {
        // AsDate does not cut off the time: for 45000.75 it gives the same number as AsDateTime.
        EXPECT_DOUBLE_EQ(p.AsDate(), g.asDateTime);
        EXPECT_DOUBLE_EQ(p.AsDateTime(), g.asDateTime);
    }
}

// True reads as -1 in the numeric and date views. The integer view rounds, so 45000.75 becomes
// 45001, and gives 0 when the number does not fit: 2 to the 40th is 0 as an integer but
// 1099511627776 as a float. Unassigned and null values, arrays and bytes fall back to an empty
// text, zero and false.
INSTANTIATE_TEST_SUITE_P(
    TmvParametro, TypedGetters,
    ::testing::Values(Getter{"unassigned", Variant(), "", 0, 0, false, 0},
                      Getter{"null", Variant::null(), "", 0, 0, false, 0},
                      Getter{"integer", Variant(7), "7", 7, 7, true, 7},
                      Getter{"numeric_text", Variant("12"), "12", 12, 12, true, std::nan("")},
                      Getter{"text_not_a_number", Variant("abc"), "abc", 0, 0, false, 0},
                      Getter{"true", Variant(true), "True", -1, -1, true, -1},
                      Getter{"date_with_time", Variant::date(45000.75), nullptr, 45001, 45000.75, true,
                             45000.75},
                      Getter{"too_big_for_integer", Variant(std::int64_t(1) << 40), "1099511627776", 0,
                             1099511627776.0, true, 1099511627776.0},
                      Getter{"array", arrayOf({1, 2}), "", 0, 0, false, 0},
                      Getter{"bytes", Variant(QByteArray("\x01\x02")), "", 0, 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TmvParametro, DateGetterOfDateTextUsesTheShortDateFormat) {
    TmvParametro p("x", Variant::date(45000.75));
    // The date text depends on the platform's format, so it is compared with the variant's own
    // conversion and not with a fixed text.
    EXPECT_EQ(p.AsString(), Variant::date(45000.75).toString());
    EXPECT_FALSE(p.AsString().isEmpty());
}

TEST(TmvParametro, SettersStoreTheirOwnKind) {
    TmvParametro p("x", Variant());
    p.SetAsString("1");
    EXPECT_EQ(p.Valor().type(), VarType::String);
    p.SetAsInteger(5);
    EXPECT_EQ(p.Valor().type(), VarType::Integer);
    p.SetAsFloat(2.5);
    EXPECT_EQ(p.Valor().type(), VarType::Double);
    p.SetAsBoolean(true);
    EXPECT_EQ(p.Valor().type(), VarType::Boolean);
    // SetAsDate stores a plain double, while SetAsDateTime below stores a date kind. Code that
    // looks at the type of the value will not recognise the first as a date, although both keep
    // the fraction.
    p.SetAsDate(45000.5);
    EXPECT_EQ(p.Valor().type(), VarType::Double);
    EXPECT_DOUBLE_EQ(p.AsDate(), 45000.5);
    p.SetAsDateTime(45000.5);
    EXPECT_EQ(p.Valor().type(), VarType::Date);
    EXPECT_DOUBLE_EQ(p.AsDateTime(), 45000.5);
}

// ---- special parameters -------------------------------------------------------------------------

TEST(SpecialParams, IncludeIntoAnythingThatIsNotAnArrayGivesOneElement) {
    // Whatever is not an array is discarded and replaced by an array with one element; the number
    // 3 and the text "x" do not survive as elements. The tag is stored in upper case with the
    // value joined directly to it, so "<%__sessionid%>" and "15" give one text.
    for (Variant v : {Variant(), Variant::null(), Variant(3), Variant("x"), arrayOf({})}) {
        TmvParametros::IncludeSpecialParam("<%__sessionid%>", "15", v);
        EXPECT_EQ(layout(v), QStringLiteral("UnicodeString:<%__SESSIONID%>15"));
    }
}

TEST(SpecialParams, IncludeIntoPackedArrayAppendsAfterTheTrailingElement) {
    TmvParametros l;
    l.SetParam("a", 1);
    Variant v;
    l.AssignToVarArray(v);
    // Special parameters go at the end because the named part is read by position: marker, names,
    // then values. Inserting one earlier would shift the values away from their names.
    TmvParametros::IncludeSpecialParam("<%__THREADID%>", "2", v);
    // An empty value leaves the bare tag as the element, which ExtractSpecialParam later reports
    // as "NULL".
    TmvParametros::IncludeSpecialParam("<%TEXTOLOG%>", "", v);
    EXPECT_EQ(layout(v),
              QStringLiteral("UnicodeString:<%PARAMETROS%> | UnicodeString:a | Integer:1 | Empty: | "
                             "UnicodeString:<%__THREADID%>2 | UnicodeString:<%TEXTOLOG%>"));
    // the named part still unpacks
    TmvParametros r;
    r.AssignFromVarArray(v);
    EXPECT_EQ(r.Count(), 1);
}

// One extraction: the answer, and what is left in the array afterwards.
struct Extraction {
    const char* name;
    Variant array;
    const char* tag;
    const char* result;
    const char* remaining;  // layout after the extraction
};

class ExtractSpecial : public ::testing::TestWithParam<Extraction> {};

TEST_P(ExtractSpecial, AnswersValueAndRemovesElement) {
    const Extraction& c = GetParam();
    // Works on a copy because the extraction removes the element from the variant it is given, and
    // the case itself is constant.
    Variant v = c.array;
    EXPECT_EQ(TmvParametros::ExtractSpecialParam(QString::fromUtf8(c.tag), v), QString::fromUtf8(c.result));
    EXPECT_EQ(layout(v), QString::fromUtf8(c.remaining));
}

// The tag asked for is put in upper case but the elements are not, so an element with a lower-case
// tag is never found. The search takes the last element containing the tag, at any position in the
// text, and removes that element alone. Its value is the text without the tag's occurrences,
// trimmed: "<%ID%>a<%ID%>b" gives "ab". If nothing remains the answer is the text "NULL", which
// tells a tag without a value from an absent one, answered with "".
INSTANTIATE_TEST_SUITE_P(
    TmvParametros, ExtractSpecial,
    ::testing::Values(
        Extraction{"lower_case_tag_blanks_trimmed", arrayOf({1, "<%CANCELADO%>  S \t", "z"}), "<%cancelado%>",
                   "S", "Integer:1 | UnicodeString:z"},
        Extraction{"only_element", arrayOf({"<%RUTA%>/tmp/x"}), "<%RUTA%>", "/tmp/x", ""},
        Extraction{"absent_tag", arrayOf({1, "<%OTRO%>v"}), "<%RUTA%>", "",
                   "Integer:1 | UnicodeString:<%OTRO%>v"},
        Extraction{"tag_without_value", arrayOf({"<%TEXTOLOG%>", 2}), "<%TEXTOLOG%>", "NULL", "Integer:2"},
        Extraction{"tag_with_blanks_only", arrayOf({"<%TEXTOLOG%>   "}), "<%TEXTOLOG%>", "NULL", ""},
        Extraction{"last_appended_wins", arrayOf({"<%ID%>1", "<%ID%>2"}), "<%ID%>", "2",
                   "UnicodeString:<%ID%>1"},
        Extraction{"every_occurrence_removed", arrayOf({"<%ID%>a<%ID%>b"}), "<%ID%>", "ab", ""},
        Extraction{"contained_anywhere", arrayOf({"x <%ID%>9"}), "<%ID%>", "x 9", ""},
        Extraction{"value_case_kept", arrayOf({"<%ID%>Año"}), "<%id%>", "Año", ""},
        Extraction{"lower_case_element_not_found", arrayOf({"<%id%>1"}), "<%ID%>", "",
                   "UnicodeString:<%id%>1"},
        Extraction{"non_text_elements_skipped", arrayOf({Variant(5), Variant::null(), arrayOf({"<%ID%>1"})}),
                   "<%ID%>", "", "Integer:5 | Null: | Array:?"},
        Extraction{"empty_tag_finds_nothing", arrayOf({"x"}), "", "", "UnicodeString:x"},
        Extraction{"not_an_array", Variant("<%ID%>1"), "<%ID%>", "", ""},
        Extraction{"unassigned", Variant(), "<%ID%>", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpecialParams, NotAnArrayIsLeftUntouchedByExtract) {
    Variant v("<%ID%>1");
    TmvParametros::ExtractSpecialParam("<%ID%>", v);
    // The table above cannot show this, since its layout is empty for any variant that is not an
    // array.
    EXPECT_TRUE(v.isString());
}

TEST(SpecialParams, GetIndexParametro) {
    const Variant v = arrayOf({"<%A%>1", 3, "<%B%>2", "<%A%>4"});
    // Two elements hold this tag, at 0 and 3, and the higher index is the answer, in line with the
    // extraction, which also takes the last one. An absent tag or a variant that is not an array
    // gives -1.
    EXPECT_EQ(TmvParametros::GetIndexParametro("<%a%>", v), 3);
    EXPECT_EQ(TmvParametros::GetIndexParametro("<%B%>", v), 2);
    EXPECT_EQ(TmvParametros::GetIndexParametro("<%C%>", v), -1);
    EXPECT_EQ(TmvParametros::GetIndexParametro("<%A%>", Variant()), -1);
    EXPECT_EQ(TmvParametros::GetIndexParametro("<%A%>", arrayOf({})), -1);
    EXPECT_EQ(TmvParametros::GetIndexParametro("<%A%>", Variant("<%A%>")), -1);
}

// ---- array operations ----------------------------------------------------------------------------

TEST(VariantArrays, LengthAndCreate) {
    EXPECT_EQ(mvGetArrayLength(Variant::null()), 0);
    EXPECT_EQ(mvGetArrayLength(Variant()), 0);
    EXPECT_EQ(mvGetArrayLength(Variant(12)), 0);
    EXPECT_EQ(TmvParametros::LongitudVarArray(arrayOf({1, 2})), 2);
    // The argument is the highest index and not the number of elements, so 0 gives one element and
    // 3 gives four.
    EXPECT_EQ(mvGetArrayLength(mvCreateArray(0)), 1);
    EXPECT_EQ(mvGetArrayLength(mvCreateArray(3)), 4);
    // Index 3 is therefore valid after mvCreateArray(3), and new elements start unassigned.
    EXPECT_TRUE(mvCreateArray(3)[3].isUnassigned());
    EXPECT_EQ(TmvVariants::Length(TmvVariants::CreateArray(3)), 4);
    EXPECT_EQ(TmvVariants::Length(Variant::null()), 0);
    // A negative bound such as -5 gives length 0 instead of an error.
    EXPECT_EQ(mvGetArrayLength(mvCreateArray(-5)), 0);
}

}  // namespace
