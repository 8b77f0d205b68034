// Runs of very different sizes on one server: the big run's workers wait while the small run has
// workers going and go on when it ends; runs of like sizes and a cancelled big run never wait.
#include "server/generic/run_precedence.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>

namespace veltra::test {
namespace {

using server::RunPrecedence;
using namespace std::chrono_literals;

TEST(RunPrecedence, SizesThatWaitAndSizesThatDoNot) {
    struct Case {
        qint64 big, small;
        bool waits;
    };
    for (const Case& c : {Case{120000, 16000, true}, Case{40000, 10000, true}, Case{39999, 10000, false},
                          Case{9000, 8000, false}, Case{8000, 9000, false}}) {
        SCOPED_TRACE(testing::Message() << c.big << " beside " << c.small);
        RunPrecedence::Worker big(QStringLiteral("db#1"), c.big);
        RunPrecedence::Worker small(QStringLiteral("db#2"), c.small);
        EXPECT_EQ(big.due(), c.waits);
        EXPECT_FALSE(small.due());
    }
    EXPECT_EQ(RunPrecedence::smallestRunning(), 0);
}

TEST(RunPrecedence, TheBigRunGoesOnWhenTheSmallOneEnds) {
    RunPrecedence::Worker big(QStringLiteral("db#1"), 100000);
    std::optional<RunPrecedence::Worker> small;
    small.emplace(QStringLiteral("db#2"), 1000);
    // two workers of the small run: the big one waits for both
    std::optional<RunPrecedence::Worker> second;
    second.emplace(QStringLiteral("db#2"), 1000);
    std::atomic<bool> released{false};
    auto waiting = std::async(std::launch::async, [&] {
        const bool waited = big.giveWay();
        return waited && released.load();
    });
    EXPECT_EQ(waiting.wait_for(300ms), std::future_status::timeout);
    small.reset();
    EXPECT_EQ(waiting.wait_for(300ms), std::future_status::timeout);
    released = true;
    second.reset();
    ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(waiting.get());
    EXPECT_FALSE(big.due());
}

TEST(RunPrecedence, ACancelledRunStopsWaiting) {
    RunPrecedence::Worker big(QStringLiteral("db#1"), 100000);
    RunPrecedence::Worker small(QStringLiteral("db#2"), 1000);
    std::atomic<bool> cancelled{false};
    auto waiting =
        std::async(std::launch::async, [&] { return big.giveWay([&] { return cancelled.load(); }); });
    EXPECT_EQ(waiting.wait_for(300ms), std::future_status::timeout);
    cancelled = true;
    ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(waiting.get());
    EXPECT_EQ(RunPrecedence::smallestRunning(), 1000);
}

}  // namespace
}  // namespace veltra::test
