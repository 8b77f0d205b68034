// The late-bound server object of a connection: methods are called by name with a variant array;
// by-reference arguments come back in the same array. A call that fails in transport, that the
// server refuses, or whose method raised, raises veltra::Error with the message (the method's own
// for "x"). Two implementations: the application server over HTTP(S), and the in-process bridge
// that other protocols connect to, whose Set_Appserver(protocol, server) picks the real server.
// Their calls are noted in, and can be aborted through, the connection's CallControl.
// A server object belongs to its connection and is used by one thread at a time.
#pragma once

#include "platform/rpc/call_control.h"
#include "platform/rpc/transport_settings.h"
#include "platform/rpc/wire_message.h"

#include <memory>

namespace veltra::rpc {

class HttpTransport;

class ServerObject {
  public:
    virtual ~ServerObject() = default;

    Variant invoke(const QString& method, VariantArray& args);
    Variant invoke(const QString& method, VariantArray&& args) { return invoke(method, args); }
    // The whole exchange, for calls that carry packets. Raises on transport failure and on "x".
    virtual Response call(const Request& request) = 0;
    // The read time-out of the next calls (0: the transport settings' own); see HttpTransport.
    // An object without a transport has nothing to time.
    virtual void setCallTimeout(qint64 ms) { (void)ms; }
    // A server object on the same server and session with a socket of its own, for another
    // thread; its calls are noted in control. Nothing when there is no server to reach yet.
    virtual std::unique_ptr<ServerObject> twin(std::shared_ptr<CallControl> control) const {
        (void)control;
        return nullptr;
    }
};

class RemoteServer : public ServerObject {
  public:
    RemoteServer(const Endpoint& endpoint, const TransportSettings& settings,
                 std::shared_ptr<CallControl> control = {});
    ~RemoteServer() override;

    // Asks the server for the protocol version; raises when it does not answer as one of ours.
    void probe();
    Response call(const Request& request) override;
    void setCallTimeout(qint64 ms) override;
    std::unique_ptr<ServerObject> twin(std::shared_ptr<CallControl> control) const override;
    const Endpoint& endpoint() const;
    QString token() const { return token_; }  // the session token of the last login
    void setToken(const QString& token) { token_ = token; }

  private:
    TransportSettings settings_;
    std::unique_ptr<HttpTransport> transport_;
    QString token_;
};

class BridgeServer : public ServerObject {
  public:
    explicit BridgeServer(const TransportSettings& settings, std::shared_ptr<CallControl> control = {})
        : settings_(settings), control_(std::move(control)) {}
    // "Set_Appserver" chooses the server ("HTTPS": TLS; any other protocol: plain HTTP); every
    // other method goes to that server.
    Response call(const Request& request) override;
    void setCallTimeout(qint64 ms) override;
    // The chosen server's twin; nothing before Set_Appserver.
    std::unique_ptr<ServerObject> twin(std::shared_ptr<CallControl> control) const override;
    RemoteServer* target() const { return target_.get(); }

  private:
    TransportSettings settings_;
    std::shared_ptr<CallControl> control_;
    qint64 callTimeout_ = 0;
    std::unique_ptr<RemoteServer> target_;
};

}  // namespace veltra::rpc
