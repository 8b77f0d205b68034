// Work split over the cores: every index runs once whatever the thread count, and a failing job
// stops the rest and reaches the caller once every thread has ended.
#include "platform/parallel.h"

#include <gtest/gtest.h>
#include <atomic>
#include <stdexcept>
#include <vector>

namespace veltra {
namespace {

TEST(ParallelFor, everyIndexRunsOnceWhateverTheThreads) {
    for (const int threads : {0, 1, 3, 64}) {
        std::vector<std::atomic<int>> runs(1000);
        parallelFor(
            int(runs.size()), [&](int i) { ++runs[size_t(i)]; }, threads);
        for (const auto& r : runs) ASSERT_EQ(r.load(), 1) << threads << " threads";
    }
    bool ran = false;
    parallelFor(0, [&](int) { ran = true; });
    EXPECT_FALSE(ran);
}

TEST(ParallelFor, theFirstFailureReachesTheCallerAndTheRestIsSkipped) {
    std::atomic<int> started{0};
    EXPECT_THROW(parallelFor(
                     100000,
                     [&](int i) {
                         ++started;
                         if (i == 10) throw std::runtime_error("falla");
                     },
                     4),
                 std::runtime_error);
    EXPECT_LT(started.load(), 100000);
}

}  // namespace
}  // namespace veltra
