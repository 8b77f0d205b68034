// The calls of a transport under its CallControl, against a plain HTTP server on loopback that
// answers or keeps silent at will: abort() from another thread ends a call the server holds and
// refuses later calls until reset(); a short call time-out ends a silent call while the transport's
// own stays a night long; answers and unanswered calls are noted.
#include "platform/error.h"
#include "platform/rpc/call_control.h"
#include "platform/rpc/http_transport.h"
#include "platform/rpc/httplib_config.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <atomic>
#include <thread>

using namespace veltra;

namespace {

// Answers POST /rpc at once, or holds each request while `silent` until `release`.
struct SilentServer {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::atomic<bool> silent{true};
    std::atomic<bool> release{false};
    std::atomic<int> held{0};
    std::atomic<int> requests{0};

    SilentServer() {
        http.Post("/rpc", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            if (silent) {
                ++held;
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            res.set_content("ok", "application/cbor");
        });
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~SilentServer() {
        release = true;
        http.stop();
        if (thread.joinable()) thread.join();
    }
    rpc::Endpoint endpoint() const {
        return rpc::Endpoint::parse(QStringLiteral("127.0.0.1:%1").arg(port), false);
    }
};

// What one post raised, and how long it took.
struct Outcome {
    QString error;
    qint64 ms = 0;
};
Outcome postOnce(rpc::HttpTransport& t) {
    QElapsedTimer clock;
    clock.start();
    Outcome o;
    try {
        t.post("x");
    } catch (const Error& e) {
        o.error = e.message();
    }
    o.ms = clock.elapsed();
    return o;
}

rpc::TransportSettings nightLong() {
    rpc::TransportSettings s;
    s.callTimeoutMs = 24LL * 3600 * 1000;
    return s;
}

}  // namespace

TEST(CallControl, AbortFromAnotherThreadEndsAHeldCallAndRefusesLaterOnesUntilReset) {
    SilentServer server;
    auto control = std::make_shared<rpc::CallControl>();
    rpc::HttpTransport transport(server.endpoint(), nightLong(), control);

    Outcome held;
    std::thread worker([&] { held = postOnce(transport); });
    while (server.held.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const qint64 abortedAt = rpc::CallControl::nowMs();
    control->abort();
    worker.join();
    EXPECT_LT(rpc::CallControl::nowMs() - abortedAt, 5000) << "ended by the abort, not by a time-out";
    EXPECT_TRUE(held.error.endsWith(QStringLiteral("(POST /rpc): la llamada fue cancelada")))
        << held.error.toStdString();

    const int before = server.requests.load();
    const Outcome refused = postOnce(transport);
    EXPECT_TRUE(refused.error.endsWith(QStringLiteral("la llamada fue cancelada")))
        << refused.error.toStdString();
    EXPECT_EQ(server.requests.load(), before) << "an aborted control lets no call out";
    EXPECT_EQ(control->unansweredCalls(), 2u) << "the held call and the refused one";
    EXPECT_EQ(control->lastAnswerMs(), 0);

    control->reset();
    server.silent = false;
    const qint64 beforeAnswer = rpc::CallControl::nowMs();
    EXPECT_EQ(transport.post("x"), QByteArray("ok"));
    EXPECT_GE(control->lastAnswerMs(), beforeAnswer);
    EXPECT_EQ(control->unansweredCalls(), 2u);
}

TEST(CallControl, AShortCallTimeOutEndsASilentCallAndZeroGivesTheLongOneBack) {
    SilentServer server;
    rpc::HttpTransport transport(server.endpoint(), nightLong());
    transport.setCallTimeout(300);
    const Outcome o = postOnce(transport);
    EXPECT_TRUE(o.error.contains(QStringLiteral("venció el tiempo de espera"))) << o.error.toStdString();
    EXPECT_LT(o.ms, 5000);

    // back to the night-long time-out: the call is still waiting when the server lets it go
    transport.setCallTimeout(0);
    const int held = server.held.load();
    std::atomic<bool> done{false};
    Outcome later;
    std::thread worker([&] {
        later = postOnce(transport);
        done = true;
    });
    while (server.held.load() == held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_FALSE(done.load()) << "the short time-out did not stay";
    server.release = true;
    worker.join();
    EXPECT_TRUE(later.error.isEmpty()) << later.error.toStdString();
}
