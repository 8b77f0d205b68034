// TmvProcesoClient: runs one process of the suite from the client side. A process form gives it
// the dataset of items to process, a named parameter list and the server's process function; the
// client copies the dataset, splits it into record ranges among worker threads (TmvThread), each
// of which calls the function on the application server with its share, keeps the event loop
// running while they work (window messages on a form, the terminal display on the command line),
// shows progress through the status timer, gathers the workers' results, errors and logs, and
// finally calls the terminate handler with an error flag and a cancellation flag. While it waits it
// watches that the server still answers (StallWatch): after the stall time-out of silence it asks
// OnSinRespuesta (or the user) whether to keep waiting; giving up releases the workers at once
// and ends the run as cancelled with "El servidor no responde desde hace N s" as its error. It
// also offers cancellation, a server ping, error recording in the process log, the debug menu's
// actions and the developer log.
// Threading: every member runs on the main thread; the workers are the only other threads and
// read only the copies they are given. The client's own envelope and the form's connection are
// used by the main thread alone. No locks.
#pragma once

#include "platform/datetime.h"
#include "platform/variant.h"
#include "process/campos.h"
#include "process/progress_display.h"
#include "process/stall_watch.h"
#include "process/tmv_proceso.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QThread;

namespace veltra::rpc {
class CallControl;
class DCOMConnection;
}  // namespace veltra::rpc
namespace veltra::data {
class ClientDataSet;
}
namespace veltra::diagnostics {
class TmvDevLog;
}

namespace veltra::process {

class TmvDCOMClient;
class TmvProcesoClient;
class TmvThread;
struct TmvHiloContexto;

using TmvOnTerminate = std::function<void(TmvProcesoClient& Sender, bool pBoError, bool pBoCancelado)>;
using TmvOnConsolidate =
    std::function<void(TmvProcesoClient& Sender, int ThreadId, Variant& DataOut, TmvParametros& Params)>;
using TmvNotifyEvent = std::function<void(TmvProcesoClient& Sender)>;
// The server has not answered for pSegundos: true keeps waiting, false gives the run up.
using TmvOnSinRespuesta = std::function<bool(TmvProcesoClient& Sender, qint64 pSegundos)>;

// What a process form gives the process client that it owns: the allowed number of workers
// (gSmCantHilos) and the report preview of the shared data module.
class TmvFormaProcesosBase {
  public:
    virtual ~TmvFormaProcesosBase() = default;
    virtual int CantHilos() const = 0;
    virtual void ConfigurarReporteador(library::TDtmGnLibre& pDtmLibre) { (void)pDtmLibre; }
};

class TmvProcesoClient : public TmvProceso {
  public:
    // The progress form a client creates for itself; the widget library installs one that builds
    // TfrmTmvProgreso, programs without widgets keep the in-memory one.
    using FabricaVistaProgreso = std::function<std::unique_ptr<TmvVistaProgreso>(TmvProcesoClient&)>;
    static void setFabricaVistaProgreso(FabricaVistaProgreso pFabrica);

    // The owner counts as the process form when it implements TmvFormaProcesosBase. The connection
    // is the form's (its SDCOMConnection) and is not owned; it must outlive the client.
    TmvProcesoClient(QObject* AOwner, rpc::DCOMConnection* pDcomCnctionBASE);
    ~TmvProcesoClient() override;

    // The company the form shows now (-1 when its code is not a number).
    int GetInCodiEmpr() const override;

