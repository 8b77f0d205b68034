// A real application server for the tests, in the test's own process: a fresh demo database on
// SQLite or on the tests' PostgreSQL server, the server on an ephemeral loopback port (with the
// test process function "Procesar"), and clients that log in over the wire the way the module
// does. The demo users SUPERVIS (supervisor), NOMINA (normal) and AUDITOR (auditor) share
// kAppPassword; the database answers to the alias kAppAlias.
// Test programs that link veltra_server include this header; start and stop from the test's
// thread. Clients belong to the thread that made them.
#pragma once

#include "platform/db/connection.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/rpc/server_registry.h"
#include "protocol/remote_names.h"
#include "server/app/app_server.h"
#include "server/demo/demo_data.h"
#include "server/schema/schema_loader.h"
#include "support/appserver_fixture_paths.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <memory>

namespace veltra::test {

enum class ServerDb { SQLite, PostgreSQL };

inline const QString kAppPassword = QStringLiteral("Clave-Prueba-Ñandú");
inline const QString kAppAlias = QStringLiteral("VELTRA");
constexpr int kAppEmployees = 20;

inline void makeDemoDatabase(const QString& url) {
    db::Connection c(db::DatabaseUrl::parse(url));
    schema::SchemaLoader::load(c);
    demo::DemoOptions o;
    o.employees = kAppEmployees;
    o.seed = 4242;
    o.today = QDate(2024, 3, 15);
    o.password = kAppPassword;
    o.serverKey = QByteArray(32, 'T');
    demo::DemoData::generate(c, o);
    // The file is copied for each server: nothing may stay behind in the write-ahead log.
    if (c.engine() == db::Engine::SQLite) c.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// A demo database of the kind asked for; empty with the reason when PostgreSQL cannot run.
inline QString demoDatabaseUrl(ServerDb kind, QString* reason = nullptr) {
    if (kind == ServerDb::PostgreSQL) {
        const QString url = freshPostgresDatabase(reason);
        if (!url.isEmpty()) makeDemoDatabase(url);
        return url;
    }
    // One demo per program, copied for each server: generating it is the slow part.
    const QString tpl = sqliteTemplateFile();
    if (!QFile::exists(tpl)) makeDemoDatabase(QStringLiteral("sqlite:") + tpl);
    const QString file = freshSqliteFile(QStringLiteral("appserver"));
    QFile::copy(tpl, file);
    return QStringLiteral("sqlite:") + file;
}

class AppServerFixture {
  public:
    // Nothing (and the reason) when the database cannot be had; `configure` runs before start.
    static std::unique_ptr<AppServerFixture> start(
        ServerDb kind, QString* reason = nullptr, const std::function<void(server::AppConfig&)>& config = {},
        const std::function<void(server::AppServer&)>& configure = {}) {
        const QString url = demoDatabaseUrl(kind, reason);
        if (url.isEmpty()) return nullptr;
        server::AppConfig c;
        c.databaseUrl = url;
        c.aliases = {{kAppAlias, url}};
        c.listenHost = QStringLiteral("127.0.0.1");
        c.listenPort = 0;
        c.filesDir =
            QFileInfo(freshSqliteFile(QStringLiteral("files"))).absolutePath() + QStringLiteral("/files");
        c.testFunctions = true;
        c.requestThreads = 64;
        c.throttle.firstDelay = std::chrono::milliseconds(1);
        c.throttle.maxDelay = std::chrono::milliseconds(20);
        if (config) config(c);
        auto f = std::unique_ptr<AppServerFixture>(new AppServerFixture(kind, url, c));
        if (configure) configure(*f->server_);
        f->server_->start();
        return f;
    }

    server::AppServer& server() { return *server_; }
    ServerDb kind() const { return kind_; }
    const QString& databaseUrl() const { return url_; }
    QString computerName() const { return QStringLiteral("127.0.0.1:%1").arg(server_->port()); }

    // A connection to the server as the module makes it (protocol "DCOM": straight to host:port).
    template <class C = rpc::DCOMConnection>
    std::unique_ptr<C> connect() const {
        auto c = std::make_unique<C>();
        c->setComputerName(computerName());
        c->setServerGUID(QString::fromLatin1(rpc::ServerRegistry::kModuleClassId));
        c->Open();
        return c;
    }

    // The eight-element login of a form (nine with `worker`).
    static VariantArray loginArray(const QString& user, int company, const QString& password = kAppPassword,
                                   bool worker = false, const QString& alias = kAppAlias) {
        VariantArray a{Variant(alias),
                       Variant(user),
                       Variant(password),
                       Variant(QStringLiteral("C")),
                       Variant(company),
                       Variant(QStringLiteral("VNmVadar")),
                       Variant(QStringLiteral("127.0.0.1")),
                       Variant(QStringLiteral("DCOM"))};
        if (worker) a << Variant(QStringLiteral("N"));
        return a;
    }

    struct Login {
        int code = 1;
        VariantArray output;
        QString error;
    };
    static Login login(rpc::DCOMConnection& c, const VariantArray& loginArray) {
        VariantArray args{Variant(loginArray), Variant(), Variant(QString())};
        Login l;
        l.code = c.AppServer().invoke(QStringLiteral("ProgramLogin"), args).toInt();
        l.output = args[1].isArray() ? args[1].toArray() : VariantArray();
        l.error = args[2].isEmptyOrNull() ? QString() : args[2].toString();
        return l;
    }

    // A connection with an open session of the user on the company; raises when refused.
    std::unique_ptr<rpc::DCOMConnection> session(const QString& user, int company,
                                                 int* sessionNumber = nullptr, bool worker = false) const {
        auto c = connect();
        const Login l = login(*c, loginArray(user, company, kAppPassword, worker));
        if (l.code != 0) throw Error(QStringLiteral("Error al iniciar sesión: ") + l.error);
        if (sessionNumber) *sessionNumber = l.output.value(12).toInt();
        return c;
    }

    // Generic(name, input): result, error text (answer 0) and output (answer 1..).
    struct Call {
        int code = 1;
        QString error;
        VariantArray output;
    };
    static Call generic(rpc::DCOMConnection& c, const QString& name, const VariantArray& input = {}) {
        VariantArray request{Variant(name)};
        request += input;
        VariantArray args{Variant(request), Variant(VariantArray())};
        Call r;
        r.code = c.AppServer().invoke(protocol::method::Generic, args).toInt();
        const VariantArray answer = args[1].isArray() ? args[1].toArray() : VariantArray();
        r.error = answer.isEmpty() || answer[0].isEmptyOrNull() ? QString() : answer[0].toString();
        r.output = answer.mid(1);
        return r;
    }

    ~AppServerFixture() { server_->stop(); }

  private:
    AppServerFixture(ServerDb kind, QString url, const server::AppConfig& c)
        : kind_(kind), url_(std::move(url)), server_(std::make_unique<server::AppServer>(c)) {}

    ServerDb kind_;
    QString url_;
    std::unique_ptr<server::AppServer> server_;
};

}  // namespace veltra::test

#include <gtest/gtest.h>
#include <map>

namespace veltra::test {

namespace detail {

struct SharedServers {
    std::map<ServerDb, std::unique_ptr<AppServerFixture>> servers;
    std::map<ServerDb, QString> reasons;
};
inline SharedServers& sharedServers() {
    static SharedServers s;
    return s;
}
// The shared servers stop while the Qt application object still lives.
class SharedServersEnvironment : public ::testing::Environment {
  public:
    void TearDown() override { sharedServers().servers.clear(); }
};
inline ::testing::Environment* const sharedServersEnvironment =
    ::testing::AddGlobalTestEnvironment(new SharedServersEnvironment);

}  // namespace detail

// One server per database kind for a test program, started on first use, stopped after the last
// test. Nothing (and the reason) when that database cannot run here.
inline AppServerFixture* sharedAppServer(ServerDb kind, QString* reason = nullptr) {
    auto& s = detail::sharedServers();
    auto it = s.servers.find(kind);
    if (it == s.servers.end())
        it = s.servers.emplace(kind, AppServerFixture::start(kind, &s.reasons[kind])).first;
    if (!it->second && reason)
        *reason = s.reasons[kind].isEmpty() ? QStringLiteral("no se pudo preparar la base de datos")
                                            : s.reasons[kind];
    return it->second.get();
}

inline std::string serverDbName(const ::testing::TestParamInfo<ServerDb>& info) {
    return info.param == ServerDb::SQLite ? "SQLite" : "PostgreSQL";
}

// A test on both databases with the shared server of the case's kind.
class WireTest : public ::testing::TestWithParam<ServerDb> {
  protected:
    void SetUp() override {
        QString reason;
        server = sharedAppServer(GetParam(), &reason);
        if (!server) GTEST_SKIP() << reason.toStdString();
    }
    AppServerFixture* server = nullptr;
};

}  // namespace veltra::test
