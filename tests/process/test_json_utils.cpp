#include "process/json_utils.h"

#include <functional>

#include <gtest/gtest.h>

using namespace veltra;

namespace {

using Json = TJsonUtils::Json;

QString text(const Json& j) {
    return TJsonUtils::ToJSON(&j);
}

// One SetStr call and the document text it should leave. The fallback matters only when the value
// is empty and no option decides the outcome first.
struct StrCase {
    const char* name;
    const char* value;
    TAddOptions options;
    const char* fallback;
    const char* expected;
};

class SetStrCases : public ::testing::TestWithParam<StrCase> {};

TEST_P(SetStrCases, WritesThePair) {
    const StrCase& c = GetParam();
    Json j = Json::object();
    // An earlier pair shows that SetStr appends after what is there and, when it leaves the value
    // out, does not disturb the rest.
    j["antes"] = 1;
    TJsonUtils::SetStr(&j, "k", QString::fromUtf8(c.value), c.options, QString::fromUtf8(c.fallback));
    EXPECT_EQ(text(j), QString::fromUtf8(c.expected));
}

// For an empty value aoOmiteVacios is considered first, then aoVacioEsNulo, then the fallback:
// with both options set the pair is missing, with aoVacioEsNulo alone it is null even though the
// fallback is "N/A". A value that is not empty is written as a string whatever the options, so
// "[1]" stays quoted under aoForceJsonValue.
INSTANTIATE_TEST_SUITE_P(
    TJsonUtils, SetStrCases,
    ::testing::Values(StrCase{"value", "año \"x\"", {}, "", R"({"antes":1,"k":"año \"x\""})"},
                      StrCase{"empty_no_option", "", {}, "", R"({"antes":1,"k":""})"},
                      StrCase{"empty_default", "", {}, "N/A", R"({"antes":1,"k":"N/A"})"},
                      StrCase{"empty_is_null", "", aoVacioEsNulo, "N/A", R"({"antes":1,"k":null})"},
                      StrCase{"empty_left_out", "", aoOmiteVacios, "N/A", R"({"antes":1})"},
                      StrCase{"left_out_wins_over_null", "", TAddOptions(aoOmiteVacios | aoVacioEsNulo), "",
                              R"({"antes":1})"},
                      StrCase{"value_ignores_options", "v", TAddOptions(aoOmiteVacios | aoVacioEsNulo), "",
                              R"({"antes":1,"k":"v"})"},
                      StrCase{"force_json_value_changes_nothing", "[1]", aoForceJsonValue, "",
                              R"({"antes":1,"k":"[1]"})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TJsonUtils, SettingANameAgainReplacesItWhereItStands) {
    Json j = Json::object();
    TJsonUtils::SetStr(&j, "a", "1");
    TJsonUtils::SetNumber(&j, "b", 2);
    TJsonUtils::SetBool(&j, "c", true);
    // Written fourth, yet "a" must stay first in the text, because replacing a value keeps the
    // position of its name.
    TJsonUtils::SetStr(&j, "a", "otro");
    TJsonUtils::SetNumber(&j, "b", 2.5);
    TJsonUtils::SetBool(&j, "c", false);
    EXPECT_EQ(text(j), QStringLiteral(R"({"a":"otro","b":2.5,"c":false})"));
    // an empty value left out removes the earlier pair
    TJsonUtils::SetStr(&j, "a", "", aoOmiteVacios);
    EXPECT_EQ(text(j), QStringLiteral(R"({"b":2.5,"c":false})"));
}

TEST(TJsonUtils, ANameSetAgainMovesToTheEnd) {
    struct Case {
        const char* name;
        std::function<void(Json*)> setAgain;
        const char* expected;
    } cases[] = {
        {"text", [](Json* j) { TJsonUtils::SetStr(j, "a", "otro"); }, R"({"b":2,"c":true,"a":"otro"})"},
        {"null", [](Json* j) { TJsonUtils::SetStr(j, "a", "", aoVacioEsNulo); },
         R"({"b":2,"c":true,"a":null})"},
        {"default", [](Json* j) { TJsonUtils::SetStr(j, "a", "", {}, "x"); }, R"({"b":2,"c":true,"a":"x"})"},
        {"integer", [](Json* j) { TJsonUtils::SetNumber(j, "a", 7); }, R"({"b":2,"c":true,"a":7})"},
        {"real", [](Json* j) { TJsonUtils::SetNumber(j, "a", 0.5); }, R"({"b":2,"c":true,"a":0.5})"},
        {"boolean", [](Json* j) { TJsonUtils::SetBool(j, "a", false); }, R"({"b":2,"c":true,"a":false})"},
        {"date", [](Json* j) { TJsonUtils::setDate(j, "a", 45000); }, R"({"b":2,"c":true,"a":"2023-03-15"})"},
        {"middle name", [](Json* j) { TJsonUtils::SetNumber(j, "b", 3); }, R"({"a":"1","c":true,"b":3})"},
    };
    for (const Case& c : cases) {
        Json j = Json::object();
        TJsonUtils::SetStr(&j, "a", "1");
        TJsonUtils::SetNumber(&j, "b", 2);
        TJsonUtils::SetBool(&j, "c", true);
        c.setAgain(&j);
        EXPECT_EQ(text(j), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(TJsonUtils, NumbersKeepTheirKind) {
    Json j = Json::object();
    TJsonUtils::SetNumber(&j, "entero", 12);
    // 2 to the 40th does not fit in 32 bits, so the integer must be kept at 64 bits. Below, -3.0
    // keeps its ".0" because a double stays a real number even when it has no fraction.
    TJsonUtils::SetNumber(&j, "grande", qint64(1) << 40);
    TJsonUtils::SetNumber(&j, "real", 0.1);
    TJsonUtils::SetNumber(&j, "negativo", -3.0);
    EXPECT_EQ(text(j), QStringLiteral(R"({"entero":12,"grande":1099511627776,"real":0.1,"negativo":-3.0})"));
}

TEST(TJsonUtils, AbsentOrNonObjectDocumentIsIgnored) {
    TJsonUtils::SetStr(nullptr, "a", "b");
    TJsonUtils::SetNumber(nullptr, "a", 1);
    TJsonUtils::SetBool(nullptr, "a", true);
    TJsonUtils::setDate(nullptr, "a", 45000);
    EXPECT_EQ(TJsonUtils::ToJSON(nullptr), QString());
    // A document that is not an object must come through unchanged, not be converted into one.
    Json arr = Json::array({1});
    TJsonUtils::SetStr(&arr, "a", "b");
    TJsonUtils::SetNumber(&arr, "a", 1.5);
    EXPECT_EQ(text(arr), QStringLiteral("[1]"));
}

// The value counts days from 1899-12-30, which is day 0, with the time of day as the fraction.
struct DateCase {
    const char* name;
    double value;
    const char* expected;
};

class EncodeDateCases : public ::testing::TestWithParam<DateCase> {};

TEST_P(EncodeDateCases, GivesIsoDateOrEmpty) {
    EXPECT_EQ(TJsonUtils::EncodeDate(GetParam().value), QString::fromUtf8(GetParam().expected));
}

// The whole year 1899 counts as an empty date: -363 is its first day and 1 its last, and both give
// "", while the neighbours -364 and 2 are encoded. The fraction is dropped and not rounded, so
// 45000.99 is still 2023-03-15. Values outside the calendar and NaN also give "".
INSTANTIATE_TEST_SUITE_P(
    TJsonUtils, EncodeDateCases,
    ::testing::Values(DateCase{"zero", 0, ""}, DateCase{"dec_31_1899", 1, ""},
                      DateCase{"jan_1_1899", -363, ""}, DateCase{"jan_1_1900", 2, "1900-01-01"},
                      DateCase{"dec_31_1898", -364, "1898-12-31"},
                      DateCase{"with_time", 45000.99, "2023-03-15"},
                      DateCase{"first_day", -693593, "0001-01-01"}, DateCase{"before_calendar", -700000, ""},
                      DateCase{"after_calendar", 3000000, ""}, DateCase{"not_a_number", std::nan(""), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TJsonUtils, SetDateWritesEmptyStringForTheEmptyDate) {
    Json j = Json::object();
    TJsonUtils::setDate(&j, "fecIni", 45000);
    // The name is still written for an empty date, with "" as its value, not null and not left
    // out.
    TJsonUtils::setDate(&j, "fecFin", 0);
    EXPECT_EQ(text(j), QStringLiteral(R"({"fecIni":"2023-03-15","fecFin":""})"));
}

}  // namespace