    // ---- Configuration (chainable) --------------------------------------------------------------
    TmvProcesoClient& Init();
    // Copies pQuery's records in its order (or by the key fields) and remembers its statement;
    // raises "Error [TmvProcesoClient] en definición de llave.\rNo existen los campos: " + the
    // missing names when a key field does not exist.
    TmvProcesoClient& setConsulta(data::ClientDataSet* pQuery, const QString& pLlaveHilos = QString());
    // The caller's gauge and labels (not owned) and the record count they show.
    TmvProcesoClient& setBarraProgreso(TmvGauge* pBarra, int pInCantReg, TmvLabel* plblSubProceso,
                                       TmvLabel* pLblItemActual, TmvLabel* pLblTiempo,
                                       TmvLabel* pLblInformacion);
    // limitarNumHilos over the workers the session allows
    TmvProcesoClient& setNumHilos(int pNumHilos);
    TmvProcesoClient& setEnviaData(bool pEnviar);
    // The least records per worker, for every client of the module; never below 10.
    TmvProcesoClient& setMinRegistrosHilo(int pInMinReg);
    static int MinRegistrosHilo();
    // The allowed number of workers when the owner is not a process form: the session's worker
    // count (the login answer's); the ceiling of 20 applies on top.
    TmvProcesoClient& setCantHilosSesion(int pCantHilos);
    // The pauses that let a window redraw and spare the server: between two worker starts (500 ms)
    // and between two refreshes of the status display (TEstTimer's). A run without a window sets
    // both to 0.
    TmvProcesoClient& setEsperaEntreHilos(int ms);
    TmvProcesoClient& setPausaRefresco(int ms);
    // How long a run bears a server that answers nothing (not the status poll, not the workers)
    // before OnSinRespuesta decides; 0: the form connection's transport settings (120 s unless
    // VELTRA_STALL_TIMEOUT_S says otherwise).
    TmvProcesoClient& setEsperaSinRespuesta(qint64 ms);
    TmvProcesoClient& CheckDebugRequest(bool pDefineRuta);
    TmvProcesoClient& mvParamsToLog();
    TmvProcesoClient& Ping();
    // Deletes the session's error log on the server and starts the local error list.
    TmvProcesoClient& LimpiarLogErrores();
    // Adds the text to the log and records it (cut to 4000 characters) in the local error list.
    TmvProcesoClient& GrabarError(const Variant& pCodigo, const QString& pError);
    TmvProcesoClient& GrabarError(const QString& pError);
    // The text as the error list keeps it: at most 4000 characters, a longer one ending in "...".
    static QString RecortarError(const QString& pError);

    // ---- Running --------------------------------------------------------------------------------
    // Starts the run and returns: the workers' ends, the end of the run (OnTerminate) and
    // OnFinProceso then arrive from the event loop. A failure before the workers start raises.
    void Procesar();
    void Procesar(const QString& pGeneric);
    // Asks the server to cancel the run; every failure is swallowed. During a run the request
    // goes out on a thread of its own and the window does not wait for it.
    void SolicitarCancelacion();
    // Closing during a run: asks the server to cancel (a short call) and, when the workers have not
    // ended pEsperaMs later, cuts their calls as a silent server's are cut; the run then ends as
    // cancelled at once.
    void CancelarYAbandonar(int pEsperaMs);
    // Refreshes the status display now.
    void ActualizarEstado();
    bool HayHilosEnEjecucion() const;
    // Between Procesar and the end of the run (OnFinProceso called).
    bool EnCurso() const { return FEnCurso; }
    void GenerarReporteErrores(data::ClientDataSet* pQryGnEmpre);
    Variant getDataIn(int pIndex, const Variant& pDefault = Variant()) const;
    Variant getDataOut(int pIndex, const Variant& pDefault = Variant()) const;
    diagnostics::TmvDevLog& mvLog();
    // The last run was given up because the server did not answer, and the message it ended with.
    bool ServidorSinRespuesta() const { return FServidorSinRespuesta; }
    const QString& MensajeSinRespuesta() const { return FMensajeSinRespuesta; }

    // ---- The debug menu's actions (the menu itself is built by the widget library) ---------------
    void AlternarDebug();
    // Opens the log file, or shows "No se ha definido nombre de archivo o no existe archivo en la
    // ruta especificada".
    void AbrirArchivoLog();
    // Asks for the number of workers ("Threads" / "Num.Threads"); a valid integer is taken.
    void PedirNumeroHilos();

