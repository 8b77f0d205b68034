// The login throttle's policy: free failures, then doubling delays up to the ceiling, forgotten
// on success; counted per user without regard to case.
#include "server/session/login_throttle.h"

#include <gtest/gtest.h>

namespace veltra::server {
namespace {

using std::chrono::milliseconds;

TEST(LoginThrottle, DelaysDoubleAfterTheFreeFailuresUpToTheCeiling) {
    const LoginThrottle::Policy p;  // 3 free, 250 ms, ceiling 8 s
    const QList<QPair<int, int>> cases{{1, 0},    {3, 0},    {4, 250},  {5, 500},
                                       {6, 1000}, {8, 4000}, {9, 8000}, {20, 8000}};
    for (const auto& [failures, ms] : cases)
        EXPECT_EQ(LoginThrottle::delayFor(p, failures), milliseconds(ms)) << failures;
}

TEST(LoginThrottle, CountsPerUserAndForgetsOnSuccess) {
    LoginThrottle::Policy p;
    p.freeFailures = 1;
    p.firstDelay = milliseconds(10);
    LoginThrottle t(p);
    EXPECT_EQ(t.failed("nomina"), milliseconds(0));
    EXPECT_EQ(t.failed(" NOMINA "), milliseconds(10));
    EXPECT_EQ(t.failed("AUDITOR"), milliseconds(0));
    EXPECT_EQ(t.failures("Nomina"), 2);
    t.succeeded("NOMINA");
    EXPECT_EQ(t.failures("NOMINA"), 0);
    EXPECT_EQ(t.failed("NOMINA"), milliseconds(0));
}

}  // namespace
}  // namespace veltra::server
