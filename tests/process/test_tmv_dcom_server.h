// A small application server for the envelope's tests: a real HTTP listener on loopback speaking
// the wire (GET /rpc answers the version, POST /rpc one call), whose Generic is whatever the test
// says. It keeps the last request it saw so tests can check what the client sent.
#pragma once

#include "platform/rpc/dcom_connection.h"
#include "platform/rpc/httplib_config.h"
#include "platform/rpc/server_registry.h"
#include "platform/rpc/wire_message.h"

#include <QMap>

#include <functional>
#include <mutex>
#include <thread>

namespace veltra::test {

class GenericServer {
  public:
    // The server's Generic: the request array and the answer variable, by reference.
    using Generic = std::function<int(Variant& request, Variant& answer)>;
    // Any other method of the server object: the arguments by reference, the result returned.
    using Method = std::function<Variant(VariantArray& args)>;

    GenericServer() {
        http_.Get("/rpc", [](const httplib::Request&, httplib::Response& res) {
            const QByteArray v = rpc::encodeVersion();
            res.set_content(v.constData(), size_t(v.size()), "application/cbor");
        });
        http_.Post("/rpc", [this](const httplib::Request& req, httplib::Response& res) {
            rpc::Response out;
            try {
                const rpc::Request in =
                    rpc::decodeRequest(QByteArray(req.body.data(), qsizetype(req.body.size())));
                std::lock_guard lock(mutex_);
                lastMethod_ = in.method;
                if (methods_.contains(in.method)) {
                    VariantArray args = in.args;
                    out.result = methods_[in.method](args);
                    out.args = args;
                    const QByteArray body = rpc::encodeResponse(out);
                    res.set_content(body.constData(), size_t(body.size()), "application/cbor");
                    return;
                }
                if (in.method != QLatin1String("Generic") || in.args.size() != 2)
                    throw Error(QStringLiteral("Método desconocido: ") + in.method);
                lastRequest_ = in.args[0];
                Variant request = in.args[0];
                Variant answer = in.args[1];
                ++calls_;
                out.result = Variant(generic_(request, answer));
                out.args = {request, answer};
            } catch (const std::exception& e) {
                out = rpc::Response();
                out.failed = true;
                out.error = QString::fromUtf8(e.what());
            }
            const QByteArray body = rpc::encodeResponse(out);
            res.set_content(body.constData(), size_t(body.size()), "application/cbor");
        });
        http_.set_tcp_nodelay(true);
        port_ = http_.bind_to_any_port("127.0.0.1");
        // bound and listening already: calls queue until the thread accepts them
        thread_ = std::thread([this] { http_.listen_after_bind(); });
        // stop() before the accept loop runs would be missed
        while (!http_.is_running()) std::this_thread::yield();
    }
    ~GenericServer() {
        http_.stop();
        thread_.join();
    }

    void setGeneric(Generic g) {
        std::lock_guard lock(mutex_);
        generic_ = std::move(g);
    }
    void setMethod(const QString& name, Method m) {
        std::lock_guard lock(mutex_);
        methods_[name] = std::move(m);
    }
    Variant lastRequest() {
        std::lock_guard lock(mutex_);
        return lastRequest_;
    }
    int calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    int port() const { return port_; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

    // A connection to this server, as a form would configure it.
    void configure(rpc::DCOMConnection& c) const {
        c.setComputerName(address());
        c.setServerName(QString::fromLatin1(rpc::ServerRegistry::kModuleProgId));
    }

  private:
    httplib::Server http_;
    std::thread thread_;
    std::mutex mutex_;
    Generic generic_ = [](Variant&, Variant&) { return 0; };
    QMap<QString, Method> methods_;
    Variant lastRequest_;
    QString lastMethod_;
    int calls_ = 0;
    int port_ = 0;
};

// An answer array from its elements.
inline Variant answerOf(std::initializer_list<Variant> elements) {
    return Variant(VariantArray(elements));
}

}  // namespace veltra::test
