/*
 * Carries calls by method name to the application server and brings results back. invoke() packs a
 * Request and leaves the exchange to the virtual call(). RemoteServer encodes it, posts it with
 * its session token and decodes the answer; BridgeServer handles Set_Appserver itself and forwards
 * other methods to the RemoteServer that this created, so Set_Appserver must come first.
 */
#include "platform/rpc/server_object.h"

#include "platform/rpc/http_transport.h"

namespace veltra::rpc {

// When call() throws, args is untouched. If 3 arguments go out and 2 come back, the third keeps
// its value. Packets in the response are not passed on; callers that need them use call().
Variant ServerObject::invoke(const QString& method, VariantArray& args) {
    Request request;
    request.method = method;
    request.args = args;
    Response r = call(request);
    // by-reference arguments come back at their positions
    for (int i = 0; i < args.size() && i < r.args.size(); ++i) args[i] = r.args[i];
    return r.result;
}

RemoteServer::RemoteServer(const Endpoint& endpoint, const TransportSettings& settings,
                           std::shared_ptr<CallControl> control)
    : settings_(settings),
      transport_(std::make_unique<HttpTransport>(endpoint, settings, std::move(control))) {}

RemoteServer::~RemoteServer() = default;

const Endpoint& RemoteServer::endpoint() const {
    return transport_->endpoint();
}

void RemoteServer::probe() {
    const QByteArray body = transport_->getVersion();
    int version = 0;
    // Only decoding is inside the try, so a transport failure keeps its own message.
    try {
        version = decodeVersion(body);
    } catch (const Error&) {
        throw Error(QStringLiteral("%1: la respuesta no es la de un servidor de aplicaciones")
                        .arg(endpoint().display()));
    }
    // The match is exact: with kWireVersion 1, a server answering 2 is refused.
    if (version != kWireVersion)
        throw Error(QStringLiteral("%1: el servidor habla la versión %2 del protocolo; se espera la %3")
                        .arg(endpoint().display())
                        .arg(version)
                        .arg(kWireVersion));
}

void RemoteServer::setCallTimeout(qint64 ms) {
    transport_->setCallTimeout(ms);
}

std::unique_ptr<ServerObject> RemoteServer::twin(std::shared_ptr<CallControl> control) const {
    auto t = std::make_unique<RemoteServer>(endpoint(), settings_, std::move(control));
    // The token is copied once; a later login on either object does not reach the other. The read
    // time-out is not carried over, so the caller sets it.
    t->setToken(token_);
    return t;
}

Response RemoteServer::call(const Request& request) {
    const QByteArray answer = transport_->post(encodeRequest(request), token_);
    Response r;
    try {
        r = decodeResponse(answer);
    } catch (const Error& e) {
        throw Error(QStringLiteral("%1: respuesta no válida: %2").arg(endpoint().display(), e.message()));
    }
    if (r.failed) throw Error(r.error);
    // Answers without a login carry no token, and an empty one must not erase the session.
    if (!r.token.isEmpty()) token_ = r.token;
    return r;
}

Response BridgeServer::call(const Request& request) {
    if (request.method == QLatin1String("Set_Appserver")) {
        if (request.args.size() < 2)
            throw Error(QStringLiteral("Set_Appserver espera el protocolo y el servidor"));
        const QString protocol = request.args[0].toString().trimmed();
        // Case and outer blanks do not matter: " https " selects TLS.
        const Endpoint e = Endpoint::parse(
            request.args[1].toString(), protocol.compare(QLatin1String("HTTPS"), Qt::CaseInsensitive) == 0);
        auto target = std::make_unique<RemoteServer>(e, settings_, control_);
        target->setCallTimeout(callTimeout_);
        target->probe();
        // Replaced only after the probe, so a failed Set_Appserver keeps the previous server. The
        // new one starts without a session token.
        target_ = std::move(target);
        Response r;
        r.args = request.args;
        return r;
    }
    if (!target_)
        throw Error(QStringLiteral("No se ha indicado el servidor de aplicaciones (Set_Appserver)"));
    return target_->call(request);
}

void BridgeServer::setCallTimeout(qint64 ms) {
    // Kept for a target chosen later as well as passed to the current one.
    callTimeout_ = ms;
    if (target_) target_->setCallTimeout(ms);
}

std::unique_ptr<ServerObject> BridgeServer::twin(std::shared_ptr<CallControl> control) const {
    return target_ ? target_->twin(std::move(control)) : nullptr;
}

}  // namespace veltra::rpc
