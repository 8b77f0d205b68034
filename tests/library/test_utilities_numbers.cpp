#include "library/dtm_gn_libre.h"
#include "library/test_utilities.h"
#include "platform/platformtest.h"

#include <gtest/gtest.h>

using namespace veltra;
using library::TArrayVar;
using library::TDtmGnLibre;
using test::errorOf;

namespace {

// Settings of a locale that writes a comma as the decimal separator.
fmt::FormatSettings commaSettings() {
    fmt::FormatSettings s = test::spanishSettings();
    s.decimalSeparator = ',';
    s.thousandSeparator = '.';
    return s;
}

const QString kDivisionPorCero = QStringLiteral("Floating point division by zero");

}  // namespace

TEST(GnLibreRounding, RedondearFloat) {
    // 10 to a negative power is a single-precision value: a hundredth is not exact in it
    const double hundredth = double(0.01f);
    const struct {
        const char* name;
        double x;
        qint16 power;
        double expected;
    } cases[] = {
        {"half rounds up", 1250, 2, 1300},
        {"below half rounds down", 1249, 2, 1200},
        {"whole number, half", 2.5, 0, 3},
        {"whole number, below half", 2.4, 0, 2},
        {"negative is cut toward zero", -2.7, 0, -2},
        {"negative half is cut toward zero", -2.5, 0, -2},
        {"hundredths carry the single-precision error", 1.235, -2, 124 * hundredth},
        {"exact multiple", 3000, 3, 3000},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TDtmGnLibre::RedondearFloat(c.x, c.power), c.expected) << c.name;
    EXPECT_EQ(errorOf([] { TDtmGnLibre::RedondearFloat(1, -50); }), kDivisionPorCero);
}

TEST(GnLibreRounding, RedondearValor) {
    using library::trNormal;
    using library::trPorAbajo;
    using library::trPorArriba;
    const struct {
        const char* name;
        double x;
        qint32 multiple;
        library::TTipoRedondeo mode;
        double expected;
    } cases[] = {
        {"up", 1201, 100, trPorArriba, 1300},
        {"down", 1299, 100, trPorAbajo, 1200},
        {"exact multiple stays, up", 1200, 100, trPorArriba, 1200},
        {"exact multiple stays, down", 1200, 100, trPorAbajo, 1200},
        {"nearest, half", 1250, 100, trNormal, 1300},
        {"nearest, below half", 1249, 100, trNormal, 1200},
        {"nearest of a fraction", 2.26, 1, trNormal, 2},
        {"negative values come back unrounded", -1250, 100, trNormal, -1250},
        {"negative values come back unrounded, up", -1201, 100, trPorArriba, -1201},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TDtmGnLibre::RedondearValor(c.x, c.multiple, c.mode), c.expected) << c.name;
    EXPECT_EQ(errorOf([] { TDtmGnLibre::RedondearValor(1250, 0, trNormal); }), kDivisionPorCero);
}

