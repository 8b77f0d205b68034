// TEstTimer: the status display of a process run. While the server works it writes its progress
// into the run's registration row (read through the provider "DtsPGnRgpro"); the timer reads that
// row every 10 seconds (every second during a run) and shows the last item, the items done out
// of the total, the time elapsed by the server's clock, an optional sub-process text and a gauge whose colour
// runs from green through yellow to red as the run advances. In local mode the row lives in memory and
// RegistrarProceso replaces it. One instance serves the module (UEstProc::gEstTimer), created by
// the first UEstProc::Inicializar. During a run its calls may get a short read time-out of their
// own (setTiempoLlamada): a poll must never wait on a silent server for the run's long call
// time-out, and a refresh that the server did not answer at all is then kept (UltimaFalla) rather
// than raised, since the run's stall watch speaks for a silent server.
// During a run (setAsincrono) a remote refresh is read on a thread of its own through a twin of the
// run's connection (same server and session, a socket and a CallControl of its own) and shown
// when its answer comes back to the main thread: the window never waits on the server. One is out
// at a time; a refresh asked meanwhile is covered by it, and one that comes back after the run
// (or the controls) went away is dropped.
// Threading: main thread only, but for the refresh's read on its thread, which touches nothing
// here: it gets copies and hands back plain values. The timer is a Qt timer whose ticks run in
// the main thread's event loop.
#pragma once

#include "platform/datetime.h"
#include "process/progress_display.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>

class QThread;

namespace veltra::data {
class ClientDataSet;
}
namespace veltra::rpc {
class CallControl;
class DCOMConnection;
}  // namespace veltra::rpc

namespace veltra::process {

class TEstTimer : public QObject {
  public:
    // The polling interval, and the one while a run is under way (the gauge follows the server).
    static constexpr int kIntervalo = 10000;
    static constexpr int kIntervaloEnCurso = 1000;
    // Half the least time between two remote refreshes (a sooner one waits for it, without
    // holding the window).
    static constexpr int kPausaRefresco = 666;

    explicit TEstTimer(QObject* parent = nullptr);
    ~TEstTimer() override;

    // Starts the display of a run of pInCantReg items; controls given as nullptr keep the ones in
    // use. Local mode keeps the status row in memory.
    void Inicializar(TmvGauge* pBarra, int pInCantReg, TmvLabel* pLblInformacion, TmvLabel* pLblTiempo,
                     TmvLabel* pLblItemActual, TmvLabel* pLblDesProc, bool pBoLocal);
    // Refreshes now from the run (connection not owned) and restarts the 10-second ticks unless
    // local, also when this refresh fails. pStResRgpr, when not blank, picks the status row whose
    // RES_RGPR equals it.
    void ActualizarEstado(rpc::DCOMConnection* pDcomClient, qint16 pSmCodEmpr, qint32 pInSessionID,
                          TmvGauge* pBarra, TmvLabel* pLblInformacion, TmvLabel* pLblTiempo,
                          TmvLabel* pLblItemActual, dt::TDateTime pDtHorInic, TmvLabel* pLblDesProc = nullptr,
                          const QString& pStResRgpr = QString());
    // One refresh (also the tick). Failures to read the row or the server clock propagate.
    void ActEstado();
    void FinalizarEstado();
    // Local mode only: the status row becomes these values, then the display refreshes. A total of
    // 0 keeps the current total. Raises "Iniciar Registro del Proceso: " + the failure.
    void RegistrarProceso(const QString& pStCodUsua, const QString& pStCodProg, qint32 pInIdProc,
                          qint16 pSmCodEmpr, double pDoCodEmpl, const QString& pStNomEmpl, qint32 pSmNroRegi,
                          const QString& pStResRgpr, const QString& pStDesRgpr, dt::TDateTime pDtFecRgpr,
                          qint32 pInNumRgpr);
    // Forgets the controls (their owner is going away); the timer stops.
    void OlvidarControles();

    // Read-only views of the state.
    QTimer& Timer() { return FTimer; }
    bool Activo() const { return FTimer.isActive(); }
    bool Local() const { return FBoLocal; }
    int CantRegis() const { return FCantRegis; }
    double ColorRojo() const { return FColorRojo; }
    double ColorVerde() const { return FColorVerde; }
    double PasosDeColor() const { return FPasosDeColor; }
    double CodEmpl() const { return FCodEmpl; }
    dt::TDateTime DtHorInic() const { return FDtHorInic; }
    // Tests and the command line shorten the least time between two remote refreshes.
    void setPausaRefresco(int ms) { FPausaRefresco = ms; }
    // While a run is under way: tells whether it still is, so a refresh that waited is dropped
    // once the run has ended.
    void setSigueActivo(std::function<bool()> f) { FSigueActivo = std::move(f); }
    // The read time-out of the refreshes' calls (0: the connection's own).
    void setTiempoLlamada(qint64 ms) { FTiempoLlamada = ms; }
    qint64 TiempoLlamada() const { return FTiempoLlamada; }
    // Why the last refresh got no answer from the server; empty once one is answered.
    const QString& UltimaFalla() const { return FUltimaFalla; }
    // The tick: a refresh whose failure goes to the application's exception handler.
    void TimerActualizar();

