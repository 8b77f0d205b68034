#include "forms/form_login.h"

#include "controls/s_dcom_connection.h"
#include "host/session_context.h"
#include "platform/error.h"
#include "process/tmv_proceso.h"
#include "protocol/program_login.h"

namespace veltra::forms {

void FormLogin::conectar(SDCOMConnection& conn, const SessionContext& s) {
    if (s.usesBridge()) {
        conn.setComputerName(QString());
        conn.setServerGUID(s.gStServerGUIDNet);
        conn.SetPublicKeyToken(s.gStPublicKeyToken);
    } else {
        conn.setComputerName(s.gStParSrv);
        conn.setServerGUID(s.gStServerGUID);
    }
    conn.SetConnected(true);
    if (s.usesBridge()) {
        VariantArray args{Variant(s.gStProtocolo), Variant(s.gStParSrv)};
        conn.AppServer().invoke(QStringLiteral("Set_Appserver"), args);
    }
}

VariantArray FormLogin::iniciarSesion(SDCOMConnection& conn, const SessionContext& s) {
    const ProgramLoginRequest in =
        process::TregParamCNX::deSesion(s).Login(s.gStCodiUsua, s.companyCode(), s.gStNombProg);
    VariantArray args{Variant(in.toArray()), Variant(), Variant(QString())};
    const int rc = conn.AppServer().invoke(QStringLiteral("ProgramLogin"), args).toInt();
    if (rc != 0)
        throw Error(QStringLiteral("Error al iniciar sesión: ") +
                    (args[2].isEmptyOrNull() ? QString() : args[2].toString()));
    return args[1].isArray() ? args[1].toArray() : VariantArray();
}

}  // namespace veltra::forms