TEST(GnLibreRounding, RedondearVenez) {
    const struct {
        const char* name;
        double x;
        double expected;
    } cases[] = {
        {"third and fourth decimals round to 5", 1.2349, 1.24},
        {"third and fourth decimals round to 4", 1.2344, 1.23},
        {"third decimal 5", 1.235, 1.24},
        {"third decimal 4, fourth 5", 1.2345, 1.23},
        {"third decimal 4, fourth 6", 1.2346, 1.24},
        {"raising carries into the units", 3.999, 4.0},
        {"two decimals stay", 7.25, 7.25},
        {"whole number", 12, 12},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(TDtmGnLibre::RedondearVenez(c.x), c.expected) << c.name;
}

TEST(GnLibreFormatting, FormatearFloatUnderBothSeparators) {
    for (const auto& settings : {test::spanishSettings(), commaSettings()}) {
        test::ScopedSettings scoped{settings};
        const QString where = QStringLiteral("decimal separator ") + settings.decimalSeparator;
        EXPECT_DOUBLE_EQ(TDtmGnLibre::FormatearFloat("0.00", 1.235), 1.24) << qPrintable(where);
        EXPECT_DOUBLE_EQ(TDtmGnLibre::FormatearFloat("0.00", -1.235), -1.24) << qPrintable(where);
        EXPECT_DOUBLE_EQ(TDtmGnLibre::FormatearFloat("0", 2.5), 3) << qPrintable(where);
        EXPECT_DOUBLE_EQ(TDtmGnLibre::FormatearFloat("0.##", 7.1), 7.1) << qPrintable(where);
    }
    test::ScopedSettings scoped{test::spanishSettings()};
    EXPECT_EQ(errorOf([] { TDtmGnLibre::FormatearFloat("#,##0.00", 1234.5); }),
              "'1,234.50' is not a valid floating point value");
}

TEST(GnLibreFormatting, FormatFloatDef) {
    test::ScopedSettings scoped{test::spanishSettings()};
    const struct {
        const char* name;
        Variant value;
        const char* expected;
    } cases[] = {
        {"number", Variant(3.456), "3.46"}, {"numeric text", Variant("2.5"), "2.50"},
        {"integer", Variant(4), "4.00"},    {"text that is no number", Variant("abc"), "7.00"},
        {"null", Variant::null(), "7.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDtmGnLibre::FormatFloatDef("0.00", c.value, 7), c.expected) << c.name;
}

TEST(GnLibreFormatting, FStFormatearFlotanteAlwaysWritesAPoint) {
    for (const auto& settings : {test::spanishSettings(), commaSettings()}) {
        test::ScopedSettings scoped{settings};
        EXPECT_EQ(TDtmGnLibre::FStFormatearFlotante(1234.5), "1234.5");
        EXPECT_EQ(TDtmGnLibre::FStFormatearFlotante(0.1 + 0.2), "0.3");
        EXPECT_EQ(TDtmGnLibre::FStFormatearFlotante(-7), "-7");
    }
}

TEST(GnLibreFormatting, FormatearNumero) {
    test::ScopedSettings scoped{test::spanishSettings()};
    const struct {
        const char* name;
        double x;
        const char* separator;
        qint16 decimals;
        const char* expected;
    } cases[] = {
        {"one decimal padded", 1234.5, ",", 2, "1234,50"},
        {"leading zero of the decimals", 1234.05, ",", 2, "1234,05"},
        {"no fraction writes a single zero", 1234, ",", 2, "1234,0"},
        {"fraction rounded away", 1234.001, ",", 2, "1234,0"},
        {"rounded half up", 1234.567, ".", 2, "1234.57"},
        {"no separator", 1234.5, "", 2, "123450"},
        {"three decimals", 0.25, ",", 3, "0,250"},
        {"fraction rounding to a whole unit carries", 0.999, ",", 2, "1,0"},
        {"negative number shows its sign once", -1234.5, ",", 2, "-1234,50"},
        {"negative fraction", -0.5, ",", 1, "-0,5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDtmGnLibre::FormatearNumero(c.x, c.separator, c.decimals), c.expected) << c.name;
}

TEST(GnLibreFormatting, EsNumero) {
    test::ScopedSettings scoped{commaSettings()};
    const struct {
        const char* name;
        Variant value;
        bool expected;
    } cases[] = {
        {"integer", Variant(5), true},
        {"double", Variant(2.5), true},
        {"text under the decimal separator in force", Variant("1,5"), true},
        {"whole-number text", Variant("42"), true},
        {"word", Variant("once"), false},
        {"empty text", Variant(""), false},
        {"null", Variant::null(), false},
        {"boolean", Variant(true), true},
    };
    for (const auto& c : cases) EXPECT_EQ(TDtmGnLibre::EsNumero(c.value), c.expected) << c.name;
}

TEST(GnLibreTexts, IntersecRangNum) {
    const struct {
        const char* name;
        Variant l1, r1, l2, r2;
        Variant left, right;
    } cases[] = {
        {"overlap", 1, 10, 5, 20, 5, 10},
        {"overlap, ranges swapped", 5, 20, 1, 10, 5, 10},
        {"one inside the other", 1, 100, 20, 30, 20, 30},
        {"ranges that touch", 1, 5, 5, 9, 5, 5},
        {"apart", 1, 4, 5, 9, Variant::null(), Variant::null()},
        {"texts", "A", "M", "C", "Z", "C", "M"},
    };
    for (const auto& c : cases) {
        const TArrayVar r = TDtmGnLibre::IntersecRangNum(c.l1, c.r1, c.l2, c.r2);
        EXPECT_TRUE(r[0].identical(c.left)) << c.name << ": " << qPrintable(r[0].toString());
        EXPECT_TRUE(r[1].identical(c.right)) << c.name << ": " << qPrintable(r[1].toString());
    }
    // equal bounds are taken from the second range
    const TArrayVar tie = TDtmGnLibre::IntersecRangNum(1, 10, 1.0, 10.0);
    EXPECT_EQ(tie[0].type(), VarType::Double);
    EXPECT_EQ(tie[1].type(), VarType::Double);
}

TEST(GnLibreTexts, CorregirLongitud) {
    const struct {
        const char* name;
        qint16 length;
        const char* text;
        char cut, fill, justify;
        const char* expected;
    } cases[] = {
        {"zeros on the left", 5, "123", 'D', '0', 'D', "00123"},
        {"blanks on the right", 5, "123", 'D', ' ', 'I', "123  "},
        {"cut on the left", 3, "12345", 'I', ' ', 'D', "345"},
        {"cut on the right", 3, "12345", 'D', ' ', 'D', "123"},
        {"unknown cut", 3, "12345", 'X', ' ', 'D', ""},
        {"unknown justification", 5, "123", 'D', ' ', 'X', ""},
        {"modes are upper case", 5, "123", 'D', '0', 'd', ""},
        {"exact length", 3, "123", 'X', ' ', 'X', "123"},
        {"accented text counts characters", 3, "ñandú", 'D', ' ', 'D', "ñan"},
        {"empty text padded", 2, "", 'D', '*', 'I', "**"},
        {"zero length", 0, "abc", 'D', ' ', 'D', ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDtmGnLibre::CorregirLongitud(c.length, QString::fromUtf8(c.text), QChar(c.cut),
                                                QChar(c.fill), QChar(c.justify)),
                  QString::fromUtf8(c.expected))
            << c.name;
}

TEST(GnLibreTexts, SepararPalabras) {
    const struct {
        const char* name;
        const char* phrase;
        QStringList expected;
    } cases[] = {
        {"blanks around and between", "  uno  dos  ", {"uno", "dos"}},
        {"one word", "nómina", {"nómina"}},
        {"nothing", "", {}},
        {"only blanks", "    ", {}},
        {"other white space stays inside a piece", "a\tb c", {"a\tb", "c"}},
        {"a piece of white space alone is skipped", "x \t y", {"x", "y"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDtmGnLibre::SepararPalabras(QString::fromUtf8(c.phrase)), c.expected) << c.name;
}
