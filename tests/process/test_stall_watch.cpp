// The stall watch's arithmetic: when a silent server is due to be reported, how keeping waiting and
// answers move the count, the seconds the message names, and the short calls' time-out, the poll's
// interval and the check's interval it derives from the stall time-out.
#include "process/stall_watch.h"

#include <gtest/gtest.h>

using veltra::process::StallWatch;

TEST(StallWatch, DueAfterTheStallOfSilenceCountedFromTheLastAnswerOrTheLastKeepWaiting) {
    StallWatch w(3000);
    w.start(10000);
    EXPECT_FALSE(w.due(12999));
    EXPECT_TRUE(w.due(13000));
    EXPECT_EQ(w.silentSeconds(13999), 3);

    w.answered(12000);
    EXPECT_FALSE(w.due(14999));
    EXPECT_TRUE(w.due(15000));

    w.keepWaiting(15500);
    EXPECT_FALSE(w.due(18499)) << "asked again only after another stall time-out";
    EXPECT_TRUE(w.due(18500));
    EXPECT_EQ(w.silentSeconds(18500), 6) << "the seconds since the last answer, not since the question";

    w.answered(11000);
    EXPECT_TRUE(w.due(18500)) << "an older answer changes nothing";
    EXPECT_EQ(w.silentSeconds(18500), 6);

    w.answered(18000);
    EXPECT_FALSE(w.due(20999)) << "a server that answers again starts the count afresh";
    EXPECT_TRUE(w.due(21000));
}

TEST(StallWatch, IntervalsAndTheShortCallTimeOutFollowTheStallTimeOut) {
    const struct {
        qint64 stall;
        qint64 shortCall;
        int poll, check;
    } cases[] = {
        {120000, 5000, 10000, 1000},  // the default: the usual 10-second poll
        {20000, 2500, 6666, 1000},
        {3000, 1000, 1000, 750},
        {600, 1000, 250, 150},
    };
    for (const auto& c : cases) {
        const StallWatch w(c.stall);
        EXPECT_EQ(w.shortCallTimeoutMs(), c.shortCall) << c.stall;
        EXPECT_EQ(w.pollIntervalMs(10000), c.poll) << c.stall;
        EXPECT_EQ(w.checkIntervalMs(), c.check) << c.stall;
        EXPECT_LT(w.pollIntervalMs(10000), c.stall) << "an answering server always answers within the stall";
    }
    EXPECT_EQ(StallWatch().stallTimeoutMs(), 120000);
    EXPECT_EQ(StallWatch(0).stallTimeoutMs(), 120000);
}

TEST(StallWatch, TheMessageAndTheQuestion) {
    EXPECT_EQ(StallWatch::message(125), QStringLiteral("El servidor no responde desde hace 125 s"));
    EXPECT_EQ(StallWatch::question(125),
              QStringLiteral("El servidor no responde desde hace 125 s.\r¿Desea seguir esperando?"));
}
