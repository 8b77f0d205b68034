// The login throttle's policy: free failures, then a closed door that doubles up to the ceiling;
// counted for a user from an address, for an address and for a user; forgotten on success.
#include "server/session/login_throttle.h"

#include <gtest/gtest.h>

namespace veltra::server {
namespace {

using std::chrono::milliseconds;

TEST(LoginThrottle, DelaysDoubleAfterTheFreeFailuresUpToTheCeiling) {
    const LoginThrottle::Policy p;  // 3 free, 1 s, ceiling 60 s
    const QList<QPair<int, int>> cases{{1, 0},    {3, 0},     {4, 1000},  {5, 2000},
                                       {6, 4000}, {8, 16000}, {9, 32000}, {20, 60000}};
    for (const auto& [failures, ms] : cases)
        EXPECT_EQ(LoginThrottle::delayFor(p, failures), milliseconds(ms)) << failures;
}

TEST(LoginThrottle, ClosesTheDoorPerUserAndAddressAndForgetsOnSuccess) {
    LoginThrottle::Policy p;
    p.freeFailures = 1;
    p.freeAddressFailures = 3;
    p.firstDelay = milliseconds(60000);
    LoginThrottle t(p);
    t.failed("nomina", "10.0.0.1");
    EXPECT_EQ(t.refusedFor("NOMINA", "10.0.0.1"), milliseconds(0)) << "the free failure";
    t.failed(" NOMINA ", "10.0.0.1");
    EXPECT_GT(t.refusedFor("Nomina", "10.0.0.1"), milliseconds(50000));
    EXPECT_EQ(t.refusedFor("NOMINA", "10.0.0.2"), milliseconds(0)) << "the same user elsewhere";
    EXPECT_EQ(t.refusedFor("AUDITOR", "10.0.0.1"), milliseconds(0)) << "another user from there";
    EXPECT_EQ(t.failures("NOMINA", "10.0.0.1"), 2);
    t.failed("AUDITOR", "10.0.0.1");
    t.failed("OTRO", "10.0.0.1");
    EXPECT_GT(t.refusedFor("NUEVO", "10.0.0.1"), milliseconds(0)) << "an address that tried many users";
    t.succeeded("NOMINA", "10.0.0.1");
    EXPECT_EQ(t.failures("NOMINA", "10.0.0.1"), 0);
}

}  // namespace
}  // namespace veltra::server
