/*
 * Opens a server session in a fixed order: the context is filled from the caller's values, the
 * connection is made, ProgramLogin is called, and the company is checked against the list in the
 * login answer. The steps share the session context and answer_, so they cannot be swapped, and an
 * Error from one stops the rest. open_ is set after the last step, so close() reports the
 * program's end only for a session that opened fully.
 */
#include "vnmvadar/program_session.h"

#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/rpc/server_registry.h"
#include "platform/sys.h"

namespace vnmvadar {

using veltra::Error;
using veltra::Variant;
using veltra::VariantArray;

ProgramSession::ProgramSession(veltra::SessionContext& s) : s_(s), previous_(veltra::setCurrentSession(&s)) {}

ProgramSession::~ProgramSession() {
    // Closes first, so that ActualizarSalidas is sent while this session is still the current one.
    close();
    veltra::setCurrentSession(previous_);
}

void ProgramSession::open(const SessionValues& v) {
    s_.gStParSrv = v.server;
    s_.gStProtocolo = v.protocol;
    s_.gStAliasCnx = v.alias;
    s_.gStParUsu = v.user;
    s_.gStParPas = v.password;
    s_.gStParEmp = v.companyText;
    s_.gStNombProg = kPrograma;
    s_.gStServerGUID = QString::fromLatin1(veltra::rpc::ServerRegistry::kModuleClassId);
    s_.gStServerName = QString::fromLatin1(veltra::rpc::ServerRegistry::kModuleProgId);
    s_.gStServerGUIDNet = QString::fromLatin1(veltra::rpc::ServerRegistry::kBridgeClassId);
    s_.gStServerNameNet = QString::fromLatin1(veltra::rpc::ServerRegistry::kBridgeProgId);
    s_.gStCodiUsuaSys = veltra::sys::userName();
    const QStringList ips = veltra::sys::localIPv4Addresses();
    // A machine without a local IPv4 address logs in with the loopback address.
    s_.gStDirIP = ips.value(0, QStringLiteral("127.0.0.1"));
    s_.gStCodiUsua = s_.gStParUsu;
    s_.gStPassUsua = s_.gStParPas;
    s_.readCompanyText();
    conectar();
    login();
    verificarEmpresa();
    open_ = true;
}

void ProgramSession::conectar() {
    if (s_.usesBridge()) {
        // Through the bridge the computer name stays empty; the application server is named by
        // Set_Appserver, which needs the connection to be up.
        conn_.setComputerName(QString());
        conn_.setServerGUID(s_.gStServerGUIDNet);
    } else {
        conn_.setComputerName(s_.gStParSrv);
        conn_.setServerGUID(s_.gStServerGUID);
    }
    conn_.SetConnected(true);
    if (s_.usesBridge()) {
        VariantArray args{Variant(s_.gStProtocolo), Variant(s_.gStParSrv)};
        conn_.AppServer().invoke(QStringLiteral("Set_Appserver"), args);
    }
}

void ProgramSession::login() {
    veltra::ProgramLoginRequest in;
    in.alias = s_.gStAliasCnx;
    in.user = s_.gStCodiUsua;
    in.password = s_.gStPassUsua;
    in.userType = s_.gStTipoUsuario;
    in.company = s_.companyCode();
    in.program = s_.gStNombProg;
    in.address = s_.gStDirIP;
    in.protocol = s_.gStProtocolo;
    // The last two elements are output slots: the call leaves the answer array in args[1] and the
    // error text in args[2].
    VariantArray args{Variant(in.toArray()), Variant(), Variant(QString())};
    const int rc = conn_.AppServer().invoke(QStringLiteral("ProgramLogin"), args).toInt();
    if (rc != 0)
        throw Error(QStringLiteral("Error al iniciar sesión: ") +
                    (args[2].isEmptyOrNull() ? QString() : args[2].toString()));
    answer_ = veltra::ProgramLoginAnswer::fromArray(args[1].isArray() ? args[1].toArray() : VariantArray());

    // VerificarUsuario
    if (s_.gStCodiUsua.isEmpty())
        throw Error(QStringLiteral("VeltrA\rNo Existe Usuario de Conexión a VeltrA!!"));
    // A zero return code is not yet permission to enter: a blocked user is reported inside the
    // answer, with the message to show.
    if (answer_.blocked) throw Error(QStringLiteral("VeltrA\r") + answer_.message);

    s_.gStDriver = answer_.driver;
    s_.gStNomDB = answer_.database;
    s_.gStSrvDB = answer_.server;
    // Replaces the company text given to open(), and must be stored before permisos() reads the
    // context.
    s_.gStParEmp = answer_.permissionText;
    const Permisos p = permisos(s_);
    if (!p.entrada) throw Error(QStringLiteral("El Usuario No Tiene Permiso Para Acceder Al Programa"));
    // The form disables its accept button; here there is nothing else to do.
    if (!p.acepta)
        throw Error(QStringLiteral("El Usuario \"%1\" no tiene permiso para ejecutar el proceso")
                        .arg(s_.gStCodiUsua));
    s_.gBoUsuaAudi = p.auditor;

    if (!answer_.hasCompanies)
        throw Error(QStringLiteral("El Usuario \"%1\" no tiene permisos para la(s) empresa(s) del sistema.")
                        .arg(s_.gStCodiUsua));
    // FormatoFechaQBE: the server's short date format becomes the session's.
    const QString formato = formatoFecha();
    // A blank format keeps the current one. Only the short date changes, as the other settings are
    // copied over.
    if (!formato.trimmed().isEmpty()) {
        veltra::fmt::FormatSettings f = veltra::fmt::settings();
        f.shortDateFormat = formato;
        veltra::fmt::setSettings(f);
    }
    s_.gInSessionID = answer_.sessionNumber;
    cantHilos_ = answer_.workers;
    // The login answer may carry zero or less; at least one worker is kept.
    if (cantHilos_ <= 0) cantHilos_ = 1;
}

void ProgramSession::verificarEmpresa() {
    // The form would fall back to the first company of the list; a batch job must not run for a
    // company it was not asked for.
    const QStringList codes = answer_.companyCodes.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Codes are compared as trimmed text, not as numbers: in "1, 2" the company "2" is found and
    // "02" is not. An empty list refuses every company.
    bool listed = false;
    for (const QString& c : codes) listed = listed || c.trimmed() == s_.gStCodiEmpr;
    if (!listed) throw Error(QStringLiteral("Usuario No tiene permiso de acceso a ésta empresa!!!"));
    VariantArray args{Variant(s_.companyCode())};
    conn_.AppServer().invoke(QStringLiteral("AsignaEmpresa"), args);
}

ProgramSession::Permisos ProgramSession::permisos(const veltra::SessionContext& s) {
    // Works on a copy, so the caller's context keeps its own letters.
    veltra::SessionContext c = s;
    Permisos p;
    if (c.gStCodiUsua.isEmpty()) return p;
    c.readPermissionLetters();
    QString ins = c.gStParPerIns;
    // A non-empty gStParPerIns lets the user in, even if it is "N"; without it, a user type that
    // is set and is not the normal one does.
    p.entrada = !ins.isEmpty() || (!c.gStTipoUsuario.isEmpty() && c.gStTipoUsuario != veltra::CgStUsuNor);
    if (!p.entrada) return p;
    if (c.gStTipoUsuario == veltra::CgStUsuAud) {
        // The user type overrides the letter read: an auditor gets "N", which leaves acepta false,
        // and a supervisor gets "S".
        ins = QStringLiteral("N");
        p.auditor = true;
    } else if (c.gStTipoUsuario == veltra::CgStUsuSup) {
        ins = QStringLiteral("S");
    }
    // PEjePerm: "N" disables the accept button, "S" with a modify letter of "S" or "N" enables it;
    // any other combination leaves it as created, enabled.
    p.acepta = ins != QLatin1String("N");
    return p;
}

void ProgramSession::close() {
    if (!open_) return;
    // Cleared before the call, so that after a failure the destructor does not send it again.
    open_ = false;
    try {
        VariantArray args{Variant(s_.gStNombProg)};
        conn_.AppServer().invoke(QStringLiteral("ActualizarSalidas"), args);
    } catch (const Error&) {
        // the server ends idle sessions on its own
    }
}

}  // namespace vnmvadar
