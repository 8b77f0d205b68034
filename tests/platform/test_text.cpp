/*
 * Pins down the string helpers, which count characters from 1 and answer odd arguments with a
 * plain result instead of an error. Most functions depend only on their arguments; isNumeric also
 * depends on the process settings, so its test puts known ones in force first. Accented letters
 * appear throughout because some helpers fold case for ASCII alone and others for all letters.
 */
#include "platform/platformtest.h"
#include "platform/text.h"

#include <gtest/gtest.h>

using namespace veltra;

// Tabs and line breaks go along with blanks, but the no-break space A0 stays and also shields what
// lies behind it.
TEST(Text, TrimRemovesBlanksAndControlCharactersOnly) {
    const struct {
        const char* name;
        QString input, both, left, right;
    } cases[] = {
        {"blanks", "  abc  ", "abc", "abc  ", "  abc"},
        {"tabs and line breaks", "\t\r\nabc\r\n", "abc", "abc\r\n", "\t\r\nabc"},
        {"inner blanks kept", " a b ", "a b", "a b ", " a b"},
        {"no-break space is not trimmed", QString(QChar(0xA0)) + "x ", QString(QChar(0xA0)) + "x",
         QString(QChar(0xA0)) + "x ", QString(QChar(0xA0)) + "x"},
        {"only blanks", " \t ", "", "", ""},
        {"empty", "", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::trim(c.input), c.both) << c.name;
        EXPECT_EQ(text::trimLeft(c.input), c.left) << c.name;
        EXPECT_EQ(text::trimRight(c.input), c.right) << c.name;
    }
}

// The ASCII variants leave ñ and é alone, so sameText finds año and AÑO different while
// ansiSameText finds them equal.
TEST(Text, CaseMapping) {
    EXPECT_EQ(text::upper("año émile"), "AÑO ÉMILE");
    EXPECT_EQ(text::asciiUpper("año émile"), "AñO éMILE");
    EXPECT_EQ(text::asciiLower("AÑO"), "aÑo");
    EXPECT_TRUE(text::sameText("Nombre", "NOMBRE"));
    EXPECT_FALSE(text::sameText("año", "AÑO"));
    EXPECT_TRUE(text::ansiSameText("año", "AÑO"));
}

// Zero means not found, which no real position can be. Positions count characters and not UTF-8
// bytes, so the ñ of España is at 5.
TEST(Text, PositionsAreOneBased) {
    EXPECT_EQ(text::pos("b", "abcb"), 2);
    EXPECT_EQ(text::pos("z", "abc"), 0);
    EXPECT_EQ(text::pos("", "abc"), 0);
    EXPECT_EQ(text::pos("ñ", "España"), 5);
    // The search starts at position 3, but the result still counts from the start of the string.
    EXPECT_EQ(text::posEx("b", "abcb", 3), 4);
    // A start before 1 finds nothing; it is not moved up to the first character.
    EXPECT_EQ(text::posEx("b", "abcb", 0), 0);
    EXPECT_EQ(text::posEx("b", "abcb", 5), 0);
}

// An index below 1 is raised to 1 without shortening the count, so index -3 with count 2 still
// gives "ab". A count that is too long stops at the end.
TEST(Text, CopyClampsAsThePlatform) {
    const struct {
        const char* name;
        int index, count;
        const char* expected;
    } cases[] = {
        {"middle", 2, 3, "bcd"},          {"index zero starts at the first character", 0, 2, "ab"},
        {"negative index", -3, 2, "ab"},  {"count past the end", 4, 10, "def"},
        {"index past the end", 7, 2, ""}, {"last character", 6, 1, "f"},
        {"negative count", 2, -1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(text::copy("abcdef", c.index, c.count), c.expected) << c.name;
}

TEST(Text, StringReplace) {
    EXPECT_EQ(text::stringReplace("a-b-c", "-", "+"), "a+b+c");
    EXPECT_EQ(text::stringReplace("a-b-c", "-", "+", text::ReplaceFirst), "a+b-c");
    // Ignoring case covers accented letters here, so AÑO is replaced as well.
    EXPECT_EQ(text::stringReplace("Año AÑO año", "año", "x", text::ReplaceAll | text::IgnoreCase), "x x x");
    EXPECT_EQ(text::stringReplace("Año AÑO", "año", "x", text::ReplaceAll), "Año AÑO");
    // An empty search text matches nothing and the input comes back unchanged.
    EXPECT_EQ(text::stringReplace("abc", "", "x"), "abc");
}

TEST(Text, QuotingPaddingSplitting) {
    // A quote inside the text is doubled, and dequoting turns the pair back into one.
    EXPECT_EQ(text::quotedStr("O'Brien"), "'O''Brien'");
    EXPECT_EQ(text::quotedStr(""), "''");
    EXPECT_EQ(text::dequotedStr("'O''Brien'"), "O'Brien");
    // Text without surrounding quotes passes through unchanged.
    EXPECT_EQ(text::dequotedStr("plain"), "plain");
    EXPECT_EQ(text::padLeft("7", 3, '0'), "007");
    // Padding never cuts: text longer than the width stays whole.
    EXPECT_EQ(text::padLeft("1234", 3, '0'), "1234");
    EXPECT_EQ(text::padRight("ab", 4), "ab  ");
    EXPECT_EQ(text::stringOfChar('-', 3), "---");
    // Two separators in a row give an empty part, so the positions of the fields are kept.
    EXPECT_EQ(text::splitString("a;b;;c", ";"), QStringList({"a", "b", "", "c"}));
    // The second argument is a set of single separators, not one longer separator.
    EXPECT_EQ(text::splitString("a,b;c", ",;"), QStringList({"a", "b", "c"}));
    EXPECT_EQ(text::splitString("abc", ";"), QStringList({"abc"}));
    // Empty input gives no parts at all, not one empty part.
    EXPECT_TRUE(text::splitString("", ";").isEmpty());
}

TEST(Text, IsNumericUnderTheSettings) {
    fmt::FormatSettings s = test::spanishSettings();
    // The function takes no settings, so "1,5" is refused only because the decimal separator in
    // force is the point.
    test::ScopedSettings inForce(s);
    EXPECT_TRUE(text::isNumeric("12"));
    EXPECT_TRUE(text::isNumeric(" -1.5 "));
    // Hex integers count as numeric too.
    EXPECT_TRUE(text::isNumeric("$FF"));
    EXPECT_FALSE(text::isNumeric("1,5"));
    EXPECT_FALSE(text::isNumeric(""));
    EXPECT_FALSE(text::isNumeric("12a"));
}
