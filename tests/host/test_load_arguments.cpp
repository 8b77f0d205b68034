#include "host/ajustar_parametros.h"
#include "host/load_arguments.h"
#include "host/server_identity.h"
#include "host/size_limits.h"

#include <gtest/gtest.h>

using namespace veltra;
using namespace veltra::host;

namespace {

struct HyperlinkCase {
    const char* name;
    QString text;
    QString condition;
    QStringList params;
};

std::vector<HyperlinkCase> hyperlinkCases() {
    const QString longWord(kMaxHyperlinkLength, QLatin1Char('x'));
    const QString longCondition = QStringLiteral("AND COD_EMPL = ") + QString(kMaxHyperlinkLength - 17, '1');
    return {
        {"quoted_condition_then_word",
         QStringLiteral("\"AND COD_EMPL = 10\" X"),
         QStringLiteral("AND COD_EMPL = 10"),
         {QStringLiteral("X")}},
        {"word_then_quoted_condition",
         QStringLiteral("X \"AND COD_EMPL = 10\""),
         QStringLiteral("AND COD_EMPL = 10"),
         {QStringLiteral("X")}},
        {"two_words", QStringLiteral("X Y"), QString(), {QStringLiteral("X"), QStringLiteral("Y")}},
        {"unquoted_condition_splits",
         QStringLiteral("AND COD_EMPL = 10"),
         QStringLiteral("AND"),
         {QStringLiteral("COD_EMPL"), QStringLiteral("="), QStringLiteral("10")}},
        {"two_conditions_keep_the_first",
         QStringLiteral("\"and COD_EMPL = 10\" \"AnD COD_EMPL = 11\" Z"),
         QStringLiteral("and COD_EMPL = 10"),
         {QStringLiteral("Z")}},
        {"leading_blank_adds_empty_token",
         QStringLiteral(" X Y"),
         QString(),
         {QString(), QStringLiteral("X"), QStringLiteral("Y")}},
        {"blanks_between_words",
         QStringLiteral("X    Y  "),
         QString(),
         {QStringLiteral("X"), QStringLiteral("Y")}},
        {"quoted_word_with_blanks",
         QStringLiteral("\"a b\" c"),
         QString(),
         {QStringLiteral("a b"), QStringLiteral("c")}},
        {"unclosed_quote_ends", QStringLiteral("\"abc"), QString(), {QString(), QStringLiteral("abc")}},
        {"longest_word", longWord, QString(), {longWord}},
        {"longest_quoted_condition", QLatin1Char('"') + longCondition + QLatin1Char('"'), longCondition, {}},
    };
}

class HyperlinkTest : public ::testing::TestWithParam<HyperlinkCase> {};

TEST_P(HyperlinkTest, SplitsTokensAndKeepsTheCondition) {
    const HyperlinkCase& c = GetParam();
    SessionContext s;
    QString text = c.text;
    AjustarParametros(text, s);
    EXPECT_EQ(text, c.condition);
    ASSERT_TRUE(s.gSlParams.has_value());
    EXPECT_EQ(*s.gSlParams, c.params);
}

INSTANTIATE_TEST_SUITE_P(Cases, HyperlinkTest, ::testing::ValuesIn(hyperlinkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

LoadArguments arguments(const QString& hyperlink, const QString& version) {
    LoadArguments a;
    a.pHandle = 0x1234567890ull;
    a.pStProtocolo = QStringLiteral("HTTP");
    a.pStAliasCnx = QStringLiteral("VELTRA");
    a.pStServer = QStringLiteral("srv:7250");
    a.pStParUsu = QStringLiteral("NOMINA");
    a.pStParPas = QStringLiteral("Clave ñ");
    a.pStParEmp = QStringLiteral("12DSSNSS");
    a.pStParHpv = hyperlink;
    a.pStParVers = version;
    return a;
}

TEST(LoadArguments, EveryArgumentReachesTheSession) {
    SessionContext s;
    storeLoadArguments(
        s, arguments(QStringLiteral("\"AND COD_EMPL = 10\" X"), QStringLiteral("2.1;25/12/2026")));
    EXPECT_EQ(s.gHandleTareas, quintptr(0x1234567890ull));
    EXPECT_EQ(s.gStProtocolo, "HTTP");
    EXPECT_EQ(s.gStAliasCnx, "VELTRA");
    EXPECT_EQ(s.gStParSrv, "srv:7250");
    EXPECT_EQ(s.gStParUsu, "NOMINA");
    EXPECT_EQ(s.gStParPas, QStringLiteral("Clave ñ"));
    EXPECT_EQ(s.gStParEmp, "12DSSNSS");
    EXPECT_EQ(s.gStParHpv, "AND COD_EMPL = 10");
    EXPECT_EQ(s.gSlParams, QStringList{"X"});
    EXPECT_EQ(s.gStVersionCliente, "2.1");
    EXPECT_EQ(s.gStFechaCliente, "25/12/2026");
    EXPECT_EQ(s.gStServerGUID, "{1C7F15C2-405B-4E5B-96BE-C2565FC0CB30}");
    EXPECT_EQ(s.gStServerName, "VNmVadar.VNmVadarDmr");
    EXPECT_EQ(s.gStServerGUIDNet, "{DFA51EE0-7AB7-4E8D-88C1-3AB47D8A7F8D}");
    EXPECT_EQ(s.gStServerNameNet, "VNmVadarBD.VNmVadar");
    EXPECT_EQ(s.gStPublicKeyToken, "7c48e05f9d13ab6e");
}

TEST(LoadArguments, BlankHyperlinkIsStoredAsItCameWithoutAList) {
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        SessionContext s;
        storeLoadArguments(s, arguments(blank, QStringLiteral("1;2")));
        EXPECT_EQ(s.gStParHpv, blank);
        EXPECT_FALSE(s.gSlParams.has_value());
    }
}

TEST(LoadArguments, VersionSplitsAtTheFirstSeparator) {
    struct {
        const char* text;
        const char* version;
        const char* date;
    } const cases[] = {{"1.0;25/12/2026", "1.0", "25/12/2026"},
                       {"1;2;3", "1", "2;3"},
                       {"1.0", "1.0", ""},
                       {";x", "", "x"},
                       {"", "", ""}};
    for (const auto& c : cases) {
        const ClientVersion v = splitVersion(QString::fromUtf8(c.text));
        EXPECT_EQ(v.version, QString::fromUtf8(c.version)) << c.text;
        EXPECT_EQ(v.date, QString::fromUtf8(c.date)) << c.text;
    }
}

TEST(SizeLimits, HeightLessEighteenWidthLessTwo) {
    EXPECT_EQ(maxHeightFor(600), 582);
    EXPECT_EQ(maxWidthFor(800), 798);
}

TEST(SizeLimits, OnlyWholeDecimalNumbersAreRead) {
    EXPECT_EQ(wholeNumber(QStringLiteral("600")), 600);
    EXPECT_EQ(wholeNumber(QStringLiteral(" -12 ")), -12);
    EXPECT_EQ(wholeNumber(QStringLiteral("+7")), 7);
    EXPECT_EQ(wholeNumber(QStringLiteral("2147483647")), 2147483647);
    EXPECT_EQ(wholeNumber(QStringLiteral("-2147483648")), std::numeric_limits<int>::min());
    for (const char* bad :
         {"", " ", "-", "12.5", "6e2", "$1F", "0x10", "abc", "12 3", "2147483648", "99999999999999"})
        EXPECT_FALSE(wholeNumber(QString::fromUtf8(bad)).has_value()) << bad;
}

}  // namespace
