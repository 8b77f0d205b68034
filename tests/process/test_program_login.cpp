#include "protocol/program_login.h"

#include <gtest/gtest.h>

using namespace veltra;

namespace {

ProgramLoginRequest request() {
    ProgramLoginRequest r;
    r.alias = "NOMINA";
    r.user = "SUPERVIS";
    r.password = "clave";
    r.userType = "D";
    r.company = 12;
    r.program = "VNmVadar";
    r.address = "10.0.0.7";
    r.protocol = "HTTP";
    return r;
}

}  // namespace

TEST(ProgramLogin, AProgramStartSendsEightValuesAndAWorkerANinth) {
    ProgramLoginRequest r = request();
    const VariantArray start = r.toArray();
    ASSERT_EQ(start.size(), 8);
    EXPECT_EQ(start[ProgramLoginRequest::Alias].toString(), "NOMINA");
    EXPECT_EQ(start[ProgramLoginRequest::Password].toString(), "clave");
    EXPECT_EQ(start[ProgramLoginRequest::Company].type(), VarType::Integer);
    EXPECT_EQ(start[ProgramLoginRequest::Protocol].toString(), "HTTP");
    r.worker = true;
    const VariantArray worker = r.toArray();
    ASSERT_EQ(worker.size(), 9);
    EXPECT_EQ(worker[ProgramLoginRequest::Worker].toString(), "N");

    const ProgramLoginRequest back = ProgramLoginRequest::fromArray(worker);
    EXPECT_EQ(back.user, "SUPERVIS");
    EXPECT_EQ(back.userType, "D");
    EXPECT_EQ(back.company, 12);
    EXPECT_EQ(back.address, "10.0.0.7");
    EXPECT_TRUE(back.worker);
    EXPECT_FALSE(ProgramLoginRequest::fromArray(start).worker);
}

TEST(ProgramLogin, ElementsOfAnotherKindOrMissingReadAsDefaults) {
    const VariantArray odd{Variant(VariantArray{1}), Variant(), Variant::null(), Variant("x"), Variant("no")};
    const ProgramLoginRequest r = ProgramLoginRequest::fromArray(odd);
    EXPECT_EQ(r.alias, "");
    EXPECT_EQ(r.company, 0);
    EXPECT_EQ(r.program, "");
    EXPECT_FALSE(r.worker);

    const ProgramLoginAnswer a = ProgramLoginAnswer::fromArray(VariantArray{Variant("QSQLITE")});
    EXPECT_EQ(a.driver, "QSQLITE");
    EXPECT_FALSE(a.blocked);
    EXPECT_FALSE(a.hasCompanies);
    EXPECT_EQ(a.workers, 1);  // an answer without a worker count runs one worker
}

TEST(ProgramLogin, TheAnswerKeepsItsSixteenPositions) {
    ProgramLoginAnswer a;
    a.driver = "PG";
    a.blocked = true;
    a.message = "Usuario bloqueado";
    a.hasCompanies = true;
    a.companyCodes = "1,2";
    a.permissionText = "1DSSNSS";
    a.sessionNumber = 77;
    a.shortDateFormat = "dd/mm/yyyy";
    a.workers = 6;
    a.trace = true;
    const VariantArray out = a.toArray();
    ASSERT_EQ(out.size(), ProgramLoginAnswer::Length);
    ASSERT_EQ(out.size(), 16);
    EXPECT_EQ(out[3].toString(), "Usuario bloqueado");
    EXPECT_TRUE(out[4].toBool());
    EXPECT_EQ(out[7].toString(), "1,2");
    EXPECT_EQ(out[11].toString(), "1DSSNSS");
    EXPECT_EQ(out[12].toInt(), 77);
    EXPECT_EQ(out[14].type(), VarType::SmallInt);
    EXPECT_TRUE(out[15].toBool());

    const ProgramLoginAnswer back = ProgramLoginAnswer::fromArray(out);
    EXPECT_EQ(back.driver, "PG");
    EXPECT_TRUE(back.blocked);
    EXPECT_EQ(back.sessionNumber, 77);
    EXPECT_EQ(back.shortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(back.workers, 6);
    EXPECT_TRUE(back.trace);
}
