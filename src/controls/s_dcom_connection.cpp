#include "controls/s_dcom_connection.h"

#include "platform/error.h"
#include "platform/rpc/server_registry.h"

namespace veltra {

QString SDCOMConnection::connectionFailureText(const QString& name, const QString& computer,
                                               const QString& serverName, const QString& message) {
    const QString cr = QStringLiteral("\r");
    const QString machine = computer.trimmed().isEmpty() ? QStringLiteral("ComputerName: LocalMachine")
                                                         : QStringLiteral("ComputerName: ") + computer;
    return QStringLiteral("SDCOM ") + name + QStringLiteral(". Non successful connection Server!") + cr + cr +
           machine + cr + QStringLiteral("Server Name: ") + serverName + cr + cr +
           QStringLiteral("Error message:") + cr + message;
}

void SDCOMConnection::SetConnected(bool value) {
    try {
        DCOMConnection::SetConnected(value);
    } catch (const std::exception& e) {
        throw Error(connectionFailureText(Name(), ComputerName(), ServerName(), QString::fromUtf8(e.what())));
    }
}

QString SDCOMConnection::ServerGUIDNet() const {
    // the platform calls a GUID empty when its first three groups are zero
    if (FServerGUID.data1 == 0 && FServerGUID.data2 == 0 && FServerGUID.data3 == 0) return QString();
    return rpc::guidText(FServerGUID);
}

SDCOMConnection& SDCOMConnection::SetServerGUID(const QString& value) {
    if (!loading()) SetConnected(false);
    if (value.trimmed().isEmpty()) {
        FServerGUID = QUuid();
        return *this;
    }
    const QUuid id = QUuid::fromString(value.trimmed());
    if (id.isNull()) throw Error(QStringLiteral("El identificador de clase \"%1\" no es válido").arg(value));
    FServerGUID = id;
    if (auto prog = rpc::ServerRegistry::instance().progIdOf(id)) FServerName = *prog;
    return *this;
}

SDCOMConnection& SDCOMConnection::SetServerName(const QString& value) {
    if (value == FServerName) return *this;
    if (!loading()) {
        SetConnected(false);
        FServerGUID = rpc::ServerRegistry::instance().classIdOf(value).value_or(QUuid());
    }
    FServerName = value;
    return *this;
}

}  // namespace veltra
