/*
 * Turns numbers into text in three ways and compares the results: by a picture, in the general
 * form of up to fifteen significant digits, and as currency with up to four decimals. The tables
 * run under settings with a decimal point and a grouping comma, and a separate test swaps the two
 * to show that the pictures follow the settings. Rounding comes first and decides the rest, such
 * as which section of a picture applies and whether a sign is left.
 */
#include "platform/fmt.h"
#include "platform/platformtest.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace veltra;

namespace {

// The value is held as a double, so a row tests the nearest binary number and not the decimal that
// is written.
struct FloatCase {
    const char* name;
    const char* picture;
    double value;
    const char* expected;
};

}  // namespace

// Sections are parted by semicolons: positive, negative, zero. The choice follows the rounded
// value, so -0.001 at two decimals takes the zero section, and without one it prints 0.00 with no
// sign. An empty negative section falls back to the first one and adds the minus itself, while a
// filled one has to write its own sign.
TEST(FormatFloat, Pictures) {
    const fmt::FormatSettings s = test::spanishSettings();
    // Halves round away from zero on the stored binary value: 0.125 is exact and gives 0.13, but
    // 1.005 is stored slightly below the half and gives 1.00. In scientific pictures the integer
    // placeholders set the digits before the point, so 5 under "00.0E+0" becomes 50.0E-1.
    const FloatCase cases[] = {
        {"thousands and two decimals", "#,##0.00", 1234567.891, "1,234,567.89"},
        {"thousands of a small number", "#,##0.00", 12.5, "12.50"},
        {"zero with thousands", "#,##0.00", 0, "0.00"},
        {"negative with thousands", "#,##0", -1234, "-1,234"},
        {"rounding carries into a new group", "#,##0", 999.5, "1,000"},
        {"integer rounds half away from zero", "0", 2.5, "3"},
        {"negative rounds half away from zero", "0", -2.5, "-3"},
        {"exact binary half rounds up", "0.00", 0.125, "0.13"},
        {"binary just below half rounds down", "0.00", 1.005, "1.00"},
        {"leading zeros from the first 0", "00#", 5, "005"},
        {"leading zeros from a later 0", "#00", 5, "05"},
        {"more digits than placeholders", "00", 12345, "12345"},
        {"optional digit of zero", "#", 0, ""},
        {"optional integer digit", "#.##", 0.5, ".5"},
        {"optional decimals dropped", "0.##", 1, "1"},
        {"optional decimals kept", "0.##", 1.5, "1.5"},
        {"mandatory decimals", "0.000", 1.5, "1.500"},
        {"literal text", "0 'kg'", 5, "5 kg"},
        {"double quoted literal", "\"$\"#,##0", 1500, "$1,500"},
        {"negative section", "0.00;(0.00)", -5, "(5.00)"},
        {"zero section", "0.00;(0.00);'cero'", 0, "cero"},
        {"rounded to zero takes the zero section", "0.00;;'cero'", -0.001, "cero"},
        {"rounded to zero loses its sign", "0.00", -0.001, "0.00"},
        {"empty negative section uses the first with a sign", "0.0;;'cero'", -2, "-2.0"},
        {"scientific", "0.00E+00", 1234.5, "1.23E+03"},
        {"scientific negative exponent", "0.00E-00", 0.00012345, "1.23E-04"},
        {"scientific E- hides the plus sign", "0.00E-00", 1234.5, "1.23E03"},
        {"scientific optional decimals", "0.###E+0", 1500, "1.5E+3"},
        {"scientific zero", "0.00E+00", 0, "0.00E+00"},
        {"too large for a picture", "0.0", 1e20, "1E20"},
        {"empty picture is the general form", "", 1.5, "1.5"},
        {"percent sign as it stands", "0%", 45, "45%"},
        {"scientific with two integer places", "00.0E+0", 5, "50.0E-1"},
        {"thousands among mandatory zeros", "0,000", 5, "0,005"},
        {"optional thousands of zero", "#,###", 0, ""},
        {"negative section written with its own sign", "#,##0.00;-#,##0.00", -1234.5, "-1,234.50"},
        {"eighteen integer digits still fit", "0.00", 1e17, "100000000000000000.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt::formatFloat(c.picture, c.value, s), c.expected) << c.name;
}

// In a picture the comma always means grouping and the point always means decimals; the settings
// decide which characters are printed for them.
TEST(FormatFloat, SeparatorsComeFromTheSettings) {
    fmt::FormatSettings s = test::spanishSettings();
    s.decimalSeparator = ',';
    s.thousandSeparator = '.';
    EXPECT_EQ(fmt::formatFloat("#,##0.00", 1234.5, s), "1.234,50");
    EXPECT_EQ(fmt::floatToStr(-0.25, s), "-0,25");
    // Currency text uses the decimal separator but no grouping.
    EXPECT_EQ(fmt::currToStr(1234.5, s), "1234,5");
}

// Fifteen significant digits hide binary noise: 0.1 + 0.2 is stored as 0.30000000000000004 and
// prints 0.3. The exponent form starts at 1e15, which needs sixteen integer digits, and below
// 0.0001 at the small end.
TEST(FloatToStr, GeneralForm) {
    const fmt::FormatSettings s = test::spanishSettings();
    const struct {
        const char* name;
        double value;
        const char* expected;
    } cases[] = {
        {"zero", 0, "0"},
        {"negative zero", -0.0, "0"},
        {"one and a half", 1.5, "1.5"},
        {"negative fraction", -0.25, "-0.25"},
        {"integral", 100, "100"},
        {"fifteen digits", 123456789012345.0, "123456789012345"},
        {"sixteen integer digits take an exponent", 1e15, "1E15"},
        {"one third to fifteen digits", 1.0 / 3.0, "0.333333333333333"},
        {"two thirds rounded", 2.0 / 3.0, "0.666666666666667"},
        {"binary noise disappears", 0.1 + 0.2, "0.3"},
        {"small but plain", 0.0001, "0.0001"},
        {"smaller takes an exponent", 0.00001, "1E-5"},
        {"tiny", 1.5e-20, "1.5E-20"},
        {"huge", 1.5e300, "1.5E300"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {"infinity", std::numeric_limits<double>::infinity(), "INF"},
        {"negative infinity", -std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt::floatToStr(c.value, s), c.expected) << c.name;
}

TEST(CurrToStr, UpToFourDecimals) {
    const fmt::FormatSettings s = test::spanishSettings();
    EXPECT_EQ(fmt::currToStr(1234.5, s), "1234.5");
    EXPECT_EQ(fmt::currToStr(10, s), "10");
    EXPECT_EQ(fmt::currToStr(-0.0001, s), "-0.0001");
    EXPECT_EQ(fmt::currToStr(0.12344, s), "0.1234");
    EXPECT_EQ(fmt::currToStr(1e12, s), "1000000000000");
    // The scaled form takes a whole count of ten-thousandths, so -12345 stands for -1.2345.
    EXPECT_EQ(fmt::currToStrScaled(-12345, s), "-1.2345");
}
