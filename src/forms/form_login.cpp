#include "forms/form_login.h"

#include "controls/s_dcom_connection.h"
#include "host/session_context.h"
#include "platform/error.h"

namespace veltra::forms {

RespuestaLogin RespuestaLogin::leer(const VariantArray& a) {
    RespuestaLogin r;
    r.driver = a.value(0).toString();
    r.baseDatos = a.value(1).toString();
    r.servidorBD = a.value(2).toString();
    r.mensaje = a.value(3).toString();
    r.bloquea = a.value(4).toBool();
    r.cambiaClave = a.value(5).toBool();
    r.tieneEmpresas = a.value(6).toBool();
    r.codigosEmpresa = a.value(7).toString();
    r.nombresEmpresa = a.value(8).toString();
    r.versionServidor = a.value(9).toString();
    r.fechaServidor = a.value(10).toString();
    r.textoEmpresa = a.value(11).toString();
    r.sesion = a.value(12).toInt();
    r.formatoFecha = a.value(13).toString();
    if (a.size() > 14) r.hilos = a[14].toInt();
    if (a.size() > 15) r.traza = a[15].toBool();
    return r;
}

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
    VariantArray in{Variant(s.gStAliasCnx),    Variant(s.gStCodiUsua),   Variant(s.gStPassUsua),
                    Variant(s.gStTipoUsuario), Variant(s.companyCode()), Variant(s.gStNombProg),
                    Variant(s.gStDirIP),       Variant(s.gStProtocolo)};
    VariantArray args{Variant(in), Variant(), Variant(QString())};
    const int rc = conn.AppServer().invoke(QStringLiteral("ProgramLogin"), args).toInt();
    if (rc != 0)
        throw Error(QStringLiteral("Error al iniciar sesión: ") +
                    (args[2].isEmptyOrNull() ? QString() : args[2].toString()));
    return args[1].isArray() ? args[1].toArray() : VariantArray();
}

}  // namespace veltra::forms
