// The listener as careless or hostile clients meet it: calls longer than the idle time, bodies
// sent before any login, more bodies at once than memory allows, sockets that never finish a
// request, clients that hold too many connections, and heads that two readers could take apart
// differently.
#include "platform/rpc/httplib_config.h"
#include "platform/rpc/wire_message.h"
#include "raw_http_client.h"
#include "support/appserver_fixture.h"
#include "test_http_fixture.h"

#include <QElapsedTimer>
#include <thread>

namespace veltra::test {
namespace {

using namespace std::chrono_literals;

// Builds the same request the real client would send for Echo, as bytes, so that a test can put
// its own head in front of it.
QByteArray echoBody(const QString& text = QStringLiteral("hola")) {
    rpc::Request r;
    r.method = QStringLiteral("Echo");
    r.args = {Variant(text), Variant()};
    return rpc::encodeRequest(r);
}

// Gives one complete header line with its CR LF, ready to be joined with others inside a raw head.
QByteArray bearer(const QByteArray& token) {
    return "Authorization: Bearer " + token + "\r\n";
}

// Idle time must count only while nothing is being done. Both waits last 2.5 seconds against a
// limit of one: the first is a running call and must be answered, the second is silence and may
// close the socket.
TEST(HttpAbuse, CallsLongerThanTheIdleTimeAreAnsweredAndIdleConnectionsComeBack) {
    server::ServerOptions o;
    o.idleSeconds = 1;
    TestServer s(o);
    auto c = connectTo(s.address());
    login(*c);
    VariantArray args{2500};
    EXPECT_TRUE(c->AppServer().invoke(QStringLiteral("Duerme"), args).toBool());
    std::this_thread::sleep_for(2500ms);  // the server closes the quiet connection
    VariantArray echo{QStringLiteral("otra vez"), Variant()};
    // The client has to reconnect by itself here and go on with the token it has; the test doesn't
    // log in again.
    EXPECT_EQ(c->AppServer().invoke(QStringLiteral("Echo"), echo).toInt(), 2);
}

TEST(HttpAbuse, ABodyIsJudgedByItsHeadBeforeAByteOfItIsRead) {
    QString reason;
    auto app = AppServerFixture::start(ServerDb::SQLite, &reason);
    ASSERT_TRUE(app) << reason.toStdString();
    const int port = app->server().port();
    // This size is only announced. No byte of the body is sent, so a status can arrive only if the
    // server decides from the head.
    const qint64 big = 57ll * 1024 * 1024;
    {
        SCOPED_TRACE("no token: only what a login needs");
        RawSocket s(port);
        ASSERT_TRUE(s.send(rpcHead(big)));
        EXPECT_EQ(s.status(), 413);
    }
    {
        SCOPED_TRACE("a token of no session");
        RawSocket s(port);
        // The same size now gives 401 instead of 413. A request that shows a token is first judged
        // by that token, and this one belongs to no session.
        ASSERT_TRUE(s.send(rpcHead(big, bearer(kAppAlias.toLatin1() + "~inventado"))));
        EXPECT_EQ(s.status(), 401);
    }
    {
        SCOPED_TRACE("a login's body without a token still gets through");
        auto c = app->session(QStringLiteral("NOMINA"), 1);
        EXPECT_TRUE(c->Connected());
    }
}

// Each body is below the limit for one body, but 900 KiB and 500 KiB together pass the shared
// budget of 1024 KiB. The second is turned away with 503 and told to retry, which a client can
// tell from a body that is too large in itself.
TEST(HttpAbuse, BodiesInFlightTogetherHaveABudget) {
    server::ServerOptions o;
    o.maxBodyBytes = 1024 * 1024;
    o.bodyBytesInFlight = 1024 * 1024;
    TestServer s(o);
    RawSocket first(s.port);
    ASSERT_TRUE(first.send(rpcHead(900 * 1024, bearer(kGoodToken))));
    // Sends 600 of the 900 KiB and stops, so the first request stays in flight. The pause after it
    // gives the server time to take it in before the second head arrives.
    ASSERT_TRUE(first.send(QByteArray(600 * 1024, '\0')));
    std::this_thread::sleep_for(300ms);
    RawSocket second(s.port);
    ASSERT_TRUE(second.send(rpcHead(500 * 1024, bearer(kGoodToken))));
    const QByteArray answer = second.read(10s);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 503")) << answer.left(60).toStdString();
    EXPECT_TRUE(answer.contains("Retry-After: ")) << answer.toStdString();
    // small calls go on
    EXPECT_EQ(first.send(QByteArray(300 * 1024, '\0')), true);
    // The first body has now got its last 300 KiB, and an ordinary login and call must still find
    // room.
    auto c = connectTo(s.address());
    login(*c);
    VariantArray echo{QStringLiteral("x"), Variant()};
    EXPECT_EQ(c->AppServer().invoke(QStringLiteral("Echo"), echo).toInt(), 2);
}

TEST(HttpAbuse, IdleAndHalfSentSocketsDoNotStopLogins) {
    // Client and server ends live in this one process, so 650 held connections need about 1300
    // descriptors, more than many systems allow by default.
    raiseDescriptorLimit();
    QString reason;
    auto app = AppServerFixture::start(ServerDb::SQLite, &reason);
    ASSERT_TRUE(app) << reason.toStdString();
    const int port = app->server().port();
    // 650 sockets from 40 other client addresses, each under the limit per address
    std::vector<RawSocket> held;
    char from[32];
    for (int i = 0; i < 650; ++i) {
        std::snprintf(from, sizeof from, "127.0.0.%d", 2 + i % 40);
        RawSocket s(port, from);
        ASSERT_TRUE(s.valid()) << i;
        // The first 500 sockets say nothing at all, and the last 150 stop in the middle of a
        // header name, so both kinds of unfinished client are held at once.
        if (i >= 500) s.send("POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Ty");
        // Moving the socket into the list keeps it open; otherwise it would close at the end of
        // each round and hold nothing.
        held.push_back(std::move(s));
    }
    std::this_thread::sleep_for(200ms);
    for (int i = 0; i < 3; ++i) {
        RawSocket probe(port);
        ASSERT_TRUE(probe.send("GET /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        EXPECT_EQ(probe.status(10s), 200) << "version asked while attacked";
        QElapsedTimer t;
        t.start();
        auto c = app->session(QStringLiteral("NOMINA"), 1);
        EXPECT_LT(t.elapsed(), 10000) << "a login while attacked";
    }
}

// With 15 connections from one address and a limit of 10, exactly 5 must be closed. All are kept
// in the list while counting, since a socket that closed early would free its place for another.
TEST(HttpAbuse, ConnectionsPerClientAddressAreLimited) {
    server::ServerOptions o;
    o.maxConnectionsPerAddress = 10;
    TestServer s(o);
    std::vector<RawSocket> held;
    for (int i = 0; i < 15; ++i) held.emplace_back(s.port, "127.0.0.7");
    int refused = 0;
    for (RawSocket& r : held) refused += r.closedWithin(300ms) ? 1 : 0;
    EXPECT_EQ(refused, 5);
    auto c = connectTo(s.address());
    login(*c);
    VariantArray echo{QStringLiteral("x"), Variant()};
    EXPECT_EQ(c->AppServer().invoke(QStringLiteral("Echo"), echo).toInt(), 2) << "another address is served";
}

TEST(HttpAbuse, QuietAndTricklingClientsAreCutOff) {
    server::ServerOptions o;
    o.idleSeconds = 1;
    o.minBodyBytesPerSecond = 4096;
    TestServer s(o);
    RawSocket half(s.port);
    ASSERT_TRUE(half.send("POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    EXPECT_TRUE(half.closedWithin(8s)) << "a head that stops";

    RawSocket trickle(s.port);
    ASSERT_TRUE(trickle.send(rpcHead(100000, bearer(kGoodToken))));
    QElapsedTimer t;
    t.start();
    bool cut = false;
    while (!cut && t.elapsed() < 20000) {
        // This makes about 320 bytes a second against a minimum of 4096. In the 20 seconds allowed
        // only some 6400 of the 100000 announced bytes can be sent, so the body never completes
        // and a close can only be the server's decision.
        trickle.send(QByteArray(64, '\0'));  // 64 bytes every 200 ms: never silent, far too slow
        cut = trickle.closedWithin(200ms);
    }
    EXPECT_TRUE(cut) << "a body far below the minimum rate";
}

// Where a request ends must have a single reading, because a proxy and this server could otherwise
// disagree on where the next one starts. Doubtful framing is therefore refused instead of being
// interpreted.
TEST(HttpAbuse, HeadsAndBodiesThatTwoReadersCouldSplitDifferentlyAreRefused) {
    TestServer s;
    const QByteArray echo = echoBody();
    const QByteArray auth = bearer(kGoodToken);
    // Adds the blank line that ends a head, so the lines passed in must each bring their own CR
    // LF.
    auto head = [&](const QByteArray& lines) {
        return "POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\n" + lines + "\r\n";
    };
    const QByteArray len = "Content-Length: " + QByteArray::number(echo.size()) + "\r\n";
    // A case may allow more than one status. The huge length doesn't fit in 64 bits, so it may
    // count as malformed or as too large, and either refusal will do. In the case with trailing
    // bytes the length includes the three extra ones, so they belong to the body and the request
    // inside it ends too early.
    const struct {
        const char* name;
        QByteArray request;
        QList<int> statuses;
    } cases[] = {
        {"sound", head("Content-Type: application/cbor\r\n" + auth + len) + echo, {200}},
        {"type with parameters", head("Content-Type: application/cbor; x=1\r\n" + auth + len) + echo, {200}},
        {"trailing bytes after the request",
         head("Content-Type: application/cbor\r\n" + auth +
              "Content-Length: " + QByteArray::number(echo.size() + 3) + "\r\n") +
             echo + "\x01\x02\x03",
         {400}},
        {"another type", head("Content-Type: text/plain\r\n" + auth + len) + echo, {415}},
        {"no type", head(auth + len) + echo, {415}},
        {"two lengths",
         head("Content-Type: application/cbor\r\n" + auth + len + "Content-Length: 3\r\n") + echo,
         {400}},
        {"chunked and a length",
         head("Content-Type: application/cbor\r\n" + auth + len + "Transfer-Encoding: chunked\r\n") + echo,
         {400}},
        {"negative length",
         head("Content-Type: application/cbor\r\n" + auth + "Content-Length: -5\r\n"),
         {400}},
        {"huge length",
         head("Content-Type: application/cbor\r\n" + auth + "Content-Length: 99999999999999999999999\r\n"),
         {400, 413}},
        {"length over the limit",
         head("Content-Type: application/cbor\r\n" + auth + "Content-Length: 900000000\r\n"),
         {413}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own socket, as a refusal may close the connection or leave unread
        // bytes that would spoil the next request.
        RawSocket r(s.port);
        ASSERT_TRUE(r.send(c.request));
        const int status = r.status(10s);
        EXPECT_TRUE(c.statuses.contains(status)) << status;
    }
}

}  // namespace
}  // namespace veltra::test
