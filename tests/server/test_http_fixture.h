// A real listener on an ephemeral loopback port with a few methods and a trivial session check
// (the token "sesion-valida"), plus a connection to it.
#pragma once

#include "platform/error.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/rpc/server_registry.h"
#include "server/http/http_server.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace veltra::test {

inline constexpr const char* kGoodToken = "sesion-valida";

inline void addTestMethods(server::MethodRegistry& m) {
    using server::CallContext;
    m.add(
        QStringLiteral("ProgramLogin"),
        [](CallContext& ctx, VariantArray& args) -> Variant {
            if (args.size() < 3) throw Error(QStringLiteral("faltan argumentos"));
            args[1] = Variant(VariantArray{QStringLiteral("PG"), QStringLiteral("demo")});
            args[2] = QString();
            ctx.newToken = QString::fromLatin1(kGoodToken);
            return 0;
        },
        server::Access::Public);
    // Echo(in, var out): out := in + " de " + client address; answers the argument count.
    m.add(QStringLiteral("Echo"), [](CallContext& ctx, VariantArray& args) -> Variant {
        if (args.size() > 1) args[1] = args[0].toString() + QStringLiteral(" de ") + ctx.clientAddress;
        return int(args.size());
    });
    // Duerme(ms): answers after that long, as a long process call would.
    m.add(QStringLiteral("Duerme"), [](CallContext&, VariantArray& args) -> Variant {
        std::this_thread::sleep_for(std::chrono::milliseconds(args.value(0).toInt()));
        return true;
    });
    m.add(QStringLiteral("Falla"), [](CallContext&, VariantArray&) -> Variant {
        throw Error(QStringLiteral("La función falló: código 7"));
    });
    m.add(QStringLiteral("Revienta"),
          [](CallContext&, VariantArray&) -> Variant { throw std::runtime_error("boom"); });
}

inline server::SessionValidator testValidator() {
    return [](server::CallContext& ctx) { return ctx.token == QLatin1String(kGoodToken); };
}

struct TestServer {
    explicit TestServer(server::ServerOptions options = {}) : http(options) {
        addTestMethods(http.methods());
        http.setSessionValidator(testValidator());
        port = http.listen(QStringLiteral("127.0.0.1"), 0);
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    server::HttpServer http;
    int port = 0;
};

// A connection to the application server class at the given address.
inline std::unique_ptr<rpc::DCOMConnection> connectTo(
    const QString& address, const rpc::TransportSettings& s = rpc::TransportSettings()) {
    auto c = std::make_unique<rpc::DCOMConnection>(QStringLiteral("DCOMCnction"));
    c->setComputerName(address)
        .setServerName(QString::fromLatin1(rpc::ServerRegistry::kModuleProgId))
        .setTransportSettings(s);
    return c;
}

// Logs in through the connection, so that later calls carry the session token.
inline void login(rpc::DCOMConnection& c) {
    VariantArray args{VariantArray{QStringLiteral("demo"), QStringLiteral("ADMIN")}, Variant(), Variant()};
    ASSERT_EQ(c.AppServer().invoke(QStringLiteral("ProgramLogin"), args).toInt(), 0);
}

}  // namespace veltra::test
