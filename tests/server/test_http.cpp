#include "test_http_fixture.h"

#include "controls/s_dcom_connection.h"
#include "platform/rpc/httplib_config.h"
#include "platform/rpc/wire_message.h"
#include "support/https_cert.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <thread>

using namespace veltra;
using veltra::test::TestServer;

namespace {

// A raw POST, to see the statuses a client of our own would never provoke.
int rawPost(int port, const QByteArray& body, const std::string& token = std::string()) {
    // Answers -1 when no HTTP response came at all, so a broken connection can't be mistaken for
    // one of the expected statuses. An empty token sends no Authorization header, which is
    // different from sending a wrong one.
    httplib::Client c("127.0.0.1", port);
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    auto r = c.Post("/rpc", h, body.constData(), size_t(body.size()), "application/cbor");
    return r ? r->status : -1;
}

// A plain httplib server on a loopback port, serving until stopRaw().
struct RawServer {
    // Handlers are registered on http before start() is called, because requests may arrive as
    // soon as it returns.
    httplib::Server http;
    std::thread thread;
    int port = 0;
    void start() {
        // The port is bound before the thread starts, so it is known when start() returns. The
        // wait below it keeps a quick stop from coming before the listening loop has begun.
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RawServer() {
        // The order matters: the loop must be told to stop before the join, or the join would wait
        // for ever. If start() was never called there is no thread to join, hence the check.
        http.stop();
        if (thread.joinable()) thread.join();
    }
};

QByteArray request(const QString& method, const VariantArray& args) {
    rpc::Request r;
    r.method = method;
    r.args = args;
    return rpc::encodeRequest(r);
}

}  // namespace

// Echo returns 2 and writes its answer into the empty second argument, adding the address it saw
// the caller at. The first argument must come back untouched.
TEST(HttpServer, callsReturnResultAndByReferenceArguments) {
    TestServer s;
    auto c = test::connectTo(s.address());
    test::login(*c);
    VariantArray args{QStringLiteral("hola"), Variant()};
    EXPECT_TRUE(c->AppServer().invoke(QStringLiteral("Echo"), args).identical(2));
    EXPECT_TRUE(args[1].identical(QStringLiteral("hola de 127.0.0.1")));
    EXPECT_TRUE(args[0].identical(QStringLiteral("hola")));
}

TEST(HttpServer, methodFailuresComeBackAsTheirMessage) {
    TestServer s;
    auto c = test::connectTo(s.address());
    test::login(*c);
    const struct {
        const char* method;
        const char* message;
    } cases[] = {
        {"Falla", "La función falló: código 7"},
        {"Revienta", "boom"},
        {"NoExiste", "El servidor no tiene el método 'NoExiste'"},
    };
    // All failures are raised on one connection, one after another, because a failed method must
    // not cost the client its login or its link. A missing exception is recorded without ending
    // the loop, so the other cases still run.
    for (const auto& k : cases) {
        try {
            c->AppServer().invoke(QString::fromUtf8(k.method), VariantArray{});
            ADD_FAILURE() << k.method << " did not raise";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(k.message)) << k.method;
        }
    }
    // the connection stays usable
    VariantArray args{QStringLiteral("x"), Variant()};
    EXPECT_TRUE(c->AppServer().invoke(QStringLiteral("Echo"), args).identical(2));
}

// The status tells which check stopped a request: 401 for the token, 400 for a body that can't be
// read as a request, 413 for size. An unknown method without a token gives 401, so the token is
// judged before the method name.
TEST(HttpServer, statusesForTokensBodiesAndSizes) {
    server::ServerOptions o;
    // The limit is small enough for a text of 5000 characters to pass it, yet leaves room for the
    // deeply nested body, which must fail for its depth and not for its size.
    o.maxBodyBytes = 4096;
    TestServer s(o);
    const QByteArray echo = request(QStringLiteral("Echo"), {1, Variant()});
    QByteArray deep = QByteArray::fromHex("a2616d644563686f6161");
    // In CBOR each byte 0x81 opens an array of one element, so this nests 3000 levels and never
    // ends. A reader that recursed without a bound could use up its stack; this one has to answer
    // 400.
    deep += QByteArray(3000, '\x81');
    const struct {
        const char* name;
        QByteArray body;
        std::string token;
        int status;
    } cases[] = {
        {"valid token", echo, test::kGoodToken, 200},
        {"no token", echo, "", 401},
        {"wrong token", echo, "otra", 401},
        {"unknown method without a token", request(QStringLiteral("Nada"), {}), "", 401},
        {"login needs no token", request(QStringLiteral("ProgramLogin"), {1, 2, 3}), "", 200},
        {"truncated body", echo.left(echo.size() - 2), test::kGoodToken, 400},
        {"not CBOR", QByteArray("hola, servidor"), test::kGoodToken, 400},
        {"nested without bound", deep, test::kGoodToken, 400},
        {"wrong types", QByteArray::fromHex("a2616d01616180"), test::kGoodToken, 400},
        {"over the limit", request(QStringLiteral("Echo"), {QString(5000, QLatin1Char('a'))}),
         test::kGoodToken, 413},
    };
    for (const auto& c : cases) EXPECT_EQ(rawPost(s.port, c.body, c.token), c.status) << c.name;
    // One more sound request, since a bad body that brought down or blocked the server would
    // otherwise go unnoticed after the last case.
    EXPECT_EQ(rawPost(s.port, echo, test::kGoodToken), 200) << "still serving";
}

