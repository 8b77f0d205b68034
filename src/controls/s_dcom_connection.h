// SDCOMConnection: the suite's DCOM connection. Beside the inherited ServerGUID and ServerName it
// keeps a second server identity for the application server's .NET flavour (ServerGUIDNet,
// ServerNameNet, PublicKeyToken), and a failed connection raises one error that names the
// connection, the computer and the server class and repeats the system's message.
// Used by the thread that owns it, like its base.
#pragma once

#include "platform/rpc/dcom_connection.h"

namespace veltra {

class SDCOMConnection : public rpc::DCOMConnection {
  public:
    explicit SDCOMConnection(const QString& name = QStringLiteral("DCOMCnction")) : DCOMConnection(name) {}

    // The inherited connect or disconnect; a failure raises "SDCOM <name>. Non successful
    // connection Server!" with the computer, the server name and the caught message.
    void SetConnected(bool value) override;

    QString ServerGUIDNet() const;                         // empty when its first three parts are zero
    SDCOMConnection& SetServerGUID(const QString& value);  // setter of ServerGUIDNet
    QString ServerNameNet() const { return FServerName; }
    SDCOMConnection& SetServerName(const QString& value);  // setter of ServerNameNet
    QString PublicKeyToken() const { return FPublicKeyToken; }
    SDCOMConnection& SetPublicKeyToken(const QString& value) {
        FPublicKeyToken = value;
        return *this;
    }

    // The failure text for a connection of this name, computer and server (kept apart for tests).
    static QString connectionFailureText(const QString& name, const QString& computer,
                                         const QString& serverName, const QString& message);

  private:
    QUuid FServerGUID;
    QString FServerName;
    QString FPublicKeyToken;
};

}  // namespace veltra
