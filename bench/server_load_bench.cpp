// Load on the application server over loopback: 50 sessions logged in at once, then 1,000 provider
// calls and 1,000 Generic calls spread over them from 50 threads. Prints the calls per second of
// each kind, the slowest call and the failed calls (there should be none).
//   bench_server_load_bench [--db URL --password P]   (default: a fresh SQLite demo database)
#include "platform/db/connection.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/rpc/server_registry.h"
#include "server/app/app_server.h"
#include "server/demo/demo_data.h"
#include "server/schema/schema_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace veltra;

namespace {

constexpr int kSessions = 50;
constexpr int kProviderCalls = 1000;
constexpr int kGenericCalls = 1000;

// One instance is shared by the login threads and both phases. The counter is atomic, and the
// other fields are written under the mutex. The main thread reads those without the lock, which
// holds because it does so only after joining the threads.
struct Stats {
    std::atomic<int> failed{0};
    std::mutex mutex;
    qint64 slowestNs = 0;
    QString slowestWhat;
    QString firstError;

    // The strict comparison keeps the earlier call on a tie. Callers record after their catch
    // block, so a failed call can also be the slowest one.
    void record(qint64 ns, const QString& what) {
        std::lock_guard<std::mutex> lock(mutex);
        if (ns > slowestNs) {
            slowestNs = ns;
            slowestWhat = what;
        }
    }
    // Each failure is counted, but only the first non-empty message is kept for the printout.
    void fail(const QString& error) {
        ++failed;
        std::lock_guard<std::mutex> lock(mutex);
        if (firstError.isEmpty()) firstError = error;
    }
};

// Runs one phase: every thread does its share of calls on its own session.
template <class Call>
double phase(std::vector<std::unique_ptr<rpc::DCOMConnection>>& conns, int calls, Stats& stats,
             const char* what, Call call) {
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    for (int t = 0; t < int(conns.size()); ++t) {
        // The thread index is captured by value because the loop goes on changing it while threads
        // start. The rest is captured by reference, which works because every thread is joined
        // before this function returns.
        threads.emplace_back([&, t] {
            // The remainder goes to the first threads, one call each. 1,000 calls over 50 sessions
            // give 20 apiece; 1,003 would give 21 to threads 0, 1 and 2 and 20 to the others.
            const int mine = calls / int(conns.size()) + (t < calls % int(conns.size()) ? 1 : 0);
            for (int i = 0; i < mine; ++i) {
                QElapsedTimer one;
                one.start();
                try {
                    // The index restarts at 0 in every thread, so a callback that picks its work
                    // by i % 2 alternates within each session.
                    call(*conns[t], i);
                } catch (const std::exception& e) {
                    // An exception that left the thread function would end the whole process
                    // through std::terminate, so it is turned into a count here and the thread
                    // goes on with its next call.
                    stats.fail(QString::fromUtf8(e.what()));
                }
                stats.record(one.nsecsElapsed(), QString::fromLatin1(what));
            }
        });
    }
    for (auto& th : threads) th.join();
    return clock.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    // Set before the server or any thread starts, since changing the environment while another
    // thread reads it is a data race.
    qputenv("VELTRA_ROOT", QDir(tmp.path()).filePath("Veltra").toUtf8());
    const QStringList args = app.arguments();
    // value() yields an empty string past the end of the list, so a trailing --db with nothing
    // after it falls back to the demo database. A trailing --password gives an empty password, not
    // the default one.
    QString url = args.contains("--db") ? args.value(args.indexOf("--db") + 1) : QString();
    QString password = args.contains("--password") ? args.value(args.indexOf("--password") + 1)
                                                   : QStringLiteral("Clave-Carga");
    try {
        // The same password goes into the generated data and into the logins below. With --db
        // nothing is generated, so the three users must already exist there with the password
        // given. The connection closes at the end of this block, before the server starts on the
        // same file.
        if (url.isEmpty()) {
            url = QStringLiteral("sqlite:") + QDir(tmp.path()).filePath("carga.db");
            db::Connection c(db::DatabaseUrl::parse(url));
            schema::SchemaLoader::load(c);
            demo::DemoOptions o;
            o.employees = 200;
            o.password = password;
            o.serverKey = QByteArray(32, 'B');
            demo::DemoData::generate(c, o);
        }
        server::AppConfig config;
        config.databaseUrl = url;
        // Port 0 lets the system choose a free port, so the real number can be read only after
        // start().
        config.listenPort = 0;
        config.filesDir = QDir(tmp.path()).filePath("files");
        config.testFunctions = true;
        server::AppServer server(config);
        server.start();
        const QString computer = QStringLiteral("127.0.0.1:%1").arg(server.port());

        Stats stats;
        // Sized in advance with null pointers: each login thread fills its own slot, so the vector
        // never reallocates and needs no lock.
        std::vector<std::unique_ptr<rpc::DCOMConnection>> conns(kSessions);
        // Shared by i % 3 over 50 sessions: 17 for the first user, 17 for the second and 16 for
        // the third. The list is const, so the threads only read it.
        const QStringList users{"SUPERVIS", "NOMINA", "AUDITOR"};
        QElapsedTimer clock;
        clock.start();
        {
            std::vector<std::thread> threads;
            for (int i = 0; i < kSessions; ++i) {
                threads.emplace_back([&, i] {
                    QElapsedTimer one;
                    one.start();
                    try {
                        auto c = std::make_unique<rpc::DCOMConnection>();
                        c->setComputerName(computer);
                        c->setServerGUID(QString::fromLatin1(rpc::ServerRegistry::kModuleClassId));
                        VariantArray login{Variant("VELTRA"),    Variant(users[i % 3]), Variant(password),
                                           Variant("C"),         Variant(1 + i % 2),    Variant("VNmVadar"),
                                           Variant("127.0.0.1"), Variant("DCOM")};
                        VariantArray a{Variant(login), Variant(), Variant(QString())};
                        // A non-zero result is a refusal whose text comes back in the third
                        // argument. Throwing it sends refusals and transport errors through the
                        // same count.
                        if (c->AppServer().invoke("ProgramLogin", a).toInt() != 0)
                            throw Error(a[2].toString());
                        // Stored only after a successful login, so a failed session leaves its
                        // slot null.
                        conns[i] = std::move(c);
                    } catch (const std::exception& e) {
                        stats.fail(QString::fromUtf8(e.what()));
                    }
                    stats.record(one.nsecsElapsed(), "ProgramLogin");
                });
            }
            for (auto& t : threads) t.join();
        }
        const double loginSeconds = clock.nsecsElapsed() / 1e9;
        // The phases dereference every slot of conns, so one missing session must end the run
        // here.
        if (stats.failed > 0) {
            std::printf("logins failed: %d (%s)\n", stats.failed.load(), qPrintable(stats.firstError));
            return 1;
        }

        const double providerSeconds =
            phase(conns, kProviderCalls, stats, "AS_GetRecords", [](rpc::DCOMConnection& c, int i) {
                const data::Packet p = c.Provider().getRecords(
                    "DtsPTemporal",
                    "SELECT COD_EMPL, NOM_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = :PSM_COD_EMPR",
                    {{"PSM_COD_EMPR", data::FieldType::SmallInt, 1 + i % 2}});
                // A reply without rows counts as a failed call, so both values of the parameter, 1
                // and 2, need employees in the database.
                if (p.rows.isEmpty()) throw Error("sin filas");
            });
        const double genericSeconds =
            phase(conns, kGenericCalls, stats, "Generic", [](rpc::DCOMConnection& c, int i) {
                // Each session makes 20 calls, 10 of each request, which comes to 500 of each in
                // the phase.
                VariantArray request =
                    i % 2 == 0 ? VariantArray{Variant("&Ping")}
                               : VariantArray{Variant("getIniFile"), Variant("VNmVadar"), Variant("1")};
                // The second argument receives the answer; when the result is not zero, its first
                // element is used as the error text.
                VariantArray a{Variant(request), Variant(VariantArray())};
                if (c.AppServer().invoke("Generic", a).toInt() != 0)
                    throw Error(a[1].toArray().value(0).toString());
            });

        std::printf("sessions logged in at once: %d in %.2f s\n", kSessions, loginSeconds);
        // The rate divides the full number of calls by the time, failed ones included, so read it
        // together with the failure count below.
        std::printf("provider calls: %d in %.2f s = %.0f calls/s\n", kProviderCalls, providerSeconds,
                    kProviderCalls / providerSeconds);
        std::printf("Generic calls:  %d in %.2f s = %.0f calls/s\n", kGenericCalls, genericSeconds,
                    kGenericCalls / genericSeconds);
        std::printf("slowest call: %.1f ms (%s)\n", stats.slowestNs / 1e6, qPrintable(stats.slowestWhat));
        std::printf("failed calls: %d%s%s\n", stats.failed.load(),
                    stats.firstError.isEmpty() ? "" : " first: ", qPrintable(stats.firstError));
        // The client sessions are destroyed while the server is still running, and only then is it
        // stopped.
        conns.clear();
        server.stop();
        return stats.failed > 0 ? 1 : 0;
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        return 1;
    }
}
