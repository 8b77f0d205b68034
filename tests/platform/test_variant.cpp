#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/platformtest.h"
#include "platform/variant.h"

#include <gtest/gtest.h>
#include <functional>

using namespace veltra;

namespace {

QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

class VariantTest : public ::testing::Test {
  protected:
    test::ScopedSettings settings_{test::spanishSettings()};
};

}  // namespace

TEST_F(VariantTest, ToText) {
    const struct {
        const char* name;
        Variant value;
        const char* expected;
    } cases[] = {
        {"unassigned", Variant(), ""},
        {"null", Variant::null(), ""},
        {"integer", Variant(42), "42"},
        {"negative int64", Variant(qint64(-9000000000)), "-9000000000"},
        {"small int", Variant::smallInt(-3), "-3"},
        {"double", Variant(1.5), "1.5"},
        {"double integral", Variant(100.0), "100"},
        {"currency", Variant::currency(1234.5), "1234.5"},
        {"true", Variant(true), "True"},
        {"false", Variant(false), "False"},
        {"date without time", Variant::date(dt::encodeDate(2024, 3, 5)), "05/03/2024"},
        {"date with time", Variant::date(dt::encodeDateTime(2024, 3, 5, 14, 7, 9)), "05/03/2024 14:07:09"},
        {"text", Variant("Añoranza"), "Añoranza"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.toString(), c.expected) << c.name;
    EXPECT_EQ(errorOf([] {
                  Variant(VariantArray{1, 2}).toString();
              }),
              "Could not convert variant of type (Array Variant) into type (UnicodeString)");
}

TEST_F(VariantTest, ToInteger) {
    const struct {
        const char* name;
        Variant value;
        int expected;
    } cases[] = {
        {"unassigned is zero", Variant(), 0},
        {"numeric text", Variant("12"), 12},
        {"numeric text with blanks", Variant(" 12 "), 12},
        {"hex text", Variant("$FF"), 255},
        {"real text rounds half to even down", Variant("2.5"), 2},
        {"real text rounds half to even up", Variant("3.5"), 4},
        {"double half to even", Variant(2.5), 2},
        {"negative double half to even", Variant(-2.5), -2},
        {"double rounds", Variant(2.6), 3},
        {"currency half to even", Variant::currency(0.5), 0},
        {"currency rounds", Variant::currency(1.5), 2},
        {"true is -1", Variant(true), -1},
        {"false is 0", Variant(false), 0},
        {"date", Variant::date(45356.75), 45357},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.toInt(), c.expected) << c.name;
}

TEST_F(VariantTest, ConversionErrors) {
    const struct {
        const char* name;
        std::function<void()> call;
        const char* expected;
    } cases[] = {
        {"null to integer", [] { Variant::null().toInt(); },
         "Could not convert variant of type (Null) into type (Integer)"},
        {"null to double", [] { Variant::null().toDouble(); },
         "Could not convert variant of type (Null) into type (Double)"},
        {"null to boolean", [] { Variant::null().toBool(); },
         "Could not convert variant of type (Null) into type (Boolean)"},
        {"null to date", [] { Variant::null().toDateTime(); },
         "Could not convert variant of type (Null) into type (Date)"},
        {"text to double", [] { Variant("abc").toDouble(); },
         "Could not convert variant of type (UnicodeString) into type (Double)"},
        {"empty text to integer", [] { Variant("").toInt(); },
         "Could not convert variant of type (UnicodeString) into type (Integer)"},
        {"text to boolean", [] { Variant("sí").toBool(); },
         "Could not convert variant of type (UnicodeString) into type (Boolean)"},
        {"text to date", [] { Variant("mañana").toDateTime(); },
         "Could not convert variant of type (UnicodeString) into type (Date)"},
        {"double out of integer range", [] { Variant(3e9).toInt(); },
         "Range check error while converting variant of type (Double) into type (Integer)"},
        {"int64 out of integer range", [] { Variant(qint64(1) << 40).toInt(); },
         "Range check error while converting variant of type (Int64) into type (Integer)"},
        {"array to double", [] { Variant::array(2).toDouble(); },
         "Could not convert variant of type (Array Variant) into type (Double)"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.call), c.expected) << c.name;
}

TEST_F(VariantTest, ToDoubleUnderTheDecimalSeparator) {
    EXPECT_EQ(Variant("1.5").toDouble(), 1.5);
    EXPECT_EQ(Variant(true).toDouble(), -1.0);
    EXPECT_EQ(Variant().toDouble(), 0.0);
    EXPECT_EQ(Variant::currency(1.2345).toDouble(), 1.2345);
    fmt::FormatSettings comma = test::spanishSettings();
    comma.decimalSeparator = ',';
    comma.thousandSeparator = '.';
    test::ScopedSettings inForce(comma);
    EXPECT_EQ(Variant("1,5").toDouble(), 1.5);
    EXPECT_THROW(Variant("1.5").toDouble(), Error);
    EXPECT_EQ(Variant(1.5).toString(), "1,5");
}

TEST_F(VariantTest, ToBoolean) {
    const struct {
        const char* name;
        Variant value;
        bool expected;
    } cases[] = {
        {"unassigned", Variant(), false},        {"text true any case", Variant("tRuE"), true},
        {"text false", Variant("FALSE"), false}, {"numeric text zero", Variant("0"), false},
        {"numeric text", Variant("2"), true},    {"zero", Variant(0), false},
        {"negative", Variant(-1), true},         {"double", Variant(0.5), true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.toBool(), c.expected) << c.name;
}

TEST_F(VariantTest, ToDateTime) {
    EXPECT_EQ(Variant("05/03/2024").toDateTime(), dt::encodeDate(2024, 3, 5));
    EXPECT_EQ(Variant("05/03/2024 18:00").toDateTime(), 45356.75);
    EXPECT_EQ(Variant(45356.75).toDateTime(), 45356.75);
    EXPECT_EQ(Variant::date(2.5).toDateTime(), 2.5);
    EXPECT_EQ(Variant().toDateTime(), 0.0);
}

TEST_F(VariantTest, Comparison) {
    const struct {
        const char* name;
        Variant a, b;
        int expected;
    } cases[] = {
        {"numbers by value", Variant(2), Variant(10), -1},
        {"numeric text against a number by value", Variant(2), Variant("10"), -1},
        {"number against numeric text", Variant("10"), Variant(2.5), 1},
        {"texts by code point", Variant("b"), Variant("a"), 1},
        {"upper case before lower case", Variant("B"), Variant("a"), -1},
        {"accented letters after ASCII", Variant("é"), Variant("z"), 1},
        {"numeric texts as texts", Variant("2"), Variant("10"), 1},
        {"integer equals double", Variant(1), Variant(1.0), 0},
        {"currency equals double", Variant::currency(1.5), Variant(1.5), 0},
        {"null equals null", Variant::null(), Variant::null(), 0},
        {"null below a value", Variant::null(), Variant(0), -1},
        {"value above null", Variant(""), Variant::null(), 1},
        {"unassigned against text is empty text", Variant(), Variant(""), 0},
        {"unassigned against a number is zero", Variant(), Variant(-1), 1},
        {"date against a number", Variant::date(2.0), Variant(2), 0},
        {"booleans false below true", Variant(false), Variant(true), -1},
        {"boolean against text", Variant(true), Variant("True"), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.a.compare(c.b), c.expected) << c.name;
    EXPECT_EQ(errorOf([] { Variant("abc").compare(Variant(1)); }),
              "Could not convert variant of type (UnicodeString) into type (Double)");
    EXPECT_EQ(errorOf([] { Variant::array(1).compare(Variant::array(1)); }), "Invalid variant operation");
    // equality never raises: what cannot be compared is not equal
    EXPECT_FALSE(Variant("abc") == Variant(1));
    EXPECT_TRUE(Variant("1") == Variant(1));
    EXPECT_FALSE(Variant::null() == Variant());
    EXPECT_FALSE(Variant(1).identical(Variant(1.0)));
    EXPECT_TRUE(Variant(VariantArray{1, "a"}).identical(Variant(VariantArray{1, "a"})));
}

TEST_F(VariantTest, ArraysCopyOnWrite) {
    Variant a = mvCreateArray(2);
    ASSERT_EQ(mvGetArrayLength(a), 3);
    a[0] = 1;
    Variant b = a;
    b[0] = "cambiado";
    b.array().append(Variant(7));
    EXPECT_EQ(a[0].toInt(), 1);
    EXPECT_EQ(mvGetArrayLength(a), 3);
    EXPECT_EQ(b[0].toString(), "cambiado");
    EXPECT_EQ(mvGetArrayLength(b), 4);
    EXPECT_TRUE(a[1].isUnassigned());

    // nested arrays are values too
    Variant outer(VariantArray{a});
    Variant copy = outer;
    copy[0][0] = 9;
    EXPECT_EQ(outer[0][0].toInt(), 1);
}

TEST_F(VariantTest, ArrayLengthsAndBounds) {
    EXPECT_EQ(mvGetArrayLength(Variant()), 0);
    EXPECT_EQ(mvGetArrayLength(Variant::null()), 0);
    EXPECT_EQ(mvGetArrayLength(Variant(5)), 0);
    EXPECT_EQ(mvGetArrayLength(Variant("abc")), 0);
    EXPECT_EQ(mvGetArrayLength(mvCreateArray(0)), 1);
    EXPECT_EQ(mvGetArrayLength(mvCreateArray(-1)), 0);
    EXPECT_EQ(mvGetArrayLength(Variant(VariantArray{})), 0);
    EXPECT_TRUE(Variant(VariantArray{}).isArray());
    EXPECT_EQ(errorOf([] {
                  Variant a = mvCreateArray(1);
                  a[2];
              }),
              "Variant or safe array index out of bounds");
    EXPECT_EQ(errorOf([] {
                  const Variant a = mvCreateArray(1);
                  a[-1];
              }),
              "Variant or safe array index out of bounds");
    EXPECT_EQ(errorOf([] { Variant(3).toArray(); }), "Variant is not an array");
}

TEST_F(VariantTest, KindsAreKept) {
    EXPECT_EQ(Variant(1).type(), VarType::Integer);
    EXPECT_EQ(Variant(qint64(1)).type(), VarType::Int64);
    EXPECT_EQ(Variant(1.0).type(), VarType::Double);
    EXPECT_EQ(Variant::date(1.0).type(), VarType::Date);
    EXPECT_EQ(Variant::currency(1.0).currencyScaled(), 10000);
    EXPECT_EQ(Variant(2).currencyScaled(), 20000);
    EXPECT_EQ(Variant(QByteArray("\x01\x02", 2)).toByteArray(), QByteArray("\x01\x02", 2));
    EXPECT_TRUE(Variant(true).isOrdinal());
    EXPECT_FALSE(Variant(1.5).isOrdinal());
    EXPECT_TRUE(Variant::currency(1).isNumeric());
    EXPECT_FALSE(Variant("1").isNumeric());
}