// A client that skips the login gets an error which carries the HTTP status in its text, not an
// empty result.
TEST(HttpServer, connectionWithoutLoginGetsTheRefusal) {
    TestServer s;
    auto c = test::connectTo(s.address());
    try {
        c->AppServer().invoke(QStringLiteral("Echo"), VariantArray{1, Variant()});
        FAIL() << "must raise";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("HTTP 401"))) << e.message().toStdString();
    }
}

// Each thread has its own connection and login, and each call its own text, such as "3-17". An
// answer that reached the wrong caller would not match and would be missing from the total of 16 *
// 25 = 400.
TEST(HttpServer, manyThreadsEachWithItsOwnConnection) {
    TestServer s;
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            auto c = test::connectTo(s.address());
            VariantArray login{Variant(), Variant(), Variant()};
            c->AppServer().invoke(QStringLiteral("ProgramLogin"), login);
            for (int i = 0; i < 25; ++i) {
                VariantArray args{QStringLiteral("%1-%2").arg(t).arg(i), Variant()};
                c->AppServer().invoke(QStringLiteral("Echo"), args);
                // Threads only count successes, and the total is checked after the join. An error
                // raised inside a thread is not caught there, so it would end the whole test
                // program.
                if (args[1].toString() == QStringLiteral("%1-%2 de 127.0.0.1").arg(t).arg(i)) ++ok;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), 16 * 25);
}

TEST(HttpServer, bridgeLearnsItsServerFromSetAppserver) {
    TestServer s;
    rpc::DCOMConnection c;
    c.setServerName(QString::fromLatin1(rpc::ServerRegistry::kBridgeProgId));
    EXPECT_EQ(c.ServerGUID(), QString::fromLatin1(rpc::ServerRegistry::kBridgeClassId));
    c.Open();  // the bridge is in process: nothing to reach yet
    EXPECT_TRUE(c.Connected());
    // Connected is already true here, but the bridge has no server until Set_Appserver names one.
    // Calls before that raise an error, and the login has to come after it.
    EXPECT_THROW(c.AppServer().invoke(QStringLiteral("Echo"), VariantArray{}), Error);
    c.AppServer().invoke(QStringLiteral("Set_Appserver"), VariantArray{QStringLiteral("HTTP"), s.address()});
    test::login(c);
    VariantArray args{QStringLiteral("puente"), Variant()};
    c.AppServer().invoke(QStringLiteral("Echo"), args);
    EXPECT_TRUE(args[1].identical(QStringLiteral("puente de 127.0.0.1")));
}

// Trust needs two things at once: a certificate signed by a known CA and a host name that matches.
// The test breaks them one at a time, so each refusal has a single cause.
TEST(HttpsServer, verifiesCertificateAndHostName) {
    const test::HttpsCert& cert = test::HttpsCert::instance();
    ASSERT_TRUE(cert.ok) << cert.error.toStdString();
    server::ServerOptions o;
    o.tlsCertFile = cert.certFile;
    o.tlsKeyFile = cert.keyFile;
    TestServer s(o);
    rpc::TransportSettings trusted;
    // Only connections given these settings know the private CA. Those opened without them use the
    // default trust and must fail against the very same server.
    trusted.caFile = cert.caFile;

    auto c = test::connectTo(QStringLiteral("https://") + s.address(), trusted);
    test::login(*c);
    VariantArray args{QStringLiteral("seguro"), Variant()};
    c->AppServer().invoke(QStringLiteral("Echo"), args);
    EXPECT_TRUE(args[1].identical(QStringLiteral("seguro de 127.0.0.1")));

    // the same server, reached by the bridge with protocol HTTPS
    rpc::DCOMConnection bridge;
    bridge.setServerName(QString::fromLatin1(rpc::ServerRegistry::kBridgeProgId))
        .setTransportSettings(trusted);
    bridge.AppServer().invoke(QStringLiteral("Set_Appserver"),
                              VariantArray{QStringLiteral("HTTPS"), s.address()});
    test::login(bridge);

    // without the private CA the certificate is not trusted
    auto untrusted = test::connectTo(QStringLiteral("https://") + s.address());
    EXPECT_THROW(untrusted->Open(), Error);
    // plain HTTP to a TLS port fails too
    EXPECT_THROW(test::connectTo(s.address())->Open(), Error);

    // a certificate of the trusted CA for another host name is refused
    server::ServerOptions other;
    other.tlsCertFile = cert.otherCertFile;
    other.tlsKeyFile = cert.otherKeyFile;
    TestServer wrongHost(other);
    try {
        test::connectTo(QStringLiteral("https://") + wrongHost.address(), trusted)->Open();
        FAIL() << "host name not verified";
    } catch (const Error& e) {
        // The text is checked, not just that an error came, because a failure to trust the CA
        // would raise one as well and hide a host name that nobody compared.
        EXPECT_TRUE(e.message().contains(QStringLiteral("no corresponde al nombre del servidor")))
            << e.message().toStdString();
    }
}

