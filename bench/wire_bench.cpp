// The wire's speed: opening 100,000 rows of 30 columns through a provider over loopback, against
// the same SELECT written to CSV by the sqlite3 command-line tool (goal: within 2x), and round
// trips per second of an empty call from 1 and from 16 threads. Prints figures and ratios.
#include "platform/db/connection.h"
#include "platform/db/thread_connections.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/rpc/server_registry.h"
#include "platform/rpc/wire_message.h"
#include "server/http/http_server.h"
#include "server/providers/provider_registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <thread>

using namespace veltra;

namespace {

constexpr int kRows = 100000;
constexpr const char* kToken = "bench";

// The groups of 10, 10, 5 and 5 make the 30 columns. The connection closes on return, before the
// server or the command-line tool opens the file.
void createTable(const QString& url) {
    db::Connection c(db::DatabaseUrl::parse(url));
    // The two lists must stay in step: the INSERT names no columns, so each expression fills the
    // column at its own position.
    QStringList cols, exprs;
    for (int i = 0; i < 10; ++i) {
        cols << QStringLiteral("S%1 VARCHAR(20)").arg(i);
        // The parentheses matter because || binds tighter than * in SQLite. For x = 3 and i = 1
        // the text ends in 6.
        exprs << QStringLiteral("'Texto ñ ' || (x * %1)").arg(i + 1);
    }
    for (int i = 0; i < 10; ++i) {
        cols << QStringLiteral("I%1 INTEGER").arg(i);
        exprs << QStringLiteral("x * %1").arg(i + 1);
    }
    for (int i = 0; i < 5; ++i) {
        cols << QStringLiteral("N%1 NUMERIC(15,2)").arg(i);
        exprs << QStringLiteral("x * 1.25 + %1").arg(i);
    }
    for (int i = 0; i < 5; ++i) {
        cols << QStringLiteral("F%1 TIMESTAMP").arg(i);
        // The minutes run from 0 to 999 and then repeat, so row 999 holds 16:39 and row 1000 is
        // back at midnight.
        exprs << QStringLiteral("datetime('2024-01-01', '+' || (x % 1000) || ' minutes')");
    }
    c.execute(QStringLiteral("CREATE TABLE T (%1)").arg(cols.join(", ")));
    // The recursion adds a row while x is below the limit, so the last value is exactly kRows. The
    // expressions are substituted last, so no later arg() can take a % inside them for a marker.
    c.execute(
        QStringLiteral(
            "INSERT INTO T WITH RECURSIVE seq(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM seq WHERE x < %1) "
            "SELECT %2 FROM seq")
            .arg(kRows)
            .arg(exprs.join(", ")));
}

// Returns seconds. The work runs n times, so whatever it assigns outside holds the result of the
// last run, not of the fastest.
double bestOf(int n, const std::function<void()>& f) {
    double best = 1e300;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

// The login has to come first: it obtains the token that the session validator in main demands for
// calls that are not public.
std::unique_ptr<rpc::DCOMConnection> connect(int port) {
    auto c = std::make_unique<rpc::DCOMConnection>();
    c->setComputerName(QStringLiteral("127.0.0.1:%1").arg(port))
        .setServerName(QString::fromLatin1(rpc::ServerRegistry::kModuleProgId));
    VariantArray login;
    c->AppServer().invoke(QStringLiteral("ProgramLogin"), login);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    const QString url = QStringLiteral("sqlite:") + file;
    createTable(url);

    server::ServerOptions o;
    o.databaseUrl = url;
    o.maxBodyBytes = 512u * 1024 * 1024;
    server::HttpServer http(o);
    server::ProviderRegistry providers;
    providers.add(QStringLiteral("DtsPTemporal"));
    providers.registerMethods(http.methods());
    // The handler ignores its arguments and issues the one token the validator accepts, so the
    // benchmark needs no user tables. It must be public because the caller has no token yet.
    http.methods().add(
        QStringLiteral("ProgramLogin"),
        [](server::CallContext& ctx, VariantArray&) -> Variant {
            ctx.newToken = QString::fromLatin1(kToken);
            return 0;
        },
        server::Access::Public);
    // With no work in the handler, its timing is the cost of the round trip itself.
    http.methods().add(QStringLiteral("Vacio"),
                       [](server::CallContext&, VariantArray&) { return Variant(); });
    http.setSessionValidator([](server::CallContext& ctx) { return ctx.token == QLatin1String(kToken); });
    // Methods and validator are registered before listening starts, so the first request finds
    // them in place. Port 0 asks for a free port, and the call returns the one obtained.
    const int port = http.listen(QStringLiteral("127.0.0.1"), 0);

    const QString sql = QStringLiteral("SELECT * FROM T");
    auto conn = connect(port);
    // best of five: the machine may be busy with other work, and the best run is the least disturbed
    int rows = 0;
    // The connection was opened and logged in beforehand, so neither step is part of this time.
    const double provider = bestOf(5, [&] {
        rows = int(conn->Provider().getRecords(QStringLiteral("DtsPTemporal"), sql, {}).rows.size());
    });

    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    // The time includes starting the process and writing the file, which each run overwrites. The
    // sqlite3 program must be on the path, and -1 waits without a time limit.
    const double cli = bestOf(5, [&] {
        QProcess p;
        p.setStandardOutputFile(csv);
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), file, sql});
        p.waitForFinished(-1);
    });
    // where the time goes
    data::Packet packet;
    // Query, encode and decode run in this process without the socket, each on the result of the
    // step before, so their times can be set against the provider's total.
    const double query =
        bestOf(3, [&] { packet = db::threadConnection(url, db::Access::ReadOnly).select(sql); });
    rpc::Response response;
    response.packetResult = packet;
    QByteArray body;
    const double encode = bestOf(3, [&] { body = rpc::encodeResponse(response); });
    const double decode = bestOf(3, [&] { (void)rpc::decodeResponse(body); });
    db::closeThreadConnections();
    std::printf("  of which: query into a packet %.3f s, CBOR encode %.3f s, decode %.3f s, %.1f MB\n", query,
                encode, decode, body.size() / 1e6);
    std::printf("open %d rows x 30 columns through a provider over loopback: %.3f s\n", rows, provider);
    std::printf("sqlite3 -csv of the same SELECT:                           %.3f s\n", cli);
    std::printf("ratio provider / sqlite3: %.2f (goal: within 2x)\n", provider / cli);

    constexpr int kCalls = 2000;
    // Runs once, as 2,000 calls already average out single delays. They go one after another over
    // the connection that is already logged in.
    const double one = bestOf(1, [&] {
        for (int i = 0; i < kCalls; ++i) conn->AppServer().invoke(QStringLiteral("Vacio"), VariantArray{});
    });
    std::printf("empty call, 1 thread:   %.0f round trips/s\n", kCalls / one);

    constexpr int kThreads = 16;
    std::atomic<int> failures{0};
    // Each thread opens its own connection and makes the full 2,000 calls, 32,000 in all. Thread
    // start, connection and login fall inside this time, unlike in the single-thread figure.
    const double many = bestOf(1, [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                try {
                    auto c = connect(port);
                    for (int i = 0; i < kCalls; ++i)
                        c->AppServer().invoke(QStringLiteral("Vacio"), VariantArray{});
                } catch (const std::exception&) {
                    // A thread gives up at its first error, while the rate below still counts all
                    // 32,000 calls, so that figure holds only with zero failed threads.
                    ++failures;
                }
            });
        for (auto& t : threads) t.join();
    });
    std::printf("empty call, 16 threads: %.0f round trips/s (%d failed threads)\n", kThreads * kCalls / many,
                failures.load());
    std::printf("ratio 16 threads / 1 thread: %.2f\n", (kThreads * kCalls / many) / (kCalls / one));
    // The client connection is released before the server stops.
    conn.reset();
    http.stop();
    return failures.load() == 0 ? 0 : 1;
}