    // While a run is under way: remote refreshes on their own thread (see above). Turning it off
    // drops the refresh that is out.
    void setAsincrono(bool on);
    bool Asincrono() const { return FAsincrono; }
    // A refresh is out on its thread.
    bool SondeoEnCurso() const { return FSondeo != nullptr; }
    // When the server last answered a refresh on its thread (rpc::CallControl::nowMs; 0 before).
    qint64 UltimaRespuestaMs() const;
    // Cuts the refresh that is out (the run gives a silent server up).
    void CortarSondeo();
    // Milliseconds since a refresh last showed the elapsed time; -1 when none did in this display.
    qint64 TiempoMostradoHace() const { return FTiempoMostrado.isValid() ? FTiempoMostrado.elapsed() : -1; }

    // What one remote read gives the display.
    struct Lectura {
        bool fila = false;  // a status row was there
        int hechos = 0;
        QString codEmpl, nomEmpl, desRgpr;
        double codEmplValor = 0;
        double total = 0;
        dt::TDateTime ahora = 0;  // the server's clock, read only when hechos > 0
    };

  private:
    struct Sondeo;
    data::ClientDataSet* statusRows();
    dt::TDateTime ahora();
    void refrescar();
    void lanzarSondeo();
    void sondeoTerminado(const std::shared_ptr<Sondeo>& s);
    void mostrar(const Lectura& l);
    void esperarSondeo();

    // Controls and the connection are not owned; the two status datasets are.
    rpc::DCOMConnection* FDComCnction = nullptr;
    QTimer FTimer;
    qint16 FCodEmpr = 0;
    int FCantRegis = 0;
    qint32 FInSessionID = 0;
    TmvGauge* FBarra = nullptr;
    TmvLabel* FLblDesProc = nullptr;
    TmvLabel* FLblInfo = nullptr;
    TmvLabel* FLblTiempo = nullptr;
    TmvLabel* FLblItemActual = nullptr;
    std::unique_ptr<data::ClientDataSet> FCdsGnRgpro;
    std::unique_ptr<data::ClientDataSet> FKdsGnRgpro;
    dt::TDateTime FDtHorInic = 0;
    double FCodEmpl = 0;
    double FColorRojo = 0;
    double FColorVerde = 255;
    double FPasosDeColor = 0;
    bool FBoLocal = false;
    QString FStKeyPrg;
    int FPausaRefresco = kPausaRefresco;
    std::function<bool()> FSigueActivo;
    QElapsedTimer FUltimaRemota;    // since the last remote refresh
    QElapsedTimer FTiempoMostrado;  // since a refresh last set the elapsed time
    bool FDiferida = false;         // a refresh waits for the pause to end
    qint64 FTiempoLlamada = 0;
    QString FUltimaFalla;
    bool FAsincrono = false;
    // The refresh that is out, its thread, and the run's calls of those threads.
    std::shared_ptr<Sondeo> FSondeo;
    std::unique_ptr<QThread> FHiloSondeo;
    std::shared_ptr<rpc::CallControl> FLlamadasSondeo;
    quint64 FGeneracion = 0;  // a refresh of another generation is dropped
};

// The module's timer and the unit functions that act on it.
namespace UEstProc {
// The instance, or nullptr before the first Inicializar.
TEstTimer* gEstTimer();
// Creates the timer when needed and initialises it.
void Inicializar(TmvGauge* pBarra, int pInCantReg, TmvLabel* pLblInformacion, TmvLabel* pLblTiempo,
                 TmvLabel* pLblItemActual, TmvLabel* pLblDesProc, bool pBoLocal);
// Refreshes now, when the timer exists.
void ActualizarEstado(rpc::DCOMConnection* pDcomClient, qint16 pSmCodEmpr, qint32 pInSessionID,
                      TmvGauge* pBarra, TmvLabel* pLblInformacion, TmvLabel* pLblTiempo,
                      TmvLabel* pLblItemActual, dt::TDateTime pDtHorInic, TmvLabel* pLblDesProc = nullptr,
                      const QString& pStResRgpr = QString());
// Stops the timer, when it exists.
void FinalizarEstado();
// Frees the timer (the module unloads).
void Liberar();
}  // namespace UEstProc

}  // namespace veltra::process