TEST(HttpClient, downRefusingOrGarbageServersGiveTheFailureText) {
    rpc::TransportSettings quick;
    quick.connectTimeoutMs = 1000;
    quick.callTimeoutMs = 1000;

    // a port held bound but never listened on: refused, and no other test can take it meanwhile
    const int held = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(held, 0);
    const auto closeHeld = qScopeGuard([held] { ::close(held); });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(held, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int freePort = ntohs(address.sin_port);
    // answers, but not as one of ours
    RawServer garbageServer;
    httplib::Server& garbage = garbageServer.http;
    garbage.Get("/rpc", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html>hola</html>", "text/html");
    });
    garbage.Post("/rpc", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("\xff\xfe basura", "application/cbor");
    });
    // accepts and never answers
    std::atomic<bool> release{false};
    RawServer silentServer;
    httplib::Server& silent = silentServer.http;
    silent.Get("/rpc", [&](const httplib::Request&, httplib::Response& res) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        res.set_content("", "text/plain");
    });
    garbageServer.start();
    silentServer.start();
    const int garbagePort = garbageServer.port, silentPort = silentServer.port;

    const struct {
        const char* name;
        int port;
        const char* contains;
    } cases[] = {
        {"down", freePort, "no se pudo conectar con el servidor"},
        {"garbage", garbagePort, "la respuesta no es la de un servidor de aplicaciones"},
        {"silent", silentPort, "venció el tiempo de espera"},
    };
    for (const auto& k : cases) {
        SDCOMConnection c(QStringLiteral("DCOMCnction"));
        c.setComputerName(QStringLiteral("127.0.0.1:%1").arg(k.port))
            .setServerName(QString::fromLatin1(rpc::ServerRegistry::kModuleProgId))
            .setTransportSettings(quick);
        try {
            c.SetConnected(true);
            ADD_FAILURE() << k.name << ": connected";
        } catch (const Error& e) {
            const QString prefix =
                QStringLiteral(
                    "SDCOM DCOMCnction. Non successful connection Server!\r\rComputerName: 127.0.0.1:%1\r"
                    "Server Name: VNmVadar.VNmVadarDmr\r\rError message:\r")
                    .arg(k.port);
            EXPECT_TRUE(e.message().startsWith(prefix)) << k.name << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(k.contains)))
                << k.name << ": " << e.message().toStdString();
        }
        EXPECT_FALSE(c.Connected()) << k.name;
    }
    release = true;
}

// The GET gives a proper version, so the connection opens as usual and the fault can only come
// from the answer to the call itself. This reaches a different check from that of a server whose
// first answer is already wrong.
TEST(HttpClient, garbageAnswersToCallsAreErrors) {
    RawServer garbageServer;
    httplib::Server& garbage = garbageServer.http;
    garbage.Get("/rpc", [](const httplib::Request&, httplib::Response& res) {
        const QByteArray v = rpc::encodeVersion();
        res.set_content(v.constData(), size_t(v.size()), "application/cbor");
    });
    garbage.Post("/rpc", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("\xa1\x61", "application/cbor");
    });
    garbageServer.start();
    auto c = test::connectTo(QStringLiteral("127.0.0.1:%1").arg(garbageServer.port));
    try {
        c->AppServer().invoke(QStringLiteral("Echo"), VariantArray{});
        ADD_FAILURE() << "garbage accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("respuesta no válida"))) << e.message().toStdString();
    }
}
