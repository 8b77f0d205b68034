// The remaining time beside the elapsed one: shown only once the rate means something.
#include "process/remaining_time.h"

#include <gtest/gtest.h>

using veltra::process::remainingSeconds;
using veltra::process::remainingText;

TEST(RemainingTime, comesFromTheRateOnceEnoughIsDone) {
    struct Case {
        const char* name;
        double elapsed;
        int done, total;
        double expected;  // -1: not shown
    } cases[] = {
        {"half way", 60, 500, 1000, 60},   {"a twentieth done", 10, 50, 1000, 190},
        {"too few items", 10, 9, 100, -1}, {"under a twentieth", 30, 40, 1000, -1},
        {"too soon", 2, 500, 1000, -1},    {"finished", 60, 1000, 1000, -1},
        {"no total", 60, 10, 0, -1},
    };
    for (const Case& c : cases) {
        const auto r = remainingSeconds(c.elapsed, c.done, c.total);
        if (c.expected < 0)
            EXPECT_FALSE(r.has_value()) << c.name;
        else
            EXPECT_DOUBLE_EQ(r.value_or(-1), c.expected) << c.name;
    }
    EXPECT_EQ(remainingText(3725, 500, 1000), " (restan aprox. 01:02:05)");
    EXPECT_EQ(remainingText(1, 500, 1000), "");
}
