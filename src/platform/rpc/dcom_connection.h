// The platform's DCOM connection, built on the wire: a computer name ("host:port", blank for this
// machine), the server class as ServerGUID and ServerName (each setter looks the other up in the
// ServerRegistry), Connected, and the late-bound server object (AppServer(), which connects when
// needed). A class registered as the bridge gives the in-process bridge; any other class is the
// application server at the computer name. Provider() is the provider interface client datasets
// use through this connection. Its calls are noted in a CallControl (its own, or one shared with
// other connections), through which any thread may abort them; short calls may run with a read
// time-out of their own (CallTimeoutScope).
// A connection and its server object belong to one thread at a time (each worker owns its own);
// only the CallControl may be used from other threads.
#pragma once

#include "platform/rpc/call_control.h"
#include "platform/rpc/server_object.h"
#include "platform/rpc/transport_settings.h"

#include <QString>
#include <QUuid>
#include <memory>

namespace veltra::data {
class IProvider;
}

namespace veltra::rpc {

class DCOMConnection {
  public:
    explicit DCOMConnection(const QString& name = QString());
    virtual ~DCOMConnection();
    DCOMConnection(const DCOMConnection&) = delete;
    DCOMConnection& operator=(const DCOMConnection&) = delete;

    QString Name() const { return name_; }
    DCOMConnection& setName(const QString& name);

    QString ComputerName() const { return computerName_; }
    DCOMConnection& setComputerName(const QString& name);  // disconnects
    // Empty when the GUID is all zeros.
    QString ServerGUID() const;
    // Disconnects; empty text clears. When registered, ServerName becomes its identifier.
    DCOMConnection& setServerGUID(const QString& guid);
    QString ServerName() const { return serverName_; }
    // Disconnects; the GUID becomes the registered one, or zeros when there is none.
    DCOMConnection& setServerName(const QString& name);

    DCOMConnection& setTransportSettings(const TransportSettings& s);
    const TransportSettings& transportSettings() const { return settings_; }

    // Where the calls are noted and aborted; never null. Another control (shared by a run's
    // workers) takes effect at the next connect.
    const std::shared_ptr<CallControl>& callControl() const { return control_; }
    DCOMConnection& setCallControl(std::shared_ptr<CallControl> control);
    // The read time-out of the calls from now on; 0 gives back the transport settings' call
    // time-out. Never longer than that one.
    DCOMConnection& setCallTimeout(qint64 ms);
    qint64 callTimeout() const { return callTimeout_; }

    bool Connected() const { return appServer_ != nullptr; }
    // Connects or disconnects; connecting raises veltra::Error with the failure's message.
    virtual void SetConnected(bool value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    // A connection to the same server and session for another thread (a poll that must not hold
    // this one's thread), its calls noted in control; nothing while this one is not connected.
    std::unique_ptr<DCOMConnection> twin(std::shared_ptr<CallControl> control) const;

    // The server object; connects first when not connected (and raises as SetConnected does).
    ServerObject& AppServer();
    data::IProvider& Provider();

    // Set while a form definition is being read: setters then leave the connection as it is.
    void setLoading(bool loading) { loading_ = loading; }
    bool loading() const { return loading_; }

  protected:
    virtual void doConnect();
    void doDisconnect();

  private:
    QString name_, computerName_, serverName_;
    QUuid serverGuid_;
    TransportSettings settings_;
    std::shared_ptr<CallControl> control_;
    qint64 callTimeout_ = 0;
    bool loading_ = false;
    std::unique_ptr<ServerObject> appServer_;
    std::unique_ptr<data::IProvider> provider_;
};

// A read time-out for the calls made on a connection within a scope (the status poll of a run,
// whose answer is due in seconds while the run's own calls may last hours); the previous one
// comes back at its end.
class CallTimeoutScope {
  public:
    CallTimeoutScope(DCOMConnection& connection, qint64 ms)
        : connection_(connection), previous_(connection.callTimeout()) {
        connection_.setCallTimeout(ms);
    }
    ~CallTimeoutScope() { connection_.setCallTimeout(previous_); }
    CallTimeoutScope(const CallTimeoutScope&) = delete;
    CallTimeoutScope& operator=(const CallTimeoutScope&) = delete;

  private:
    DCOMConnection& connection_;
    qint64 previous_;
};

}  // namespace veltra::rpc