    // ---- Properties -----------------------------------------------------------------------------
    bool EsMultiHilo() const { return FNumeroHilos > 1; }
    dt::TDateTime DtHorInic() const { return FDtHorInic; }
    const QString& TimeEllapsed() const { return FTimeEllapsed; }
    bool ForzoFinHilo() const { return FBoForzarFinHilos; }
    int NumeroHilos() const { return FNumeroHilos; }
    bool EnviaXMLData() const { return FEnviaXMLData; }
    const QString& GenericProcesar() const { return FGenericProcesar; }
    const QString& GenericProgreso() const { return FGenericProgreso; }
    const Variant& DataIn() const { return FDataIn; }
    TmvProcesoClient& setDataIn(const Variant& v);
    const QString& StError() const { return FStError; }
    TmvProcesoClient& setStError(const QString& v);
    int InResultado() const { return FInResultado; }
    TmvProcesoClient& setInResultado(int v);
    // Some worker of the last run answered success but the server logged errors of its run (a
    // statement that could not be mailed): the run's error list holds them.
    bool ErroresEnLog() const { return FErroresEnLog; }
    const QString& StTituloRpt() const { return FStTituloRpt; }
    TmvProcesoClient& setStTituloRpt(const QString& v);
    const QString& WarningMessage() const { return FWarningMessage; }
    int IntervaloControlHilos() const { return FInIntervaloControlHilos; }
    int CantReg() const { return FInCantReg; }
    TmvVistaProgreso& VistaProgreso() { return *FmvfrmProgreso; }
    data::ClientDataSet& Query() { return *FQuery; }
    TmvDCOMClient& mvDCOM() { return *FmvDCOM; }
    TmvFormaProcesosBase* FormaBase() const { return FFormaBase; }
    TregParamCNX ParamCNX;
    // The workers of the last run, in start order (freed when the run ends).
    const std::vector<std::unique_ptr<TmvThread>>& Hilos() const { return FlstThreads; }

    // Events.
    TmvNotifyEvent OnBeforeProceso;
    TmvOnTerminate OnTerminate;
    // Called last, once the run's end (OnTerminate, the clean-up) is over.
    TmvNotifyEvent OnFinProceso;
    // What a run sends before its start calls, through the connection they go by (a twin of the
    // form's, on the start's own thread, or the form's own without a server); a failure is
    // only a notice of the run's log (its what()).
    std::function<void(rpc::DCOMConnection&)> AntesDeIniciar;
    TmvOnConsolidate OnConsolidate;
    // Without a handler the user is asked through ui::dialogs(): StallWatch::question, Yes / No.
    TmvOnSinRespuesta OnSinRespuesta;

    // ---- The suite's process client interface, kept whole though no program of this one calls it
    TmvProcesoClient& setCanRegistros(int pInCantReg);
    TmvProcesoClient& setManejaTrnx(bool pBoManejaTrx);
    TmvProcesoClient& setManejaLogCache(bool pBoManejaLogCache);
    TmvProcesoClient& SetProgressBuffer(int Value);
    TmvProcesoClient& SetVarDataIn(const Variant& pDataIn);
    // Shows (docked into pParent, or on its own) or closes the own progress form, when in use.
    void ShowBarraDeProgreso(QObject* pParent, bool pShow);
    // Ending workers at will is not offered: a worker ends when its call answers, when the
    // connection's call time-out passes or when a silent server is given up. Kept as a no-op.
    void EndThreadInProcess() {}
    TmvProcesoClient& setGenericProcesar(const QString& v);
    TmvProcesoClient& setGenericProgreso(const QString& v);
    const Variant& DataOut() const { return FDataOut; }
    TmvProcesoClient& setDataOut(const Variant& v);
    const QString& StDefinicRpt() const { return FStDefinicRpt; }
    TmvProcesoClient& setStDefinicRpt(const QString& v);
    TmvProcesoClient& setWarningMessage(const QString& v);
    bool ShowWarningMessage() const { return FShowWarningMessage; }
    TmvProcesoClient& setShowWarningMessage(bool v);
    TmvProcesoClient& setIntervaloControlHilos(int v);

  protected:
    void FHabilitarDebugMode() override;

