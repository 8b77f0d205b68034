/*
 * Runs one server process split over worker threads and brings the outcome back to the form.
 * Procesar prepares the display and the start calls, FIniciarHilo starts the workers one after
 * another, and FHiloTermino queues FTerminarProceso once the last has ended; that one consolidates
 * the results, raises the events and frees the workers. The helper threads report back through
 * queued calls, so the run's state changes on the client's own thread. FEnCurso, FIniciando and
 * FTerminando decide when the end may run. The start calls and the workers share FLlamadasHilos,
 * so one abort cuts them together. Query, parameters and number of workers must be set before
 * Procesar.
 */
#include "process/tmv_proceso_client.h"
#include "process/phase_clock.h"

#include "diagnostics/tmv_dev_log.h"
#include "host/session_context.h"
#include "library/dtm_gn_libre.h"
#include "platform/data/client_dataset.h"
#include "platform/data/packet_xml.h"
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "process/campos.h"
#include "process/est_timer.h"
#include "process/tmv_dcom_client.h"
#include "process/tmv_parametros.h"
#include "process/tmv_thread.h"
#include "process/tmv_thread_ranges.h"
#include "process/tmv_utils.h"
#include "protocol/parameter_tags.h"
#include "protocol/remote_names.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <optional>

namespace veltra::process {

namespace {

// One value for every process client of the module, written from the main thread only.
int cMINIMO_REGISTROS_HILOS = kMinimoRegistrosHilos;

const QString kWarningMessage = QStringLiteral(
    "Podrá consultar el estado del proceso en la pestaña \"Estadísticas del Proceso\".\rUna vez terminado el "
    "proceso se indicará la finalización del mismo.");

const QString kTerminoConErrores =
    QStringLiteral("El proceso terminó con errores. Por favor verifique el Log");

// The factory lives in a function-local static, built at first use, so it can be set during
// start-up whatever the order in which other static objects are built.
TmvProcesoClient::FabricaVistaProgreso& fabricaVista() {
    static TmvProcesoClient::FabricaVistaProgreso fabrica;
    return fabrica;
}

Variant emptyArray() {
    return Variant(VariantArray());
}

QString unoCero(bool v) {
    return v ? QStringLiteral("1") : QStringLiteral("0");
}

// Tells FEnviarEventoConsolidacion whether a later worker may still supply the value. Null,
// Unassigned and "" count as empty; 0, false and a text of blanks are values and stay.
bool valorVacio(const Variant& v) {
    if (v.isEmptyOrNull()) return true;
    return v.isString() && v.toString().isEmpty();
}

}  // namespace

// Read in the constructor, so a new factory serves the clients created after this call; existing
// ones keep the view they have.
void TmvProcesoClient::setFabricaVistaProgreso(FabricaVistaProgreso pFabrica) {
    fabricaVista() = std::move(pFabrica);
}

TmvProcesoClient::TmvProcesoClient(QObject* AOwner, rpc::DCOMConnection* pDcomCnctionBASE)
    : TmvProceso(AOwner),
      FQuery(std::make_unique<data::ClientDataSet>()),
      FDcomCnctionBASE(pDcomCnctionBASE),
      FDataIn(emptyArray()),
      FDataOut(emptyArray()),
      FStTituloRpt(QStringLiteral("Reporte de Errores")),
      FWarningMessage(kWarningMessage),
      FGenericProcesar(QStringLiteral("Procesar")),
      FGenericProgreso(QStringLiteral("Progreso")),
      FmvDCOM(std::make_unique<TmvDCOMClient>(pDcomCnctionBASE)) {
    // Null when the owner is not a process form; the number of workers allowed then comes from
    // FCantHilosSesion instead of the form.
    FFormaBase = dynamic_cast<TmvFormaProcesosBase*>(AOwner);
    FQuery->setName(QStringLiteral("FQuery"));
    // The factory may be unset or answer null. The in-memory view fills the gap, because Procesar
    // and ShowBarraDeProgreso dereference FmvfrmProgreso without a test.
    if (fabricaVista()) FmvfrmProgreso = fabricaVista()(*this);
    if (!FmvfrmProgreso) FmvfrmProgreso = std::make_unique<TmvVistaProgresoMemoria>();

    const SessionContext& s = currentSession();
    FStCodiUsua = s.gStCodiUsua;
    FStNombProg = s.gStNombProg;
    FInCodiEmpr = s.companyCode();
    FInSessionID = s.gInSessionID;
    // A copy taken at construction: a later change of the session's alias, password or protocol
    // does not reach the workers of this client. The company is different, since GetInCodiEmpr
    // reads the session anew.
    ParamCNX = TregParamCNX::deSesion(s);
    Inicializar();
    if (FFormaBase) FFormaBase->ConfigurarReporteador(gDtmLibre());
}

// The two helper threads are joined first, because their functions hold this and the start thread
// also uses the data module. The members themselves are destroyed after this body, so the log, the
// data module and the connection's envelope still exist while the steps below run.
TmvProcesoClient::~TmvProcesoClient() {
    esperarCancelacion();
    if (FHiloInicio) {
        // cut repeatedly: a call that was just starting may need a second abort
        while (!FHiloInicio->wait(50))
            if (FLlamadasHilos) FLlamadasHilos->abort();
        // Reached after wait() answered true; destroying a QThread that still runs would end the
        // program.
        FHiloInicio.reset();
    }
    try {
        // a short call: closing the form must not wait on a server that stopped answering
        std::optional<rpc::CallTimeoutScope> corto;
        if (FDcomCnctionBASE) corto.emplace(*FDcomCnctionBASE, FVigia.shortCallTimeoutMs());
        LimpiarLogErrores();
    } catch (...) {
        // The server may be gone by now; its leftovers are cleared by the next run.
    }
    FLiberarHilos();
    // The status timer is reached through a global function and was given the bar and the labels
    // in Procesar. These may belong to FmvfrmProgreso, which is destroyed with the members right
    // after this body.
    if (TEstTimer* t = UEstProc::gEstTimer()) t->OlvidarControles();
    FQuery->Close();
}

// Answers the session's current company, not the stored FInCodiEmpr, so the calls and worker
// contexts that ask here follow a change of company. A value given to SetInCodiEmpr does not show
// through this method.
int TmvProcesoClient::GetInCodiEmpr() const {
    return currentSession().companyCode();
}

// ---- Configuration ------------------------------------------------------------------------------

void TmvProcesoClient::Inicializar() {
    // Returns parameters, data and results to their starting values, but keeps the query, the
    // number of workers, the user, the program and the texts of the report. Whatever was put in
    // mvParams() before is lost, so callers fill the list after Init or SetVarDataIn.
    mvParams().Clear();
    // The minimum is shared by the module's clients, and building or initialising any of them
    // resets it. A call to setMinRegistrosHilo has to come after that to count in the next
    // Procesar.
    cMINIMO_REGISTROS_HILOS = kMinimoRegistrosHilos;
    FDtHorInic = 0;
    FDataIn = emptyArray();
    FDataOut = emptyArray();
    FStError.clear();
    FTimeEllapsed.clear();
    FInResultado = 0;
    FProcesoCancelado = false;
    FRegistrosAvance = 0;
    FTotalRegistros = 0;
    FInIntervaloControlHilos = 9;
}

TmvProcesoClient& TmvProcesoClient::Init() {
    Inicializar();
    return *this;
}

TmvProcesoClient& TmvProcesoClient::SetVarDataIn(const Variant& pDataIn) {
    // Before the store, since Inicializar empties FDataIn too. The array given here reaches the
    // workers if mvParams() is still empty at Procesar; otherwise the packed list replaces it.
    Inicializar();
    FDataIn = pDataIn;
    return *this;
}

// Takes a private copy of the query's rows, so the form may move or close its own dataset during
// the run. The command text is kept for the workers' Sql parameter, the key for cutting ranges. A
// null query leaves the copy closed, the text empty and the count 0.
TmvProcesoClient& TmvProcesoClient::setConsulta(data::ClientDataSet* pQuery, const QString& pLlaveHilos) {
    FLlaveHilos = pLlaveHilos;
    mvLog().Add(QStringLiteral("Llave=") + pLlaveHilos);
    // Closed before anything can fail: if the copy does not succeed the dataset stays inactive,
    // and Procesar then refuses to run with more than one worker.
    FQuery->Close();
    FStConsulta.clear();
    FInCantReg = (pQuery && pQuery->Active()) ? pQuery->RecordCount() : 0;
    if (!pQuery) return *this;

    FStConsulta = pQuery->CommandText();
    // Fields, definitions and index of the previous query go first, because the new rows may have
    // another structure and an index on a field that is no longer there could not be applied.
    FQuery->ClearFields();
    FQuery->GetFieldDefs().Clear();
    FQuery->setIndexFieldNames(QString());
    try {
        if (pQuery->Active()) FQuery->setDataFrom(*pQuery);
    } catch (...) {
        // Rows that cannot be copied are not an error here: the method returns below with the
        // command text and the source's record count kept, and without checking the key.
        FQuery->Close();
    }
    if (!FQuery->Active()) return *this;

    // The key is a list of names joined by ";". With "A;B" and no field B, the error names B
    // alone; several missing names are reported together, so that one message shows the whole
    // mistake.
    const QStringList llaves = splitDelimitedText(pLlaveHilos, QLatin1Char(';'));
    QStringList faltan;
    for (const QString& campo : llaves)
        if (!FQuery->FindField(campo)) faltan << campo;
    if (!faltan.isEmpty())
        throw Error(
            QStringLiteral("Error [TmvProcesoClient] en definición de llave.\rNo existen los campos: ") +
            faltan.join(QLatin1Char(';')));

    // Worker ranges are row positions, so the order decides which rows a worker gets. The source's
    // own index wins; without one the rows are ordered by the key, and without a key they stay as
    // they came.
    if (!pQuery->IndexFieldNames().isEmpty())
        FQuery->setIndexFieldNames(pQuery->IndexFieldNames());
    else if (!pLlaveHilos.isEmpty())
        FQuery->setIndexFieldNames(pLlaveHilos);
    FInCantReg = FQuery->RecordCount();
    return *this;
}

// Gives the run a form's own bar and labels in place of the progress view's. They are not owned
// and must outlive the run. With a null bar, Procesar goes back to the view and replaces the
// labels as well. setConsulta also writes FInCantReg, so the later of the two calls decides the
// count shown.
TmvProcesoClient& TmvProcesoClient::setBarraProgreso(TmvGauge* pBarra, int pInCantReg,
                                                     TmvLabel* plblSubProceso, TmvLabel* pLblItemActual,
                                                     TmvLabel* pLblTiempo, TmvLabel* pLblInformacion) {
    FBarra = pBarra;
    FInCantReg = pInCantReg;
    FlblSubProceso = plblSubProceso;
    FLblItemActual = pLblItemActual;
    fLblTiempo = pLblTiempo;
    FLblInformacion = pLblInformacion;
    FEsBarraProgresoInterna = false;
    return *this;
}

TmvProcesoClient& TmvProcesoClient::setCanRegistros(int pInCantReg) {
    FInCantReg = pInCantReg;
    return *this;
}
// The limit used is the one in force at this call. If the allowance shrinks afterwards,
// FCalibrarNumHilos applies the new one at Procesar when more than one worker is wanted.
TmvProcesoClient& TmvProcesoClient::setNumHilos(int pNumHilos) {
    FNumeroHilos = limitarNumHilos(pNumHilos, CantHilosPermitidos());
    return *this;
}
TmvProcesoClient& TmvProcesoClient::setEnviaData(bool pEnviar) {
    FEnviaXMLData = pEnviar;
    return *this;
}
TmvProcesoClient& TmvProcesoClient::setManejaTrnx(bool pBoManejaTrx) {
    FManejaTrx = pBoManejaTrx;
    return *this;
}
TmvProcesoClient& TmvProcesoClient::setManejaLogCache(bool pBoManejaLogCache) {
    FManejaLogCache = pBoManejaLogCache;
    return *this;
}
// Can raise the minimum but not lower it below kMinimoRegistrosHilos: a request for 0 gives that
// constant. The value holds for the other clients of the module too.
TmvProcesoClient& TmvProcesoClient::setMinRegistrosHilo(int pInMinReg) {
    cMINIMO_REGISTROS_HILOS = std::max(pInMinReg, kMinimoRegistrosHilos);
    mvLog().Add(QStringLiteral("Minimo Regs por Hilo =") + QString::number(cMINIMO_REGISTROS_HILOS));
    return *this;
}
int TmvProcesoClient::MinRegistrosHilo() {
    return cMINIMO_REGISTROS_HILOS;
}
TmvProcesoClient& TmvProcesoClient::SetProgressBuffer(int Value) {
    FProgressBuffer = Value;
    return *this;
}
TmvProcesoClient& TmvProcesoClient::setCantHilosSesion(int pCantHilos) {
    FCantHilosSesion = std::max(1, pCantHilos);
    return *this;
}
TmvProcesoClient& TmvProcesoClient::setEsperaEntreHilos(int ms) {
    FEsperaEntreHilos = std::max(0, ms);
    return *this;
}
TmvProcesoClient& TmvProcesoClient::setPausaRefresco(int ms) {
    FPausaRefresco = std::max(0, ms);
    return *this;
}
// 0 or a negative number means no value of its own; EsperaSinRespuesta then takes the connection's
// stall time, or the watch's default when there is no connection.
TmvProcesoClient& TmvProcesoClient::setEsperaSinRespuesta(qint64 ms) {
    FEsperaSinRespuesta = std::max<qint64>(0, ms);
    return *this;
}
qint64 TmvProcesoClient::EsperaSinRespuesta() const {
    if (FEsperaSinRespuesta > 0) return FEsperaSinRespuesta;
    return FDcomCnctionBASE ? FDcomCnctionBASE->transportSettings().stallTimeoutMs
                            : StallWatch::kEsperaPorOmision;
}
// The form's count has priority over FCantHilosSesion. The answer lies between 1 and kMaximoHilos,
// so a form that allows 0 still gets one worker.
int TmvProcesoClient::CantHilosPermitidos() const {
    const int permitidos = FFormaBase ? FFormaBase->CantHilos() : FCantHilosSesion;
    return std::min(std::max(1, permitidos), kMaximoHilos);
}

TmvProcesoClient& TmvProcesoClient::setGenericProcesar(const QString& v) {
    FGenericProcesar = v;
    return *this;
}
TmvProcesoClient& TmvProcesoClient::setGenericProgreso(const QString& v) {
    FGenericProgreso = v;
    return *this;
}
// Replaces the array and nothing else, unlike SetVarDataIn, which resets the client first.
TmvProcesoClient& TmvProcesoClient::setDataIn(const Variant& v) {
    FDataIn = v;
    return *this;
}
TmvProcesoClient& TmvProcesoClient::setDataOut(const Variant& v) {
    FDataOut = v;
    return *this;
}
TmvProcesoClient& TmvProcesoClient::setStError(const QString& v) {
    FStError = v;
    return *this;
}
TmvProcesoClient& TmvProcesoClient::setInResultado(int v) {
    FInResultado = v;
    return *this;
}
TmvProcesoClient& TmvProcesoClient::setStTituloRpt(const QString& v) {
    FStTituloRpt = v;
    return *this;
}
TmvProcesoClient& TmvProcesoClient::setStDefinicRpt(const QString& v) {
    FStDefinicRpt = v;
    return *this;
}
TmvProcesoClient& TmvProcesoClient::setWarningMessage(const QString& v) {
    FWarningMessage = v;
    return *this;
}
TmvProcesoClient& TmvProcesoClient::setShowWarningMessage(bool v) {
    FShowWarningMessage = v;
    return *this;
}
TmvProcesoClient& TmvProcesoClient::setIntervaloControlHilos(int v) {
    FInIntervaloControlHilos = v;
    return *this;
}

// The log belongs to the envelope, so the client's lines and those of its calls land in the same
// place. The helper threads do not write here: they send their texts back to the client's thread,
// which adds them.
diagnostics::TmvDevLog& TmvProcesoClient::mvLog() {
    return FmvDCOM->mvLog();
}

void TmvProcesoClient::FHabilitarDebugMode() {
    mvLog().setDebugMode(FDebugMode);
}

// Can switch debugging on but not off. When the log finds a request, SetDebugMode(true) copies it
// into FDebugMode, from which contextoHilo and the DebugMode parameter take it to the workers. If
// debugging was on already, the file path is left as it is.
TmvProcesoClient& TmvProcesoClient::CheckDebugRequest(bool pDefineRuta) {
    if (FDebugMode) return *this;
    if (pDefineRuta) mvLog().setRutaArchivo(FStNombProg);
    mvLog().CheckDebugRequest();
    if (mvLog().DebugMode()) SetDebugMode(true);
    return *this;
}

TmvProcesoClient& TmvProcesoClient::mvParamsToLog() {
    mvLog().Add(QStringLiteral("Parámetros:"));
    mvLog().AttachLog(mvParams().ToString());
    return *this;
}

TmvProcesoClient& TmvProcesoClient::Ping() {
    FmvDCOM->Init();
    FmvDCOM->ExecRemoteFunction(QStringLiteral("&Ping"));
    ui::dialogs().ShowMessage(FmvDCOM->StError());
    return *this;
}

// Clears the rows on the server, then the local list. The start thread does the first half alone
// and leaves InicLog to FInicioTerminado, because the local list belongs to the window's thread.
TmvProcesoClient& TmvProcesoClient::LimpiarLogErrores() {
    gDtmLibre().LimpiarLogErrores(FDcomCnctionBASE, qint16(GetInCodiEmpr()), FInSessionID, FStCodiUsua,
                                  FStNombProg);
    gDtmLibre().InicLog();
    return *this;
}

QString TmvProcesoClient::RecortarError(const QString& pError) {
    return StrMaxLen(pError, 4000);
}

// The developer log receives the whole text, the error list the one cut by RecortarError to 4000
// characters at most.
TmvProcesoClient& TmvProcesoClient::GrabarError(const Variant& pCodigo, const QString& pError) {
    mvLog().Add(pError);
    gDtmLibre().GrabarLogCli(pCodigo, RecortarError(pError));
    return *this;
}

TmvProcesoClient& TmvProcesoClient::GrabarError(const QString& pError) {
    mvLog().Add(pError);
    gDtmLibre().GrabarLogQ2Cli(RecortarError(pError));
    return *this;
}

Variant TmvProcesoClient::getDataIn(int pIndex, const Variant& pDefault) const {
    return TmvDCOM::getData(FDataIn, pIndex, pDefault);
}
Variant TmvProcesoClient::getDataOut(int pIndex, const Variant& pDefault) const {
    return TmvDCOM::getData(FDataOut, pIndex, pDefault);
}

// ---- Running ------------------------------------------------------------------------------------

void TmvProcesoClient::Procesar(const QString& pGeneric) {
    // The name stays set, so a later Procesar() without an argument calls the same function.
    FGenericProcesar = pGeneric;
    Procesar();
}

// Starts a run and returns while it goes on; OnTerminate and then OnFinProceso tell its end. With
// a twin connection the start calls run on their own thread and FInicioTerminado starts the
// workers. Without one they are made here, and a failure leaves this method as an exception before
// FEnCurso is set.
void TmvProcesoClient::Procesar() {
    CheckDebugRequest(true);
    FCalibrarNumHilos();
    // One worker can run without rows, but several need them, since their ranges are cut from the
    // query's positions. The test follows the calibration so that it sees the number of workers
    // that will be used.
    if (FNumeroHilos > 1 && !FQuery->Active())
        throw Error(QStringLiteral("No ha definido una consulta para la ejecución del proceso Multi-Tarea"));
    // Taken when no outside bar was given. FBarra stays set afterwards, so later runs go on using
    // the same view without passing here.
    if (!FBarra) {
        FBarra = &FmvfrmProgreso->Barra();
        FLblInformacion = &FmvfrmProgreso->LblInformacion();
        fLblTiempo = &FmvfrmProgreso->LblTiempo();
        FLblItemActual = &FmvfrmProgreso->LblItemActual();
        FlblSubProceso = &FmvfrmProgreso->LblSubProceso();
        FEsBarraProgresoInterna = true;
    }
    // Packed now, so a change to mvParams() made later, for example in OnBeforeProceso, does not
    // reach the workers; setDataIn from there does, because the workers read FDataIn when they are
    // created.
    if (mvParams().Count() > 0) mvParams().AssignToVarArray(FDataIn);

    library::TDtmGnLibre& libre = gDtmLibre();
    libre.gSmCodigoEmpresa = qint16(GetInCodiEmpr());
    libre.gStCodUsua = FStCodiUsua;
    libre.gStCodProg = FStNombProg;
    libre.gStTituloRpt = FStTituloRpt;
    libre.gStRptDefinicion.clear();

    // The start calls go out on a thread of their own through a twin of the form's connection, on
    // the workers' calls (the watch sees them, giving up cuts them): a silent server does not hold
    // the window at Accept. Without a server connection to copy they are made here.
    FLlamadasHilos = std::make_shared<rpc::CallControl>();
    // Shared, because the start thread's function keeps its own reference and the twin must live
    // until its last call returns.
    std::shared_ptr<rpc::DCOMConnection> gemela;
    if (FDcomCnctionBASE && FDcomCnctionBASE->Connected()) gemela = FDcomCnctionBASE->twin(FLlamadasHilos);
    if (gemela) {
        // the run's watch judges a silent server (and asks the clerk) before the calls give up
        rpc::TransportSettings t = gemela->transportSettings();
        // With a wait of 30000 ms and a connection that stalls at 30000, the twin gets 60000, so
        // the watch reaches its limit first. A connection already set to 90000 keeps that.
        t.stallTimeoutMs = std::max(t.stallTimeoutMs, 2 * EsperaSinRespuesta());
        gemela->setTransportSettings(t);
        gemela->setCallTimeout(0);
    }
    dt::TDateTime inicio = dt::now();  // the local clock's until the server's comes
    if (!gemela) {
        if (AntesDeIniciar && FDcomCnctionBASE) {
            try {
                AntesDeIniciar(*FDcomCnctionBASE);
            } catch (const std::exception& e) {
                // A failed AntesDeIniciar is written to the log and the run goes on; the same
                // holds on the start thread, which brings the text back as a notice.
                mvLog().Add(QString::fromUtf8(e.what()));
            }
        }
        LimpiarLogErrores();
        inicio = fechaServidor();
    }

    FDtHorInic = inicio;
    QElapsedTimer& reloj = FRelojRun;
    reloj.start();
    UEstProc::Inicializar(FBarra, FInCantReg, FLblInformacion, fLblTiempo, FLblItemActual, FlblSubProceso,
                          false);
    if (TEstTimer* t = UEstProc::gEstTimer(); t && FPausaRefresco >= 0) t->setPausaRefresco(FPausaRefresco);
    // Runs before the results are reset and before FEnCurso is set: an error text or result stored
    // by the handler is cleared below, and an exception from it leaves no run behind.
    if (OnBeforeProceso) OnBeforeProceso(*this);
    FStError.clear();
    FInResultado = 0;
    FProcesoCancelado = false;
    FTotalRegistros = 0;
    FServidorSinRespuesta = false;
    FAbandonado = false;
    FInicioCortado = false;
    FErrorInicio.clear();
    FMensajeSinRespuesta.clear();
    // Built anew for this run, so that the short call time, the check interval and the poll
    // interval follow the wait that applies now.
    FVigia = StallWatch(EsperaSinRespuesta());
    // Set before the timers start and before a worker can end: the watch's tick and FHiloTermino
    // both do nothing while it is false.
    FEnCurso = true;
    FVigia.start(rpc::CallControl::nowMs());

    // From here on the run goes on in the event loop: the watch over the server, the elapsed time,
    // the workers' starts and ends arrive as timer and thread signals on this thread.
    FTemporizadorVigia = std::make_unique<QTimer>();
    FTemporizadorVigia->setInterval(FVigia.checkIntervalMs());
    QObject::connect(FTemporizadorVigia.get(), &QTimer::timeout, this, [this] {
        if (!FEnCurso) return;
        vigilarServidor();
        // A worker that was between two calls when the run was given up is caught by a next abort.
        if (FServidorSinRespuesta || FAbandonado) FTemporizadorVigia->setInterval(100);
    });
    FTemporizadorVigia->start();
    // The elapsed time moves every second by the local clock while the server says nothing; while
    // the status refreshes come, each sets it by the server's clock with the time left, and the
    // local clock keeps out of their way.
    FSegundero = std::make_unique<QTimer>();
    FSegundero->setInterval(1000);
    QObject::connect(FSegundero.get(), &QTimer::timeout, this, [this] {
        if (const TEstTimer* t = UEstProc::gEstTimer();
            t && t->TiempoMostradoHace() >= 0 && t->TiempoMostradoHace() < kTiempoDelServidorMs)
            return;
        // Date-times count in days and a day has 86400000 ms: 90000 ms on the clock add about
        // 0.00104 days to the start, which is 1 minute 30 seconds.
        if (fLblTiempo && FRelojRun.isValid())
            fLblTiempo->setCaption(library::TDtmGnLibre::TimeEllapsed(
                FDtHorInic, FDtHorInic + double(FRelojRun.elapsed()) / 86400000.0));
    });
    FSegundero->start();
    if (!gemela) {
        FIniciarHilos();
        veltra::process::phase("workers started");
        return;
    }
    // a refresh the clerk asks for while the start calls are out goes on its thread too
    if (TEstTimer* t = UEstProc::gEstTimer()) {
        t->setTiempoLlamada(FVigia.shortCallTimeoutMs());
        // The start thread counts as activity here, since no worker exists yet. FHilosIniciados
        // replaces this test with one that looks at the workers alone.
        t->setSigueActivo([this] { return HayHilosEnEjecucion() || FHiloInicio != nullptr; });
        t->setAsincrono(true);
    }
    // Keeps FHiloTermino from ending the run while there are no workers to be seen yet.
    FIniciando = true;
    // The handler, company, session, user and program are copied on this thread, so the start
    // thread does not read members that the window could change meanwhile.
    const auto antes = AntesDeIniciar;
    const qint16 empresa = qint16(GetInCodiEmpr());
    const qint32 sesion = FInSessionID;
    const QString usuario = FStCodiUsua, programa = FStNombProg;
    // Does the blocking start work away from the window: the handler, the clearing of the server's
    // error rows and the server's date. Exceptions derived from std::exception become text,
    // because one that left the thread's function would end the program.
    FHiloInicio.reset(QThread::create([this, gemela, antes, empresa, sesion, usuario, programa, &libre] {
        bool ok = false;
        dt::TDateTime fecha = 0;
        QString error, aviso;
        try {
            if (antes) {
                try {
                    // Here the handler runs on the start thread with the twin connection, so it
                    // must not touch widgets or the form's own connection.
                    antes(*gemela);
                } catch (const std::exception& e) {
                    aviso = QString::fromUtf8(e.what());
                }
            }
            // only the server's rows here: the local list starts on the window's thread
            libre.LimpiarLogErrores(gemela.get(), empresa, sesion, usuario, programa);
            VariantArray args;
            fecha = gemela->AppServer().invoke(protocol::method::BuscarFechaServidor, args).toDateTime();
            ok = true;
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // The values are copied into the queued call, since this function's locals are gone when
        // it runs. It runs on the client's thread, and Qt drops it if the client has been
        // destroyed by then.
        QMetaObject::invokeMethod(
            this, [=, this] { FInicioTerminado(ok, fecha, error, aviso); }, Qt::QueuedConnection);
    }));
    FHiloInicio->start();
}

// Stops a run whose start calls are still out. A cancellation sets a flag and lets the calls
// return, after which FInicioTerminado starts no worker. Abandoning cuts them at once, together
// with the form connection's calls, and the thread then reports a failure that FInicioTerminado
// does not treat as an error.
void TmvProcesoClient::FCortarInicio(bool pAbandonar) {
    if (!FHiloInicio) return;
    mvLog().Add(QStringLiteral("Inicio del proceso cancelado"));
    if (!pAbandonar) {
        // as a request to the server: no worker starts once the start calls are back
        FInicioCortado = true;
        return;
    }
    // the window closes: the end's own calls must not wait on a silent server either
    FAbandonado = true;
    FLlamadasHilos->abort();
    if (FDcomCnctionBASE) FDcomCnctionBASE->callControl()->abort();
}

// Second half of the start, on the client's thread. It starts the workers if the calls succeeded
// and nobody stopped the run meanwhile; otherwise it goes straight to the end. For example, pOk
// true with FInicioCortado set starts nothing, leaves FErrorInicio empty, and FTerminarProceso
// reports a cancelled run with result 0.
void TmvProcesoClient::FInicioTerminado(bool pOk, dt::TDateTime pFecha, const QString& pError,
                                        const QString& pAviso) {
    if (!FHiloInicio) return;
    // The queued call is posted from inside the thread's function, which may not have returned
    // yet; the wait makes the destruction that follows legal.
    FHiloInicio->wait();
    FHiloInicio.reset();
    if (!pAviso.isEmpty()) mvLog().Add(pAviso);
    if (pOk && !FServidorSinRespuesta && !FAbandonado && !FInicioCortado) {
        gDtmLibre().InicLog();
        // the run's time is the server's from here on
        FDtHorInic = pFecha;
        // Restarted together with the new start time, because the elapsed time is added to
        // FDtHorInic; keeping the old count would add the start calls' duration to the server's
        // hour.
        FRelojRun.start();
        try {
            FIniciarHilos();
            veltra::process::phase("workers started");
            return;
        } catch (const std::exception& e) {
            // nothing may leave a queued slot: the run ends with the reason
            FErrorInicio = QString::fromUtf8(e.what());
        }
    } else if (!pOk && !FServidorSinRespuesta && !FAbandonado && !FInicioCortado) {
        // A failure is recorded as the run's error when nothing else explains it; a cut made on
        // purpose also comes back as a failure and must not appear as one.
        FErrorInicio = pError;
    }
    // ended before any worker started
    FIniciando = false;
    // With FIniciando lowered and no worker in the list, this queues FTerminarProceso, so a run
    // without workers closes and raises its events like any other.
    FHiloTermino();
}
// Called when the last worker of the run has been started. From here the end is allowed, and the
// status timer starts polling at the pace of a running process.
void TmvProcesoClient::FHilosIniciados() {
    FIniciando = false;
    if (FShowWarningMessage)
        ui::dialogs().MessageBox(FWarningMessage, QStringLiteral("Información"), ui::mtInformation, ui::mbOK);
    if (TEstTimer* t = UEstProc::gEstTimer()) {
        // every second, on a thread of its own: the gauge follows the server and a silent one
        // never holds the window
        t->Timer().setInterval(FVigia.pollIntervalMs(TEstTimer::kIntervaloEnCurso));
        t->setTiempoLlamada(FVigia.shortCallTimeoutMs());
        t->setSigueActivo([this] { return HayHilosEnEjecucion(); });
        t->setAsincrono(true);
    }
    // A first refresh that fails leaves the display to the next tick; a silent server is the
    // watch's to judge.
    try {
        ActualizarEstado();
    } catch (const std::exception& e) {
        mvLog().Add(QStringLiteral("Estado del proceso no actualizado: ") + ui::Application::messageOf(e));
    }
    // Workers that ended while FIniciando was true had their notice ignored. This call looks once
    // more, or a run whose workers were that quick would not end.
    FHiloTermino();
}

// Receives each worker's finished signal and the end of the start. It passes when a run is on, no
// further worker is due, no end is queued and none still works.
void TmvProcesoClient::FHiloTermino() {
    // the end runs once, after every worker started and ended, from the event loop
    if (!FEnCurso || FIniciando || FTerminando || HayHilosEnEjecucion()) return;
    // Raised before the end is queued, so that a second notice arriving in between does not queue
    // it again.
    FTerminando = true;
    // Leaves the worker's own signal before the end runs, because FTerminarProceso destroys the
    // workers and one must not be deleted while it is still delivering its signal.
    QTimer::singleShot(0, this, [this] { FTerminarProceso(); });
}

// Closes the run in a fixed order: timers off, end time, consolidation, corrections for a run that
// was cut, events, and then the release of the workers, whose results the events still read.
void TmvProcesoClient::FTerminarProceso() {
    veltra::process::phase("workers done");
    FTemporizadorVigia.reset();
    FSegundero.reset();
    // The stored test holds this client; emptying it keeps the timer from calling it after the
    // run.
    if (TEstTimer* t = UEstProc::gEstTimer()) t->setSigueActivo({});
    library::TDtmGnLibre& libre = gDtmLibre();
    // Giving a silent server up aborted the form connection's calls too, so that the end of the
    // run does not wait on it; they work again once the run has ended. A run cut because its
    // window closes leaves them cut: the close's own calls must not wait on that server either.
    struct Reanudar {
        TmvProcesoClient& c;
        // Runs on leaving the method by any path, exceptions included, so the client does not stay
        // marked as running. The flags fall before OnFinProceso, whose handler therefore finds the
        // client idle. That handler must not throw, since an exception out of a destructor ends
        // the program.
        ~Reanudar() {
            if (c.FServidorSinRespuesta && !c.FAbandonado && c.FDcomCnctionBASE)
                c.FDcomCnctionBASE->callControl()->reset();
            c.FEnCurso = false;
            c.FTerminando = false;
            if (c.OnFinProceso) c.OnFinProceso(c);
        }
    } reanudar{*this};

    // A server that went away cannot tell the end time; the local clock measures the run then.
    dt::TDateTime fin = 0;
    try {
        fin = fechaServidor();
    } catch (...) {
        // Uses the start plus the time on the local clock, so that a difference between the two
        // machines' clocks does not enter the duration.
        fin = FDtHorInic + double(FRelojRun.elapsed()) / 86400000.0;
    }
    FTimeEllapsed = library::TDtmGnLibre::TimeEllapsed(FDtHorInic, fin);
    mvLog().Add(QStringLiteral("Resumen Tiempos:"));
    mvLog().Add(QStringLiteral("   Inicio       : ") + fmt::dateTimeToStr(FDtHorInic));
    mvLog().Add(QStringLiteral("   Fin          : ") + fmt::dateTimeToStr(fin));
    mvLog().Add(QStringLiteral("   TimeEllapsed : ") + FTimeEllapsed);

    for (const auto& hilo : FlstThreads)
        if (!hilo->ErrorParaLog().isEmpty()) GrabarError(hilo->ErrorParaLog());
    // Must come before the blocks below: it rewrites result, error text and cancelled flag from
    // the workers, and the blocks then overrule them. A silent server takes precedence over a
    // failed start, and a run that was abandoned or cancelled at the start ends as cancelled with
    // result 0 whatever came before.
    FConsolidarHilos();
    veltra::process::phase("run closed");
    if (FServidorSinRespuesta) {
        // The workers' own texts only say that their calls were cut.
        FInResultado = 1;
        FProcesoCancelado = true;
        FStError = FMensajeSinRespuesta + QStringLiteral("\r\n");
        GrabarError(FMensajeSinRespuesta);
    }
    if (!FErrorInicio.isEmpty() && !FServidorSinRespuesta) {
        // no worker started: the start's own failure is the run's
        FInResultado = 1;
        FStError = RecortarError(FErrorInicio);
        GrabarError(FErrorInicio);
    }
    if (FAbandonado || FInicioCortado) {
        // the workers' texts only say that their calls were cut: the run was cancelled, no more
        FProcesoCancelado = true;
        FInResultado = 0;
        FStError.clear();
    }
    // After the corrections, so that OnConsolidate already sees the final result and error text,
    // as OnTerminate does next.
    FEnviarEventoConsolidacion();

    if (OnTerminate) OnTerminate(*this, FInResultado != 0, FProcesoCancelado);
    try {
        libre.LimpiarRegistroProc(FDcomCnctionBASE, qint16(GetInCodiEmpr()), FInSessionID, FStCodiUsua,
                                  FStNombProg);
    } catch (...) {
        // The registration only feeds the status display; a leftover row does no harm.
    }
    // The workers' output arrays go with them; a form that needs them must take them in
    // OnConsolidate or OnTerminate.
    FLiberarHilos();
    UEstProc::FinalizarEstado();
    if (TEstTimer* t = UEstProc::gEstTimer()) t->setAsincrono(false);
}

// Waits for the answer on the calling thread and raises if there is no connection or the call
// fails. Procesar lets that pass to its caller; the end of the run falls back on the local clock.
dt::TDateTime TmvProcesoClient::fechaServidor() {
    if (!FDcomCnctionBASE) throw Error(QStringLiteral("No se ha definido la conexión del proceso"));
    VariantArray args;
    return FDcomCnctionBASE->AppServer().invoke(protocol::method::BuscarFechaServidor, args).toDateTime();
}

// Fits the number of workers to the rows at hand; a closed query counts as 0 rows, and one worker
// is left alone. The result replaces FNumeroHilos, so a form that wants the larger number back
// calls setNumHilos before its next run.
void TmvProcesoClient::FCalibrarNumHilos() {
    if (FNumeroHilos <= 1) return;
    const int registros = FQuery->Active() ? FQuery->RecordCount() : 0;
    FNumeroHilos = calibrarNumHilos(registros, FNumeroHilos, cMINIMO_REGISTROS_HILOS, CantHilosPermitidos());
}

// Gathers the values a worker needs to open its own session, so that it does not read the client
// from its thread. Llamadas is the exception: the call control is shared on purpose, so that one
// abort reaches the workers together.
TmvHiloContexto TmvProcesoClient::contextoHilo() const {
    TmvHiloContexto c;
    if (FDcomCnctionBASE) {
        c.ComputerName = FDcomCnctionBASE->ComputerName();
        c.ServerGUID = FDcomCnctionBASE->ServerGUID();
        c.ServerName = FDcomCnctionBASE->ServerName();
        c.Transporte = FDcomCnctionBASE->transportSettings();
    }
    c.ParamCNX = ParamCNX;
    c.StCodiUsua = FStCodiUsua;
    c.StNombProg = FStNombProg;
    c.InCodiEmpr = GetInCodiEmpr();
    c.GenericProcesar = FGenericProcesar;
    c.DebugMode = FDebugMode;
    c.Llamadas = FLlamadasHilos;
    return c;
}

// Answers the rows of a range as XML. One worker gets the whole dataset whatever the range; for
// several, a packet is built by walking the positions. Any failure gives empty text, and the
// worker then starts without rows instead of stopping the run.
QString TmvProcesoClient::xmlDelRango(int pMinimo, int pMaximo) const {
    try {
        if (!FQuery->Active()) return QString();
        if (FNumeroHilos <= 1) return FQuery->XMLData();
        data::Packet packet;
        QList<const data::Field*> campos;
        for (int i = 0; i < FQuery->FieldCount(); ++i) {
            const data::Field& f = FQuery->Fields(i);
            // Calculated and read-only fields stay out of both the definitions and the rows:
            // campos fixes the same selection and order for the two, so values and columns match.
            if (f.Kind() != data::FieldKind::Data || f.ReadOnly()) continue;
            campos << &f;
            data::PacketField pf = f.Def().toPacketField();
            pf.readOnly = false;
            packet.fields << pf;
        }
        // The walk moves the dataset's own cursor, so the position is kept and the controls are
        // detached until it is restored.
        const data::TBookmark marca = FQuery->GetBookmark();
        FQuery->DisableControls();
        // Positions start at 1 and both ends are clamped: 251 to 500 over 400 records gives the
        // 150 rows from 251 to 400, and a range of 0 to 0 gives a packet without rows.
        for (int pos = std::max(1, pMinimo); pos <= pMaximo && pos <= FQuery->RecordCount(); ++pos) {
            FQuery->setRecNo(pos);
            VariantArray fila;
            fila.reserve(campos.size());
            for (const data::Field* f : campos) fila << f->Value();
            packet.rows << fila;
        }
        if (marca >= 0 && FQuery->BookmarkValid(marca)) FQuery->GotoBookmark(marca);
        FQuery->EnableControls();
        return data::packetToXml(packet);
    } catch (...) {
        FQuery->EnableControls();
        return QString();
    }
}

// Fixes the figures of this start in FInicio and starts worker 1. They are kept there because the
// event loop may run between two starts, and FNumeroHilos can change before the last one.
void TmvProcesoClient::FIniciarHilos() {
    const bool abierta = FQuery->Active();
    const int registros = abierta ? FQuery->RecordCount() : 0;
    const int porHilo = registrosPorHilo(registros, FNumeroHilos, abierta);
    mvLog().Add(QStringLiteral("Hilos de Ejecución: ") + QString::number(FNumeroHilos));
    mvLog().Add(QStringLiteral("Registros por Hilo: ") + QString::number(porHilo));
    // Drops the workers of an earlier run; left in the list, their results would be added to this
    // run's.
    FLiberarHilos();

    FInicio = std::make_unique<Inicio>();
    Inicio& ini = *FInicio;
    ini.abierta = abierta;
    ini.registros = registros;
    ini.porHilo = porHilo;
    ini.total = FNumeroHilos;
    ini.conLlave = !FLlaveHilos.isEmpty();
    // Kept in FInicio from one start to the next, since the key ranges are asked for one worker
    // after another from the same object.
    ini.campos.setDataset(FQuery.get())
        .setCamposLlave(FLlaveHilos)
        .setRegistrosPorHilo(porHilo)
        .setNumHilos(FNumeroHilos);
    ini.campos.setMvDevLog(&mvLog());
    FIniciando = true;
    FIniciarHilo(1);
}

// Creates, fills and starts worker i, counted from 1, then arranges the next one. It is a chain of
// calls and not a loop, so that a timer can carry it on and the window stays alive between two
// starts.
void TmvProcesoClient::FIniciarHilo(int i) {
    Inicio& ini = *FInicio;
    const bool abierta = ini.abierta;
    const int registros = ini.registros;
    const int porHilo = ini.porHilo;
    const bool conLlave = ini.conLlave;
    const int total = ini.total;
    TCampos& campos = ini.campos;
    {
        auto hilo = std::make_unique<TmvThread>(this, i, contextoHilo(), FDataIn);
        RangoHilo rango;
        // With a key, the limits come from TCampos, which is asked in worker order. Without one,
        // the rows are divided by position alone. A single worker takes 1 to the record count, and
        // an empty or closed query leaves the range as constructed, with a warning in the log.
        if (conLlave && FNumeroHilos > 1) {
            campos.setThreadId(i);
            campos.GetNextMaxMin();
            rango = RangoHilo{campos.Minimo(), campos.Maximo()};
        } else if (FNumeroHilos > 1) {
            rango = rangoPorPosicion(i, FNumeroHilos, porHilo, registros);
        } else if (abierta && !FQuery->IsEmpty()) {
            rango = RangoHilo{1, registros};
        } else {
            mvLog().Add(QStringLiteral("Warning: FQuery a procesar vacio"));
        }

        QString xml;
        if (FEnviaXMLData) {
            mvLog().Add(QStringLiteral("XML Data incluido. desde (") + QString::number(rango.minimo) +
                        QStringLiteral(") hasta (") + QString::number(rango.maximo) + QStringLiteral(")"));
            xml = xmlDelRango(rango.minimo, rango.maximo);
        }
        // The special parameters are appended behind the process's own data, as text made of tag
        // and value, such as "<%__SESSIONID%>123". They must be in place before start(), because
        // the worker reads this array from its own thread.
        Variant& in = hilo->ThDataIn;
        TmvParametros::IncludeSpecialParam(ParamTag::ThreadId, QString::number(i), in);
        TmvParametros::IncludeSpecialParam(ParamTag::SessionId, QString::number(FInSessionID), in);
        TmvParametros::IncludeSpecialParam(ParamTag::IdxMinimo, QString::number(rango.minimo), in);
        TmvParametros::IncludeSpecialParam(ParamTag::IdxMaximo, QString::number(rango.maximo), in);
        TmvParametros::IncludeSpecialParam(ParamTag::DebugMode, unoCero(FDebugMode), in);
        TmvParametros::IncludeSpecialParam(ParamTag::Sql, FStConsulta, in);
        TmvParametros::IncludeSpecialParam(ParamTag::Trx, unoCero(FManejaTrx), in);
        TmvParametros::IncludeSpecialParam(ParamTag::ProgressBuffer, QString::number(FProgressBuffer), in);
        TmvParametros::IncludeSpecialParam(ParamTag::LogCache, unoCero(FManejaLogCache), in);
        // Added even when FEnviaXMLData is off, with empty text: ExtractSpecialParam answers
        // "NULL" for an element that holds the tag alone.
        TmvParametros::IncludeSpecialParam(ParamTag::XmlDada, xml, in);

        QString envio = QStringLiteral("Enviando hilo #") + QString::number(i) + QStringLiteral(" [") +
                        QString::number(rango.minimo) + QLatin1Char(',') + QString::number(rango.maximo) +
                        QLatin1Char(']');
        // Both ends belong to the range: [251,500] gives 500 - 251 + 1 = 250 rows.
        if (conLlave)
            envio += QStringLiteral(" Cantidad=") + QString::number(rango.maximo - rango.minimo + 1);
        mvLog().Add(envio);

        // The unique pointer is moved into the list on the next line, so the start and the
        // connection below need this plain one.
        TmvThread* iniciado = hilo.get();
        // Listed before it starts, so that HayHilosEnEjecucion counts it from its first moment. A
        // worker that ends before its signal is connected is noticed by the check at the end of
        // FHilosIniciados.
        FlstThreads.push_back(std::move(hilo));
        iniciado->start(QThread::HighPriority);
        // its end arrives on this thread; the last one ends the run
        QObject::connect(iniciado, &QThread::finished, this, [this] { FHiloTermino(); });

        // A range that ends at the last row leaves nothing for further workers. If 4 were planned
        // for 1000 rows and worker 3 ends at 1000, the number drops to 3 and the fourth is not
        // started. This is also where a single worker over an open query with rows finishes the
        // start.
        if (abierta && FQuery->RecordCount() == rango.maximo) {
            if (i < FNumeroHilos) {
                FNumeroHilos = limitarNumHilos(i, CantHilosPermitidos());
                mvLog().Add(QStringLiteral("Numero de hilos modificado: ") + QString::number(FNumeroHilos));
            }
            FHilosIniciados();
            return;
        }
    }
    // Compares with the number planned at the start; it is reached, for example, by a single
    // worker without an open query.
    if (i >= total) {
        FHilosIniciados();
        return;
    }
    // The spacing spreads the workers' logins; the window goes on meanwhile.
    if (FEsperaEntreHilos > 0)
        QTimer::singleShot(FEsperaEntreHilos, this, [this, i] {
            if (FEnCurso) FIniciarHilo(i + 1);
        });
    else
        FIniciarHilo(i + 1);
}

// False for an empty list, and possibly false between two starts when the first workers were
// quick; FHiloTermino therefore tests FIniciando as well.
bool TmvProcesoClient::HayHilosEnEjecucion() const {
    for (const auto& hilo : FlstThreads)
        if (!hilo->Terminado()) return true;
    return false;
}

// Used when the window closes: asks the server to cancel, gives the workers pEsperaMs to end by
// themselves and then cuts their calls. During the start calls there is no worker to wait for, so
// these are cut at once.
void TmvProcesoClient::CancelarYAbandonar(int pEsperaMs) {
    if (FHiloInicio) {
        FCortarInicio(true);
        return;
    }
    if (!HayHilosEnEjecucion()) return;
    // the request itself may not hold the window either
    solicitarCancelacion(std::min<qint64>(1000, FVigia.shortCallTimeoutMs()));
    QTimer::singleShot(pEsperaMs, this, [this] {
        // The workers may have ended in the meantime, and then there is nothing to cut. Because
        // this is the timer's context object, the check does not run at all if the client is
        // destroyed first.
        if (!HayHilosEnEjecucion() || FAbandonado) return;
        // Makes FTerminarProceso report a cancelled run without errors and leave the form
        // connection's calls cut.
        FAbandonado = true;
        mvLog().Add(QStringLiteral("Proceso abandonado: cancelado al cerrar"));
        if (FLlamadasHilos) FLlamadasHilos->abort();
        if (FDcomCnctionBASE) FDcomCnctionBASE->callControl()->abort();
        if (TEstTimer* t = UEstProc::gEstTimer()) t->CortarSondeo();
    });
}

// Joins the workers' results: one failure makes the run's result 1, one cancelled worker makes the
// run cancelled, and the record counts are added up. It starts from zero, so values stored earlier
// in the run do not remain.
void TmvProcesoClient::FConsolidarHilos() {
    FInResultado = 0;
    FProcesoCancelado = false;
    FTotalRegistros = 0;
    FStError.clear();
    QStringList distintos;
    bool erroresEnLog = false;
    for (const auto& hilo : FlstThreads) {
        if (hilo->ThInResult != 0) FInResultado = 1;
        erroresEnLog = erroresEnLog || (hilo->ThInResult == 0 && hilo->ThErroresEnLog);
        // Workers often fail for the same reason, so equal texts are kept once, without regard to
        // case: "Error A", "error a" and "Error B" give two lines. An empty text is an entry too,
        // so workers without errors leave "\r\n" in FStError; success is read from FInResultado.
        const bool repetido = std::any_of(distintos.cbegin(), distintos.cend(), [&](const QString& t) {
            return t.compare(hilo->ThStError, Qt::CaseInsensitive) == 0;
        });
        if (!repetido) distintos << hilo->ThStError;
        if (!hilo->ThLog.isEmpty())
            mvLog().AttachLog(QStringLiteral("Thread#") + QString::number(hilo->ThreadId()) +
                              QStringLiteral(" (Session=") + QString::number(FInSessionID) +
                              QStringLiteral(")") + QLatin1Char('\r') + hilo->ThLog);
        mvLog().AppendErrors(hilo->thXMLErrors);
        if (hilo->Cancelado()) FProcesoCancelado = true;
        FTotalRegistros += hilo->TotalRegistros();
    }
    for (const QString& t : distintos) FStError += t + QStringLiteral("\r\n");
    FErroresEnLog = erroresEnLog;
    // Tells the server that the session's process is closed, with the session number as the one
    // element of the data. It is sent after the loop, when the workers have ended.
    FmvDCOM->setDataIn(Variant(VariantArray{Variant(int(FInSessionID))}));
    FmvDCOM->ExecRemoteFunction(protocol::function::CerrarProceso);
}

// Brings the workers' output to the form. One worker's array becomes the run's, and its parameter
// list, if it has one, replaces mvParams(). Several are merged here when there is no
// OnConsolidate; with a handler, it is called for each worker in start order.
void TmvProcesoClient::FEnviarEventoConsolidacion() {
    FDataOut = emptyArray();
    if (FlstThreads.size() == 1) {
        FDataOut = FlstThreads.front()->ThDataOut;
        if (TmvDCOM::ContieneParams(FDataOut)) mvParams().Clear().AssignFromVarArray(FDataOut);
    } else if (!OnConsolidate) {
        // Without a handler the values the workers return reach the form all the same: each name
        // takes the first non-empty value, in start order.
        bool hayListas = false;
        TmvParametros lista;
        for (const auto& hilo : FlstThreads) {
            if (!TmvDCOM::ContieneParams(hilo->ThDataOut)) continue;
            // Emptied at the first worker that returns a list, not before, so that the parameters
            // sent remain when none of them does.
            if (!hayListas) mvParams().Clear();
            hayListas = true;
            lista.AssignFromVarArray(hilo->ThDataOut);
            for (int i = 0; i < lista.Count(); ++i) {
                const TmvParametro* p = lista.ByIndex(i);
                const TmvParametro* actual = mvParams().FgetParametro(p->Nombre());
                // If worker 1 returns TOTAL as "", worker 2 as 5 and worker 3 as 7, the form gets
                // 5: the empty text gives way, and a value once found is not replaced.
                if (!actual || valorVacio(actual->Valor())) mvParams().SetParam(p->Nombre(), p->Valor());
            }
        }
    }
    if (!OnConsolidate) return;
    TmvParametros lista;
    for (const auto& hilo : FlstThreads) {
        lista.AssignFromVarArray(hilo->ThDataOut);
        // An array that is not a packed list is handed over as it is, with an empty list beside
        // it. Otherwise the handler gets the list and an empty array, and what it changes in the
        // list is packed back into the worker's output.
        if (lista.Count() == 0) {
            OnConsolidate(*this, hilo->ThreadId(), hilo->ThDataOut, lista);
        } else {
            Variant vacio = emptyArray();
            OnConsolidate(*this, hilo->ThreadId(), vacio, lista);
            Variant empacado;
            lista.AssignToVarArray(empacado);
            hilo->ThDataOut = empacado;
        }
    }
}

// Destroys the workers, so it is called when none runs: before the first start, at the end of a
// run and in the destructor, which an exception must not leave.
void TmvProcesoClient::FLiberarHilos() {
    try {
        FlstThreads.clear();
    } catch (...) {
        // A worker that cannot be freed is left to the process's end.
    }
}

void TmvProcesoClient::SolicitarCancelacion() {
    solicitarCancelacion(FVigia.shortCallTimeoutMs());
}

// Takes one of three ways: during the start calls it marks the start as cut; during a run it sends
// the request from a helper thread; otherwise, or when no twin can be had, it makes a short call
// on this thread. Failures are not passed on to the caller.
void TmvProcesoClient::solicitarCancelacion(qint64 pEsperaMs) {
    // no worker started yet: the start's calls are cut, the server has nothing to cancel
    if (FHiloInicio) {
        FCortarInicio(false);
        return;
    }
    try {
        mvLog().Add(QStringLiteral("Solicita Cancelación: ") + QString::number(FInSessionID));
        if (FEnCurso && FDcomCnctionBASE && FDcomCnctionBASE->Connected()) {
            // the one out asks the same
            if (FHiloCancelacion) return;
            // During a run the request goes out on a thread of its own, through a twin of the form's
            // connection: not even its short call may hold the window on a silent server.
            FLlamadasCancelacion = std::make_shared<rpc::CallControl>();
            // This twin has a call control of its own, so cutting the workers' calls does not cut
            // the request for cancellation, nor the other way round.
            std::shared_ptr<rpc::DCOMConnection> gemela = FDcomCnctionBASE->twin(FLlamadasCancelacion);
            if (gemela) {
                gemela->setCallTimeout(pEsperaMs);
                const int sesion = int(FInSessionID);
                FHiloCancelacion.reset(QThread::create([this, gemela, sesion] {
                    int rc = 0;
                    QString error;
                    try {
                        // A separate envelope, built on the helper thread: FmvDCOM, with its
                        // parameters and log, stays in use on the window's thread.
                        TmvDCOMClient sobre(gemela.get());
                        sobre.mvParams().SetParam(QStringLiteral("gInSesionID"), Variant(sesion));
                        rc = sobre.ExecRemoteFunction(QStringLiteral("&SolicitarCancelacion"));
                        error = sobre.StError();
                    } catch (...) {
                        // Cancelling is a request; the run goes on either way.
                    }
                    // Result and text travel back by value, and cancelacionTerminada writes the
                    // log and frees the thread on the client's own thread.
                    QMetaObject::invokeMethod(
                        this, [this, rc, error] { cancelacionTerminada(rc, error); }, Qt::QueuedConnection);
                }));
                FHiloCancelacion->start();
                return;
            }
        }
        // a short call: a silent server must not hold the window for the run's call time-out
        std::optional<rpc::CallTimeoutScope> corto;
        if (FDcomCnctionBASE) corto.emplace(*FDcomCnctionBASE, pEsperaMs);
        // The form's envelope may still hold parameters of an earlier call, which must not go out
        // with this request.
        FmvDCOM->mvParams().Clear();
        FmvDCOM->mvParams().SetParam(QStringLiteral("gInSesionID"), Variant(int(FInSessionID)));
        if (FmvDCOM->ExecRemoteFunction(QStringLiteral("&SolicitarCancelacion")) != 0)
            mvLog().Add(FmvDCOM->StError());
    } catch (...) {
        // Cancelling is a request; the run goes on either way.
    }
}

// Frees the helper thread, which makes room for another request, as solicitarCancelacion sends
// none while one is out. A call that raised comes back with result 0 and adds nothing to the log.
void TmvProcesoClient::cancelacionTerminada(int pResultado, const QString& pError) {
    if (FHiloCancelacion) {
        FHiloCancelacion->wait();
        FHiloCancelacion.reset();
    }
    if (pResultado != 0) mvLog().Add(pError);
}

// Blocks until the helper thread has ended, cutting its calls on the way. The destructor needs
// this before anything else, because the thread's function still holds this.
void TmvProcesoClient::esperarCancelacion() {
    if (!FHiloCancelacion) return;
    // cut repeatedly: a call that was just starting may need a second abort
    while (!FHiloCancelacion->wait(50))
        if (FLlamadasCancelacion) FLlamadasCancelacion->abort();
    FHiloCancelacion.reset();
}

void TmvProcesoClient::ActualizarEstado() {
    UEstProc::ActualizarEstado(FDcomCnctionBASE, qint16(GetInCodiEmpr()), FInSessionID, FBarra,
                               FLblInformacion, fLblTiempo, FLblItemActual, FDtHorInic, FlblSubProceso);
}

// Acts on the client's own progress view; a bar supplied through setBarraProgreso is the form's to
// show and hide. A view already visible is not shown a second time.
void TmvProcesoClient::ShowBarraDeProgreso(QObject* pParent, bool pShow) {
    if (!FEsBarraProgresoInterna) return;
    if (!pShow) {
        FmvfrmProgreso->Cerrar();
        return;
    }
    if (!FmvfrmProgreso->Visible()) FmvfrmProgreso->Mostrar(pParent);
}

// Title and definition are written again here because Procesar clears the definition at the start
// of a run, and the form may have changed either since then.
void TmvProcesoClient::GenerarReporteErrores(data::ClientDataSet* pQryGnEmpre) {
    gDtmLibre().gStTituloRpt = FStTituloRpt;
    gDtmLibre().gStRptDefinicion = FStDefinicRpt;
    gDtmLibre().GenerarRptError(FInSessionID, pQryGnEmpre, true);
}

// ---- Debug menu actions -------------------------------------------------------------------------

void TmvProcesoClient::AlternarDebug() {
    SetDebugMode(!FDebugMode);
}

void TmvProcesoClient::AbrirArchivoLog() {
    try {
        // Given when the log has no program yet, so that a name set earlier is kept.
        if (mvLog().CodPrograma().isEmpty()) mvLog().setCodPrograma(FStNombProg);
        mvLog().openLogFile();
    } catch (const std::exception& e) {
        ui::dialogs().ShowMessage(ui::Application::messageOf(e));
    }
}

// The current number is offered as the default. Text that is not a whole number, such as "4x",
// changes nothing; a valid one still passes through the limit in setNumHilos.
void TmvProcesoClient::PedirNumeroHilos() {
    const QString texto = ui::dialogs().InputBox(QStringLiteral("Threads"), QStringLiteral("Num.Threads"),
                                                 QString::number(FNumeroHilos));
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (ok) setNumHilos(n);
}

}  // namespace veltra::process
