// TmvProceso: the identity of one process of the suite (user, program, company, session), its
// flags and its named parameter list, with the shared data module it records its runs through.
// TregParamCNX: the connection parameters that each worker of a run needs to open its own session
// on the application server. The session context, these parameters and the login request carry
// the same values: deSesion and Login are the only places that copy them from one to the other.
// Threading: written from the main thread; a run's workers receive copies of what they read, so
// nothing here is read from another thread.
#pragma once

#include "protocol/program_login.h"

#include <QObject>
#include <QString>
#include <memory>

namespace veltra {
class TmvParametros;
struct SessionContext;
}  // namespace veltra
namespace veltra::library {
class TDtmGnLibre;
}

namespace veltra::process {

struct TregParamCNX {
    QString FStAliasCnx;     // database alias
    QString FStPassUsua;     // user password; never logged
    QString FStTipoUsuario;  // user type
    QString FStDirIP;        // client IP address
    QString FStParSrv;       // server parameters
    QString FStProtocolo;    // "DCOM" or a protocol that goes through the bridge

    void Inicializar();
    // The session's alias, password, user type, address, server and protocol.
    static TregParamCNX deSesion(const SessionContext& s);
    // The ProgramLogin request of these parameters for the user, company and program (a program
    // start's; a worker marks it as its own).
    ProgramLoginRequest Login(const QString& pStCodiUsua, int pInCodiEmpr, const QString& pStNombProg) const;
    const QString& AliasCnx() const { return FStAliasCnx; }
    void SetAliasCnx(const QString& v) { FStAliasCnx = v; }
    const QString& PassUsua() const { return FStPassUsua; }
    void SetPassUsua(const QString& v) { FStPassUsua = v; }
    const QString& TipoUsuario() const { return FStTipoUsuario; }
    void SetTipoUsuario(const QString& v) { FStTipoUsuario = v; }
    const QString& DirIP() const { return FStDirIP; }
    void SetDirIP(const QString& v) { FStDirIP = v; }
    const QString& ParSrv() const { return FStParSrv; }
    void SetParSrv(const QString& v) { FStParSrv = v; }
    const QString& Protocolo() const { return FStProtocolo; }
    void SetProtocolo(const QString& v) { FStProtocolo = v; }
};

class TmvProceso : public QObject {
  public:
    explicit TmvProceso(QObject* AOwner = nullptr);
    ~TmvProceso() override;

    virtual int GetInCodiEmpr() const;
    int InCodiEmpr() const { return GetInCodiEmpr(); }
    TmvProceso& SetInCodiEmpr(int v);
    int RegistrosAvance() const { return FRegistrosAvance; }
    int TotalRegistros() const { return FTotalRegistros; }
    const QString& StNombProg() const { return FStNombProg; }
    TmvProceso& SetStNombProg(const QString& v);
    const QString& StCodiUsua() const { return FStCodiUsua; }
    TmvProceso& SetStCodiUsua(const QString& v);
    qint32 InSessionID() const { return FInSessionID; }
    TmvProceso& SetInSessionID(qint32 v);
    bool DebugMode() const { return FDebugMode; }
    // Stores the flag, then lets the descendant pass it on.
    TmvProceso& SetDebugMode(bool v);
    const QString& StConsulta() const { return FStConsulta; }
    const QString& StDriver() const { return FStDriver; }
    TmvProceso& SetStDriver(const QString& v);
    bool ManejaTrx() const { return FManejaTrx; }
    bool ManejaLogCache() const { return FManejaLogCache; }
    int ProgressBuffer() const { return FProgressBuffer; }

    library::TDtmGnLibre& gDtmLibre() { return *FDtmLibre; }
    TmvParametros& mvParams() { return *FmvParams; }
    const TmvParametros& mvParams() const { return *FmvParams; }

  protected:
    virtual void FHabilitarDebugMode() {}

    int FInCodiEmpr = 0;
    int FRegistrosAvance = 0;
    int FTotalRegistros = 0;
    QString FStNombProg;
    QString FStCodiUsua;
    qint32 FInSessionID = 0;
    bool FDebugMode = false;
    QString FStConsulta;
    QString FStDriver;
    bool FManejaTrx = false;
    bool FManejaLogCache = false;
    int FProgressBuffer = 1;

  private:
    // Both created with the process and owned by it.
    std::unique_ptr<library::TDtmGnLibre> FDtmLibre;
    std::unique_ptr<TmvParametros> FmvParams;
};

}  // namespace veltra::process
