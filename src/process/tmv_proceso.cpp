/*
 * Copies the session's connection values into a process's own TregParamCNX and from there into a
 * program login request, and stores the identity that TmvProceso answers through its getters. The
 * setters return the process itself so that calls can be chained. One of them, SetDebugMode, also
 * calls a virtual hook through which a descendant passes the flag on.
 */
#include "process/tmv_proceso.h"

#include "host/session_context.h"
#include "library/dtm_gn_libre.h"
#include "process/tmv_parametros.h"

namespace veltra::process {

void TregParamCNX::Inicializar() {
    FStAliasCnx.clear();
    FStPassUsua.clear();
    FStTipoUsuario.clear();
    FStDirIP.clear();
    FStParSrv.clear();
    FStProtocolo.clear();
}

TregParamCNX TregParamCNX::deSesion(const SessionContext& s) {
    TregParamCNX p;
    p.FStAliasCnx = s.gStAliasCnx;
    p.FStPassUsua = s.gStPassUsua;
    p.FStTipoUsuario = s.gStTipoUsuario;
    p.FStDirIP = s.gStDirIP;
    p.FStParSrv = s.gStParSrv;
    p.FStProtocolo = s.gStProtocolo;
    return p;
}

// FStParSrv stays out of the request; user, company and program come from the caller, so one set
// of parameters serves several logins.
ProgramLoginRequest TregParamCNX::Login(const QString& pStCodiUsua, int pInCodiEmpr,
                                        const QString& pStNombProg) const {
    ProgramLoginRequest login;
    login.alias = FStAliasCnx;
    login.user = pStCodiUsua;
    login.password = FStPassUsua;
    login.userType = FStTipoUsuario;
    login.company = pInCodiEmpr;
    login.program = pStNombProg;
    login.address = FStDirIP;
    login.protocol = FStProtocolo;
    return login;
}

TmvProceso::TmvProceso(QObject* AOwner)
    : QObject(AOwner),
      FDtmLibre(std::make_unique<library::TDtmGnLibre>()),
      FmvParams(std::make_unique<TmvParametros>()) {}

TmvProceso::~TmvProceso() = default;

int TmvProceso::GetInCodiEmpr() const {
    return FInCodiEmpr;
}

TmvProceso& TmvProceso::SetInCodiEmpr(int v) {
    FInCodiEmpr = v;
    return *this;
}
TmvProceso& TmvProceso::SetStNombProg(const QString& v) {
    FStNombProg = v;
    return *this;
}
TmvProceso& TmvProceso::SetStCodiUsua(const QString& v) {
    FStCodiUsua = v;
    return *this;
}
TmvProceso& TmvProceso::SetInSessionID(qint32 v) {
    FInSessionID = v;
    return *this;
}
TmvProceso& TmvProceso::SetDebugMode(bool v) {
    FDebugMode = v;
    // Called after the store, because the descendant's override reads FDebugMode.
    FHabilitarDebugMode();
    return *this;
}
TmvProceso& TmvProceso::SetStDriver(const QString& v) {
    FStDriver = v;
    return *this;
}

}  // namespace veltra::process