  private:
    // The wait between two worker starts, which lets the window redraw and spreads the logins.
    static constexpr int kEsperaEntreHilos = 500;
    // How long the elapsed time a status refresh showed stands before the local clock moves it.
    static constexpr qint64 kTiempoDelServidorMs = 1500;
    int CantHilosPermitidos() const;
    qint64 EsperaSinRespuesta() const;
    void Inicializar();
    void FCalibrarNumHilos();
    void FIniciarHilos();
    void FIniciarHilo(int i);
    void FHilosIniciados();
    void FHiloTermino();
    void FTerminarProceso();
    void FConsolidarHilos();
    void FEnviarEventoConsolidacion();
    void FLiberarHilos();
    void solicitarCancelacion(qint64 pEsperaMs);
    void cancelacionTerminada(int pResultado, const QString& pError);
    void esperarCancelacion();
    void vigilarServidor();
    dt::TDateTime fechaServidor();
    TmvHiloContexto contextoHilo() const;
    QString xmlDelRango(int pMinimo, int pMaximo) const;

    // Owned: the dataset copy, the progress form, the workers and the envelope. Not owned: the
    // form's connection, the process form and the caller's gauge and labels.
    std::unique_ptr<data::ClientDataSet> FQuery;
    QString FLlaveHilos;
    std::unique_ptr<TmvVistaProgreso> FmvfrmProgreso;
    bool FEsBarraProgresoInterna = false;
    std::vector<std::unique_ptr<TmvThread>> FlstThreads;
    rpc::DCOMConnection* FDcomCnctionBASE;
    Variant FDataIn;
    QString FStError;
    int FInResultado = 0;
    Variant FDataOut;
    QString FStTituloRpt;
    QString FStDefinicRpt;
    bool FShowWarningMessage = false;
    QString FWarningMessage;
    QString FTimeEllapsed;
    dt::TDateTime FDtHorInic = 0;
    QString FGenericProcesar;
    bool FProcesoCancelado = false;
    bool FErroresEnLog = false;
    QString FGenericProgreso;
    int FNumeroHilos = 1;
    bool FEnviaXMLData = false;
    TmvGauge* FBarra = nullptr;
    int FInCantReg = 0;
    TmvLabel* FLblInformacion = nullptr;
    TmvLabel* fLblTiempo = nullptr;
    TmvLabel* FLblItemActual = nullptr;
    TmvLabel* FlblSubProceso = nullptr;
    bool FBoForzarFinHilos = false;
    int FInIntervaloControlHilos = 9;
    int FCantHilosSesion = 20;
    int FEsperaEntreHilos = kEsperaEntreHilos;
    int FPausaRefresco = -1;  // below 0: the status timer's own
    // The run's watch over the server; the workers' shared calls, which giving up aborts.
    qint64 FEsperaSinRespuesta = 0;
    StallWatch FVigia;
    std::shared_ptr<rpc::CallControl> FLlamadasHilos;
    bool FPreguntando = false;
    bool FServidorSinRespuesta = false;
    bool FAbandonado = false;
    // The run between Procesar and its end: the workers still to start, the timers it keeps.
    struct Inicio {
        bool abierta = false;
        int registros = 0;
        int porHilo = 0;
        int total = 0;
        bool conLlave = false;
        TCampos campos;
    };
    std::unique_ptr<Inicio> FInicio;
    std::unique_ptr<QTimer> FTemporizadorVigia;
    std::unique_ptr<QTimer> FSegundero;
    bool FEnCurso = false;
    bool FIniciando = false;
    bool FTerminando = false;
    QElapsedTimer FRelojRun;
    QString FMensajeSinRespuesta;
    std::unique_ptr<TmvDCOMClient> FmvDCOM;
    TmvFormaProcesosBase* FFormaBase = nullptr;
    // The cancel request out on its thread during a run, and its calls.
    std::unique_ptr<QThread> FHiloCancelacion;
    std::shared_ptr<rpc::CallControl> FLlamadasCancelacion;
    // The start calls (the settings, the error log cleared, the server's date) out on their thread
    // (on FLlamadasHilos), so that a silent server does not hold the window at Accept; the
    // workers start when they come back.
    void FInicioTerminado(bool pOk, dt::TDateTime pFecha, const QString& pError, const QString& pAviso);
    // Cancelled (the clerk's "Cancelar": once the start calls are back) or given up (the window
    // closes: they are cut) before any worker started.
    void FCortarInicio(bool pAbandonar);
    std::unique_ptr<QThread> FHiloInicio;
    bool FInicioCortado = false;
    QString FErrorInicio;
};

}  // namespace veltra::process
