/*
 * Turns a stored server class and computer name into a live server object, which AppServer()
 * creates on first use. appServer_ is the whole connected state, so a connect that throws leaves
 * the connection closed. The kind registered for the GUID chooses between the bridge and a remote
 * server. Transport settings and CallControl are handed over at connect, while a new call time-out
 * also reaches an object already live.
 */
#include "platform/rpc/dcom_connection.h"

#include "platform/error.h"
#include "platform/rpc/remote_provider.h"
#include "platform/rpc/server_registry.h"

namespace veltra::rpc {

DCOMConnection::DCOMConnection(const QString& name)
    : name_(name), settings_(TransportSettings::defaults()), control_(std::make_shared<CallControl>()) {}

DCOMConnection::~DCOMConnection() = default;

DCOMConnection& DCOMConnection::setName(const QString& name) {
    name_ = name;
    return *this;
}

DCOMConnection& DCOMConnection::setComputerName(const QString& name) {
    if (name != computerName_) {
        if (!loading_) SetConnected(false);
        computerName_ = name;
    }
    return *this;
}

QString DCOMConnection::ServerGUID() const {
    return serverGuid_.isNull() ? QString() : guidText(serverGuid_);
}

DCOMConnection& DCOMConnection::setServerGUID(const QString& guid) {
    // Comes before the text is parsed: malformed text throws with the old identifiers kept but,
    // unless loading, the connection already closed.
    if (!loading_) SetConnected(false);
    if (guid.trimmed().isEmpty()) {
        serverGuid_ = QUuid();
        return *this;
    }
    const QUuid id = QUuid::fromString(guid.trimmed());
    if (id.isNull()) throw Error(QStringLiteral("El identificador de clase \"%1\" no es válido").arg(guid));
    serverGuid_ = id;
    if (auto prog = ServerRegistry::instance().progIdOf(id)) serverName_ = *prog;
    return *this;
}

DCOMConnection& DCOMConnection::setServerName(const QString& name) {
    if (name == serverName_) return *this;
    if (!loading_) SetConnected(false);
    // An unregistered name is accepted here with a null GUID; doConnect() is what refuses it.
    serverGuid_ = ServerRegistry::instance().classIdOf(name).value_or(QUuid());
    serverName_ = name;
    return *this;
}

DCOMConnection& DCOMConnection::setTransportSettings(const TransportSettings& s) {
    settings_ = s;
    return *this;
}

DCOMConnection& DCOMConnection::setCallControl(std::shared_ptr<CallControl> control) {
    // Null is replaced so that control_ can be dereferenced without a check.
    control_ = control ? std::move(control) : std::make_shared<CallControl>();
    return *this;
}

DCOMConnection& DCOMConnection::setCallTimeout(qint64 ms) {
    // A negative time becomes 0, the settings' own time-out. The value is kept for the object the
    // next connect creates.
    callTimeout_ = qMax<qint64>(0, ms);
    if (appServer_) appServer_->setCallTimeout(callTimeout_);
    return *this;
}

void DCOMConnection::SetConnected(bool value) {
    if (value == Connected()) return;
    if (value)
        doConnect();
    else
        doDisconnect();
}

void DCOMConnection::doConnect() {
    if (serverGuid_.isNull() && serverName_.isEmpty())
        throw Error(QStringLiteral("Falta la clase del servidor (ServerGUID o ServerName)"));
    if (serverGuid_.isNull())
        throw Error(QStringLiteral("La clase de servidor \"%1\" no está registrada").arg(serverName_));
    // A GUID the registry does not know is taken as an application server, so it can connect
    // without being registered.
    const ServerKind kind = ServerRegistry::instance().kindOf(serverGuid_).value_or(ServerKind::AppServer);
    if (kind == ServerKind::Bridge) {
        // No probe here: the bridge has no server until Set_Appserver, so Connected() does not yet
        // mean that one answers.
        appServer_ = std::make_unique<BridgeServer>(settings_, control_);
        appServer_->setCallTimeout(callTimeout_);
        return;
    }
    // Held locally until the probe succeeds; if it throws, appServer_ stays null. The time-out is
    // set first so that it covers the probe too.
    auto remote = std::make_unique<RemoteServer>(Endpoint::parse(computerName_, false), settings_, control_);
    remote->setCallTimeout(callTimeout_);
    remote->probe();
    appServer_ = std::move(remote);
}

void DCOMConnection::doDisconnect() {
    appServer_.reset();
}

std::unique_ptr<DCOMConnection> DCOMConnection::twin(std::shared_ptr<CallControl> control) const {
    if (!appServer_) return nullptr;
    auto t = std::make_unique<DCOMConnection>(name_);
    t->computerName_ = computerName_;
    t->serverName_ = serverName_;
    t->serverGuid_ = serverGuid_;
    t->settings_ = settings_;
    t->setCallControl(std::move(control));
    t->callTimeout_ = callTimeout_;
    // Passes t->control_, not control, which was moved from above and may have been null.
    t->appServer_ = appServer_->twin(t->control_);
    if (!t->appServer_) return nullptr;
    t->appServer_->setCallTimeout(callTimeout_);
    return t;
}

ServerObject& DCOMConnection::AppServer() {
    if (!appServer_) SetConnected(true);
    return *appServer_;
}

data::IProvider& DCOMConnection::Provider() {
    // Built once and bound to the connection rather than to the server object, so it outlives
    // reconnects.
    if (!provider_) provider_ = std::make_unique<RemoteProvider>(*this);
    return *provider_;
}

}  // namespace veltra::rpc
