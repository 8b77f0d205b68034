// The listener under the two attacks that used to keep every login out: bodies that take the
// budget and then trickle a byte every few seconds, and thousands of heads trickled from several
// addresses until the connection table is full. A login answers within a second while they run,
// and the attackers' connections are cut within their bounds (the rate over the last seconds, the
// head's deadline).
#include "raw_http_client.h"
#include "test_http_fixture.h"

#include <QElapsedTimer>
#include <atomic>
#include <thread>

namespace veltra::test {
namespace {

using namespace std::chrono_literals;

QByteArray bearer(const QByteArray& token) {
    return "Authorization: Bearer " + token + "\r\n";
}

// A login through a new connection; its time in ms, or -1 when it failed.
qint64 timedLogin(const QString& address) {
    QElapsedTimer t;
    t.start();
    auto c = connectTo(address);
    VariantArray args{VariantArray{QStringLiteral("demo"), QStringLiteral("ADMIN")}, Variant(), Variant()};
    try {
        if (c->AppServer().invoke(QStringLiteral("ProgramLogin"), args).toInt() != 0) return -1;
    } catch (const Error&) {
        return -1;
    }
    return t.elapsed();
}

TEST(HttpAttacks, BodiesThatHoldTheBudgetAndTrickleLeaveRoomForLogins) {
    struct Case {
        const char* name;
        std::size_t sessionShare;  // 0: the default, a quarter of the budget
    };
    const std::size_t mb = 1024 * 1024;
    for (const Case& k : {Case{"a session's share", 0}, Case{"the reserve for logins alone", 16 * mb}}) {
        SCOPED_TRACE(k.name);
        server::ServerOptions o;
        o.maxBodyBytes = 4 * mb;
        o.bodyBytesInFlight = 16 * mb;
        o.sessionBodyBytesInFlight = k.sessionShare;
        TestServer s(o);
        // eight bodies of one session, all but the last few KB sent
        std::vector<RawSocket> held;
        for (int i = 0; i < 8; ++i) {
            RawSocket r(s.port);
            ASSERT_TRUE(r.send(rpcHead(qint64(4 * mb), bearer(kGoodToken))));
            if (!r.read(300ms).isEmpty()) continue;  // refused by its head
            ASSERT_TRUE(r.send(QByteArray(int(4 * mb - 4096), '\0')));
            held.push_back(std::move(r));
        }
        ASSERT_FALSE(held.empty());
        for (int i = 0; i < 10; ++i) {
            const qint64 ms = timedLogin(s.address());
            EXPECT_GE(ms, 0) << "login " << i << " refused while the bodies are held";
            EXPECT_LT(ms, 1000) << "login " << i;
        }
        // a byte every 3 s: fast on average over the whole body, far too slow over the last seconds
        QElapsedTimer t;
        t.start();
        std::vector<bool> cut(held.size(), false);
        std::size_t left = held.size();
        while (left > 0 && t.elapsed() < 40000) {
            bool waited = false;
            for (std::size_t i = 0; i < held.size(); ++i) {
                if (cut[i]) continue;
                held[i].send(QByteArray(1, '\0'));
                cut[i] = held[i].closedWithin(waited ? 5ms : 3000ms);
                waited = true;
                if (cut[i]) --left;
            }
        }
        EXPECT_EQ(left, 0u) << "trickling bodies still held after " << t.elapsed() << " ms";
        EXPECT_LT(t.elapsed(), 30000);
    }
}

TEST(HttpAttacks, ThousandsOfTrickledHeadsDoNotKeepALoginOut) {
    raiseDescriptorLimit();
    server::ServerOptions o;  // 4,000 connections, 400 per address, heads complete within 10 s
    TestServer s(o);
    // 4,000 heads from ten other addresses, 400 each
    std::vector<RawSocket> heads;
    heads.reserve(4000);
    char from[32];
    for (int i = 0; i < 4000; ++i) {
        std::snprintf(from, sizeof from, "127.0.0.%d", 2 + i % 10);
        RawSocket r(s.port, from);
        ASSERT_TRUE(r.valid()) << i;
        ASSERT_TRUE(r.send("POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Lento: "));
        heads.push_back(std::move(r));
    }
    QElapsedTimer t;
    t.start();
    while (s.http.connections() < 4000 && t.elapsed() < 20000) std::this_thread::sleep_for(10ms);
    ASSERT_GE(s.http.connections(), 4000) << "the table did not fill";
    // one byte per head every 2.5 s (0.4 B/s each), never silent for the idle time
    std::atomic<bool> done{false};
    std::thread trickler([&] {
        QElapsedTimer run;
        run.start();
        while (!done && run.elapsed() < 30000) {
            for (std::size_t i = 0; i < heads.size() && !done; ++i) {
                heads[i].send("a");
                if (i % 400 == 399) std::this_thread::sleep_for(250ms);
            }
        }
    });
    for (int i = 0; i < 5; ++i) {
        const qint64 ms = timedLogin(s.address());
        EXPECT_GE(ms, 0) << "login " << i << " failed under the attack";
        EXPECT_LT(ms, 1000) << "login " << i;
    }
    // the heads that were never finished are cut by their deadline
    t.restart();
    while (s.http.connections() > 10 && t.elapsed() < 25000) std::this_thread::sleep_for(50ms);
    done = true;
    trickler.join();
    EXPECT_LE(s.http.connections(), 10) << "heads still open after their deadline";
}

}  // namespace
}  // namespace veltra::test
