/*
 * Keeps the identity and flags of a process and builds the data module and parameter list it owns.
 * Setters store their value and return the process, so calls can be chained. The debug flag goes
 * one step further, to a hook for descendants.
 */
#include "process/tmv_proceso.h"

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
    // The hook takes no argument and reads FDebugMode, so the flag has to be stored first.
    FHabilitarDebugMode();
    return *this;
}
TmvProceso& TmvProceso::SetStDriver(const QString& v) {
    FStDriver = v;
    return *this;
}

}  // namespace veltra::process
