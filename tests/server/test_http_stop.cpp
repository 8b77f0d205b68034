// The listener stopped while calls are being served: stop neither aborts the process nor hangs,
// a call in progress gets its answer, and the port refuses connections from the moment stop
// starts waiting for the calls until it returns.
#include "platform/rpc/wire_message.h"
#include "raw_http_client.h"
#include "test_http_fixture.h"

#include <poll.h>
#include <sys/time.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace veltra::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Counts the calls that reached a method; a test waits on it for what it needs.
struct Entered {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    bool released = false;  // "Retiene" waits for it

    void enter() {
        std::lock_guard lock(mutex);
        ++count;
        changed.notify_all();
    }
    bool waitFor(int n, std::chrono::milliseconds within) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, within, [&] { return count >= n; });
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    void hold() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 20s, [&] { return released; });
    }
};

QByteArray callBody(const char* method) {
    rpc::Request r;
    r.method = QString::fromLatin1(method);
    return rpc::encodeRequest(r);
}

// One call on a fresh connection that the server closes after its answer; 0 when none came.
int call(int port, const QByteArray& body, const QByteArray& token = kGoodToken) {
    RawSocket s(port);
    if (!s.valid()) return -1;  // refused
    const QByteArray head =
        rpcHead(body.size(), "Authorization: Bearer " + token + "\r\nConnection: close\r\n");
    if (!s.send(head + body)) return 0;
    return s.status(10s);
}

// Calls one after another on one kept-alive connection, connecting again only when the server
// has closed it: a machine has only so many ports for connections that have just closed.
class Caller {
  public:
    Caller(int port, QByteArray token) : port_(port), token_(std::move(token)) {}
    ~Caller() { drop(); }
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

    // The answer's status; -1 when the port refuses connections, 0 when the connection closed first.
    int call(const QByteArray& body) {
        if (fd_ < 0 && !open()) return -1;
        const QByteArray request = rpcHead(body.size(), "Authorization: Bearer " + token_ + "\r\n") + body;
        if (::send(fd_, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
            return drop();
        QByteArray in;
        while (!in.contains("\r\n\r\n"))
            if (!more(in)) return drop();
        const qsizetype bodyAt = in.indexOf("\r\n\r\n") + 4;
        qsizetype length = 0;
        for (const QByteArray& line : in.left(bodyAt).split('\n'))
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        while (in.size() < bodyAt + length)
            if (!more(in)) return drop();
        return in.startsWith("HTTP/1.1 ") ? in.mid(9, 3).toInt() : 0;
    }

  private:
    bool open() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(port_));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) return true;
        drop();
        return false;
    }
    bool more(QByteArray& in) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return false;
        in.append(buf, n);
        return true;
    }
    int drop() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return 0;
    }

    const int port_;
    const QByteArray token_;
    int fd_ = -1;
};

// A listener that no longer accepts but still holds its socket lets the backlog fill, and then a
// connect waits: the probe gives up after a while and counts that as taken.
bool refusesConnections(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval wait{0, 300 * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    const bool refused =
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

struct Counts {
    std::atomic<int> answered{0}, busy{0}, cut{0}, other{0};
};

TEST(HttpStop, StoppingWhileCallsAreServedAgainAndAgain) {
    // Each cycle: clients call without pause, the server stops once calls are being served.
    constexpr int kCycles = 300;
    constexpr int kClients = 3;
    const auto deadline = Clock::now() + 50s;
    Entered entered;
    Counts counts;
    int cycles = 0, lastPort = 0;
    for (; cycles < kCycles && Clock::now() < deadline; ++cycles) {
        server::ServerOptions o;
        o.threads = 4;
        server::HttpServer http(o);
        http.methods().add(QStringLiteral("Entra"),
                           [&entered](server::CallContext&, VariantArray&) -> Variant {
                               entered.enter();
                               return true;
                           });
        // Once the port is closed another program may listen on it: a token of this cycle alone
        // keeps its answers out of the counts.
        const QByteArray token =
            "parada-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(cycles);
        http.setSessionValidator(
            [token](server::CallContext& ctx) { return ctx.token == QLatin1String(token); });
        // The cycles share one port: each new port would stay taken by its closed connections.
        int port = 0;
        try {
            port = http.listen(QStringLiteral("127.0.0.1"), lastPort);
        } catch (const Error&) {
            port = http.listen(QStringLiteral("127.0.0.1"), 0);  // another program took it meanwhile
        }
        lastPort = port;
        const int before = entered.count;
        std::atomic<bool> stopped{false};
        {
            std::vector<std::jthread> clients;
            // the clients end on every way out, before they are joined
            struct EndClients {
                std::atomic<bool>& stopped;
                ~EndClients() { stopped = true; }
            } end{stopped};
            for (int c = 0; c < kClients; ++c)
                clients.emplace_back([&, port] {
                    const QByteArray body = callBody("Entra");
                    Caller caller(port, token);
                    while (!stopped) {
                        const int status = caller.call(body);
                        if (status < 0) break;  // the listener has closed for good
                        if (status == 200)
                            ++counts.answered;
                        else if (status == 503)
                            ++counts.busy;  // came while the server was stopping
                        else if (status == 0)
                            ++counts.cut;        // came before the listener closed, never taken in
                        else if (status != 401)  // 401: someone else's listener on the port
                            ++counts.other;
                    }
                });
            ASSERT_TRUE(entered.waitFor(before + kClients, 10s)) << "cycle " << cycles;
            http.stop();
            EXPECT_TRUE(refusesConnections(port)) << "cycle " << cycles;
        }
    }
    std::printf("%d cycles: %d answered, %d refused while stopping (503), %d cut before they were read\n",
                cycles, counts.answered.load(), counts.busy.load(), counts.cut.load());
    EXPECT_GE(cycles, 50) << "the cycles took far too long";
    // Every call that reached its method had its answer sent before the server stopped.
    EXPECT_EQ(counts.answered.load(), entered.count);
    EXPECT_EQ(counts.other.load(), 0);
}

TEST(HttpStop, DrainAnswersTheCallInProgressWhileTheListenerRefusesConnections) {
    Entered entered;
    server::ServerOptions o;
    o.threads = 2;
    server::HttpServer http(o);
    http.methods().add(QStringLiteral("Retiene"), [&entered](server::CallContext&, VariantArray&) -> Variant {
        entered.enter();
        entered.hold();
        return true;
    });
    http.setSessionValidator(testValidator());
    const int port = http.listen(QStringLiteral("127.0.0.1"), 0);

    std::atomic<int> status{-2};
    std::jthread caller([&] { status = call(port, callBody("Retiene")); });
    ASSERT_TRUE(entered.waitFor(1, 10s));
    std::atomic<bool> stopped{false};
    std::jthread stopper([&] {
        http.stop();
        stopped = true;
    });
    // The listener closes at once; the call holds the stop until it is let go.
    bool refused = false;
    for (const auto until = Clock::now() + 5s; !refused && Clock::now() < until;)
        refused = refusesConnections(port);
    EXPECT_TRUE(refused) << "connections were still taken while the server waited for its call";
    EXPECT_FALSE(stopped) << "stop did not wait for the call in progress";
    entered.release();
    caller.join();
    stopper.join();
    EXPECT_EQ(status.load(), 200);
    EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace veltra::test
