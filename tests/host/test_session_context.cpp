#include "host/session_context.h"
#include "platform/error.h"

#include <gtest/gtest.h>

using namespace veltra;

namespace {

struct CompanyCase {
    const char* name;
    const char* parEmp;
    int pos;
    const char* company;
    const char* type;
    const char* mod;
    const char* ins;
    const char* bor;
    const char* con;
    const char* rep;
};

const CompanyCase kCompanyCases[] = {
    {"supervisor", "12DSNSNS", 3, "12", "D", "S", "N", "S", "N", "S"},
    {"normal", "1CSSSSS", 2, "1", "C", "S", "S", "S", "S", "S"},
    {"auditor", "7ANNSSNNNNN", 2, "7", "A", "N", "N", "S", "S", "N"},
    // "C" is looked for in the whole text first: it wins over an earlier "D"
    {"c_before_d", "5DSC", 4, "5DS", "C", "", "", "", "", ""},
    {"d_before_a", "5ASD", 4, "5AS", "D", "", "", "", "", ""},
    {"short_permissions", "3CSN", 2, "3", "C", "S", "N", "", "", ""},
    {"letter_only", "C", 1, "", "C", "", "", "", "", ""},
    {"four_further_letters_ignored", "30DSSSSSNNNN", 3, "30", "D", "S", "S", "S", "S", "S"},
};

class CompanyTextTest : public ::testing::TestWithParam<CompanyCase> {};

TEST_P(CompanyTextTest, ReadsCompanyTypeAndPermissions) {
    const CompanyCase& c = GetParam();
    const CompanyText t = parseCompanyText(QString::fromUtf8(c.parEmp));
    ASSERT_TRUE(t.valid());
    EXPECT_EQ(t.posTipUs, c.pos);
    EXPECT_EQ(t.codiEmpr, QString::fromUtf8(c.company));
    EXPECT_EQ(t.tipoUsuario, QString::fromUtf8(c.type));
    EXPECT_EQ(t.perMod, QString::fromUtf8(c.mod));
    EXPECT_EQ(t.perIns, QString::fromUtf8(c.ins));
    EXPECT_EQ(t.perBor, QString::fromUtf8(c.bor));
    EXPECT_EQ(t.perCon, QString::fromUtf8(c.con));
    EXPECT_EQ(t.perRep, QString::fromUtf8(c.rep));

    // the session's own derivation gives the same values
    SessionContext s;
    s.gStParEmp = QString::fromUtf8(c.parEmp);
    s.readCompanyText();
    s.readPermissionLetters();
    EXPECT_EQ(s.gSmPosTipUs, c.pos);
    EXPECT_EQ(s.gStCodiEmpr, QString::fromUtf8(c.company));
    EXPECT_EQ(s.gStCodiEmprOrg, QString::fromUtf8(c.company));
    EXPECT_EQ(s.gStTipoUsuario, QString::fromUtf8(c.type));
    EXPECT_EQ(s.gStParPerMod, QString::fromUtf8(c.mod));
    EXPECT_EQ(s.gStParPerRep, QString::fromUtf8(c.rep));
}

INSTANTIATE_TEST_SUITE_P(Session, CompanyTextTest, ::testing::ValuesIn(kCompanyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SessionContext, CompanyTextWithoutUserTypeStopsTheStart) {
    for (const char* text : {"12", "12XSSSS", "12dsss"}) {
        SessionContext s;
        s.gStParEmp = QString::fromUtf8(text);
        EXPECT_FALSE(parseCompanyText(s.gStParEmp).valid()) << text;
        try {
            s.readCompanyText();
            ADD_FAILURE() << "no error for " << text;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Tipo de Usuario Inválido"));
        }
        EXPECT_TRUE(s.gStCodiEmpr.isEmpty());
    }
}

TEST(SessionContext, EmptyCompanyTextChangesNothing) {
    SessionContext s;
    s.gStCodiEmpr = QStringLiteral("9");
    s.readCompanyText();
    EXPECT_EQ(s.gStCodiEmpr, QStringLiteral("9"));
    EXPECT_EQ(s.gSmPosTipUs, 0);
}

TEST(SessionContext, CompanyChangeKeepsTheOriginalCompany) {
    SessionContext s;
    s.gStParEmp = QStringLiteral("12DSSSSS");
    s.readCompanyText();
    s.gStCodiEmpr = QStringLiteral("40");
    EXPECT_EQ(s.gStCodiEmprOrg, QStringLiteral("12"));
    EXPECT_EQ(s.companyCode(), 40);
}

TEST(SessionContext, CompanyCodeOfInvalidTextIsMinusOne) {
    SessionContext s;
    for (const char* text : {"", "abc", "12a"}) {
        s.gStCodiEmpr = QString::fromUtf8(text);
        EXPECT_EQ(s.companyCode(), -1) << text;
    }
}

TEST(SessionContext, UserTypeForms) {
    SessionContext s;
    s.gStTipoUsuario = CgStUsuAud;
    EXPECT_TRUE(s.isAuditor());
    EXPECT_FALSE(s.isSupervisor());
    s.gStTipoUsuario = CgStUsuSup;
    EXPECT_TRUE(s.isSupervisor());
    s.gStTipoUsuario = CgStUsuNor;
    EXPECT_TRUE(s.isNormalUser());
    EXPECT_EQ(CgStUsuNor + CgStUsuSup + CgStUsuAud, QStringLiteral("CDA"));

    s.gStProtocolo = QStringLiteral("DCOM");
    EXPECT_FALSE(s.usesBridge());
    s.gStProtocolo = QStringLiteral("HTTP");
    EXPECT_TRUE(s.usesBridge());
}

TEST(SessionContext, NewSetIsEmptyAsAtLibraryLoad) {
    SessionContext s;
    EXPECT_TRUE(s.gStCodiUsua.isEmpty());
    EXPECT_EQ(s.gInSessionID, 0);
    EXPECT_FALSE(s.gBoParametro);
    EXPECT_FALSE(s.gBoHipervinculo);
    EXPECT_FALSE(s.gSlParams.has_value());
    EXPECT_FALSE(s.gSlDigiFlag.has_value());
}

TEST(SessionContext, EachModuleInstallsItsOwnSet) {
    SessionContext a, b;
    a.gStCodiUsua = QStringLiteral("ADMIN");
    b.gStCodiUsua = QStringLiteral("OTRO");
    SessionContext& fallback = currentSession();

    EXPECT_EQ(setCurrentSession(&a), nullptr);
    EXPECT_EQ(currentSession().gStCodiUsua, QStringLiteral("ADMIN"));
    EXPECT_EQ(setCurrentSession(&b), &a);
    EXPECT_EQ(currentSession().gStCodiUsua, QStringLiteral("OTRO"));
    setCurrentSession(nullptr);
    EXPECT_EQ(&currentSession(), &fallback);
}

}  // namespace
