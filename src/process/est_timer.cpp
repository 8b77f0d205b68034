/*
 * Shows the progress of a process run by reading its status row and painting it on labels and a
 * gauge. ActualizarEstado, the timer's tick and RegistrarProceso go through refrescar, which reads
 * either in the calling thread (ActEstado) or on a thread of its own (lanzarSondeo, answered in
 * sondeoTerminado). Both ways end in leer, which turns the row into plain values, and mostrar,
 * which paints them. Inicializar comes first, as it chooses local or remote mode and sets the
 * total and colour step. FGeneracion ties a background read to the display it was started for:
 * once the number has moved on, its result is dropped.
 */
#include "process/est_timer.h"

#include "library/dtm_gn_libre.h"
#include "platform/data/client_dataset.h"
#include "platform/error.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "process/remaining_time.h"
#include "protocol/remote_names.h"

#include <QCoreApplication>
#include <QThread>
#include <cmath>
#include <optional>

namespace veltra::process {

namespace {

const QString kProveedor = QStringLiteral("DtsPGnRgpro");

void setCaption(TmvLabel* l, const QString& text) {
    if (l) l->setCaption(text);
}

// The status rows of a run through a connection's provider: parameters created on first use in
// their order, only the first two set.
void abrirFilas(data::ClientDataSet& cds, rpc::DCOMConnection& conn, qint16 empresa, qint32 sesion) {
    cds.Close();
    cds.setRemoteServer(&conn.Provider());
    cds.setProviderName(kProveedor);
    data::Params& params = cds.GetParams();
    // statusRows uses one dataset for refresh after refresh, so this test keeps a later one from
    // adding the four parameters again. The read on a thread starts with a new dataset and creates
    // them each time.
    if (params.isEmpty()) {
        params.CreateParam(data::FieldType::SmallInt, QStringLiteral("PSM_COD_EMPR"));
        params.CreateParam(data::FieldType::Integer, QStringLiteral("PIN_RMT_IPRO"));
        params.CreateParam(data::FieldType::String, QStringLiteral("PST_COD_PROG"));
        params.CreateParam(data::FieldType::String, QStringLiteral("PST_COD_USUA"));
    }
    params.ParamByName(QStringLiteral("PSM_COD_EMPR")).setValue(Variant::smallInt(empresa));
    params.ParamByName(QStringLiteral("PIN_RMT_IPRO")).setValue(Variant(int(sesion)));
    cds.Open();
}

dt::TDateTime fechaServidor(rpc::DCOMConnection& conn) {
    VariantArray args;
    return conn.AppServer().invoke(protocol::method::BuscarFechaServidor, args).toDateTime();
}

// The row the display shows (the one whose RES_RGPR is the key, when one is given); the clock is
// read only when the row shows progress.
TEstTimer::Lectura leer(data::ClientDataSet* rows, const QString& clave,
                        const std::function<dt::TDateTime()>& reloj) {
    // The result has three stages: no row (fila false), a row without progress (hechos 0 or less,
    // the other values left at their defaults), and a full reading. mostrar paints only the last.
    TEstTimer::Lectura l;
    if (!rows || rows->IsEmpty()) return l;
    l.fila = true;
    if (!text::trim(clave).isEmpty())
        rows->Locate(QStringLiteral("RES_RGPR"), Variant(clave), data::LocateOptions{true, false});
    const data::Field& nroRegi = rows->FieldByName(QStringLiteral("NRO_REGI"));
    l.hechos = nroRegi.IsNull() ? 0 : nroRegi.AsInteger();
    if (l.hechos <= 0) return l;
    const data::Field& codEmpl = rows->FieldByName(QStringLiteral("COD_EMPL"));
    l.codEmpl = codEmpl.AsString();
    l.codEmplValor = codEmpl.IsNull() ? 0 : codEmpl.AsFloat();
    l.nomEmpl = rows->FieldByName(QStringLiteral("NOM_EMPL")).AsString();
    const data::Field& numRgpr = rows->FieldByName(QStringLiteral("NUM_RGPR"));
    l.total = numRgpr.IsNull() ? 0 : numRgpr.AsFloat();
    l.desRgpr = rows->FieldByName(QStringLiteral("DES_RGPR")).AsString();
    // Read last, so a failure to get the clock raises before anything is painted and the display
    // keeps its previous values.
    l.ahora = reloj();
    return l;
}

}  // namespace

// One refresh out on its thread: what it reads with, and what it brings back.
struct TEstTimer::Sondeo {
    // The main thread fills the fields down to generacion before the thread starts; the thread
    // then writes the rest and hands the object back with a queued call. The two sides never use
    // it at the same time, so it has no lock.
    std::unique_ptr<rpc::DCOMConnection> conexion;
    qint16 empresa = 0;
    qint32 sesion = 0;
    QString clave;
    quint64 generacion = 0;
    Lectura lectura;
    std::exception_ptr falla;
    QString mensaje;
    bool sinRespuesta = false;
};

TEstTimer::TEstTimer(QObject* parent) : QObject(parent) {
    FTimer.setInterval(kIntervalo);
    FTimer.setSingleShot(false);
    connect(&FTimer, &QTimer::timeout, this, &TEstTimer::TimerActualizar);
}

TEstTimer::~TEstTimer() {
    // The thread posts its result to this object, so it must have ended before the object goes. Qt
    // discards a call that is already queued for a destroyed receiver.
    esperarSondeo();
}

void TEstTimer::Inicializar(TmvGauge* pBarra, int pInCantReg, TmvLabel* pLblInformacion, TmvLabel* pLblTiempo,
                            TmvLabel* pLblItemActual, TmvLabel* pLblDesProc, bool pBoLocal) {
    ++FGeneracion;
    FTiempoMostrado.invalidate();
    FBoLocal = pBoLocal;
    // Only the chosen mode's dataset is replaced. A new local one has no fields yet, so statusRows
    // answers nullptr until RegistrarProceso builds it.
    if (FBoLocal) {
        FKdsGnRgpro = std::make_unique<data::ClientDataSet>();
        FKdsGnRgpro->setName(QStringLiteral("KdsGnRgpro"));
    } else {
        FCdsGnRgpro = std::make_unique<data::ClientDataSet>();
        FCdsGnRgpro->setName(QStringLiteral("CdsGnRgpro"));
    }
    FCantRegis = pInCantReg;
    if (pBarra) FBarra = pBarra;
    if (pLblInformacion) FLblInfo = pLblInformacion;
    if (pLblTiempo) FLblTiempo = pLblTiempo;
    if (pLblItemActual) FLblItemActual = pLblItemActual;
    if (pLblDesProc) FLblDesProc = pLblDesProc;

    setCaption(FLblInfo, QString());
    setCaption(FLblTiempo, QStringLiteral("0D:0H:0M:0S"));
    setCaption(FLblItemActual, QStringLiteral("0 de ") + QString::number(FCantRegis));
    // Tests the argument, not the member: a label kept from an earlier call keeps its text until a
    // row brings a description.
    if (pLblDesProc) pLblDesProc->setCaption(QStringLiteral("Procesando..."));

    FCodEmpl = 0;
    FColorRojo = 0;
    FColorVerde = 255;
    if (FBarra) {
        FBarra->setMaxValue(FCantRegis);
        FBarra->setProgress(0);
        FBarra->setForeColor(GaugeColor{0, 255, 0});
    }
    // Half of the run walks red up to full, the other half walks green down to nothing.
    FPasosDeColor = FCantRegis > 0 ? 255.0 / (double(FCantRegis) / 2.0) : 0.0;
}

void TEstTimer::ActualizarEstado(rpc::DCOMConnection* pDcomClient, qint16 pSmCodEmpr, qint32 pInSessionID,
                                 TmvGauge* pBarra, TmvLabel* pLblInformacion, TmvLabel* pLblTiempo,
                                 TmvLabel* pLblItemActual, dt::TDateTime pDtHorInic, TmvLabel* pLblDesProc,
                                 const QString& pStResRgpr) {
    // All arguments are stored before the refresh because the later ticks call refrescar with
    // nothing but these members.
    FDComCnction = pDcomClient;
    FCodEmpr = pSmCodEmpr;
    FInSessionID = pInSessionID;
    if (pBarra) FBarra = pBarra;
    if (pLblInformacion) FLblInfo = pLblInformacion;
    if (pLblTiempo) FLblTiempo = pLblTiempo;
    if (pLblItemActual) FLblItemActual = pLblItemActual;
    if (pLblDesProc) FLblDesProc = pLblDesProc;
    FDtHorInic = pDtHorInic;
    // Stopped during the refresh because mostrar runs the event loop, where a tick could start a
    // second refresh inside this one. Starting it again afterwards also counts a full interval
    // from here. In local mode it stays stopped, and the display moves with RegistrarProceso.
    FTimer.stop();
    FStKeyPrg = pStResRgpr;
    try {
        refrescar();
    } catch (...) {
        if (!FBoLocal) FTimer.start();
        throw;
    }
    if (!FBoLocal) FTimer.start();
}

void TEstTimer::refrescar() {
    // Without a live connection the direct path is taken even in asynchronous mode, so that a
    // missing connection raises its error to the caller.
    if (FAsincrono && !FBoLocal && FDComCnction && FDComCnction->Connected()) {
        lanzarSondeo();
        return;
    }
    const rpc::CallControl* llamadas =
        FDComCnction && !FBoLocal ? FDComCnction->callControl().get() : nullptr;
    // The count tells a silent server from other failures. If it goes from 3 to 4 during the
    // refresh, a call went unanswered and the message is kept in FUltimaFalla; if it is still 3,
    // the error goes on to the caller. With no short time-out set, every error goes on.
    const quint64 sinRespuesta = llamadas ? llamadas->unansweredCalls() : 0;
    try {
        ActEstado();
        FUltimaFalla.clear();
    } catch (const Error& e) {
        // The first failure ends the refresh, so a new unanswered call is the one that failed.
        if (FTiempoLlamada <= 0 || !llamadas || llamadas->unansweredCalls() == sinRespuesta) throw;
        FUltimaFalla = e.message();
    }
}

data::ClientDataSet* TEstTimer::statusRows() {
    if (FBoLocal) {
        if (!FKdsGnRgpro || !FKdsGnRgpro->Active() || !FKdsGnRgpro->FindField(QStringLiteral("COD_EMPL")))
            return nullptr;
        return FKdsGnRgpro.get();
    }
    if (!FCdsGnRgpro) FCdsGnRgpro = std::make_unique<data::ClientDataSet>();
    data::ClientDataSet& cds = *FCdsGnRgpro;
    cds.Close();
    if (!FDComCnction) throw Error(QStringLiteral("No se ha definido la conexión del estado del proceso"));
    std::optional<rpc::CallTimeoutScope> corto;
    // The scope object lives until the function returns, so the short time-out covers the opening
    // of the rows. At 0 none is made and the connection's own time-out applies.
    if (FTiempoLlamada > 0) corto.emplace(*FDComCnction, FTiempoLlamada);
    abrirFilas(cds, *FDComCnction, FCodEmpr, FInSessionID);
    return &cds;
}

dt::TDateTime TEstTimer::ahora() {
    if (FBoLocal || !FDComCnction) return dt::now();
    std::optional<rpc::CallTimeoutScope> corto;
    // The scope made in statusRows has ended by the time leer asks for the clock, so this call
    // needs one of its own.
    if (FTiempoLlamada > 0) corto.emplace(*FDComCnction, FTiempoLlamada);
    return fechaServidor(*FDComCnction);
}

void TEstTimer::ActEstado() {
    // Refreshes at least the pause apart keep repeated requests from flooding the server; one
    // asked sooner runs when the pause is over, and the window goes on meanwhile.
    if (!FBoLocal && FUltimaRemota.isValid() && FUltimaRemota.elapsed() < 2 * FPausaRefresco) {
        // One postponed refresh stands for all those asked meanwhile. With the default pause the
        // least gap is 2 * 666 = 1332 ms, so a request 500 ms after the last refresh waits 832 ms.
        if (!FDiferida) {
            FDiferida = true;
            // FTimer is the context object, so the shot is cancelled when this object is
            // destroyed. Stopping FTimer does not cancel it, which is why the lambda asks
            // FSigueActivo first.
            QTimer::singleShot(int(2 * FPausaRefresco - FUltimaRemota.elapsed()), &FTimer, [this] {
                FDiferida = false;
                // as a tick: nothing may leave a timer's slot
                if (!FSigueActivo || FSigueActivo()) TimerActualizar();
            });
        }
        return;
    }
    mostrar(leer(statusRows(), FStKeyPrg, [this] { return ahora(); }));
    // Reached only when the read and the painting raised nothing, so a failed refresh does not
    // postpone the next one. lanzarSondeo counts from the start of its read instead.
    if (!FBoLocal) FUltimaRemota.start();
}

void TEstTimer::mostrar(const Lectura& l) {
    if (!l.fila || l.hechos <= 0) return;
    const int hechos = l.hechos;
    setCaption(FLblInfo, l.codEmpl + QLatin1Char(' ') + text::trim(l.nomEmpl));
    // When the run was started without a count, the gauge's maximum serves as the total for the
    // remaining time.
    const int deTotal = FCantRegis > 0 ? FCantRegis : (FBarra ? FBarra->MaxValue() : 0);
    // Date differences are in days, so 86400 turns them into seconds: 0.01 becomes 864.
    setCaption(FLblTiempo, library::TDtmGnLibre::TimeEllapsed(FDtHorInic, l.ahora) +
                               remainingText((l.ahora - FDtHorInic) * 86400.0, hechos, deTotal));
    FTiempoMostrado.start();
    // A total in the row overrides the one given to Inicializar. This comes before the item label
    // and the colour, which both use the new value.
    if (l.total > 0 && int(l.total) != FCantRegis) {
        FCantRegis = int(l.total);
        if (FBarra) FBarra->setMaxValue(FCantRegis);
    }
    if (FLblDesProc) {
        const QString des = text::trim(l.desRgpr);
        if (!des.isEmpty()) FLblDesProc->setCaption(des);
    }
    if (FBarra) FBarra->setProgress(hechos);
    setCaption(FLblItemActual,
               QString::number(hechos) + QStringLiteral(" de ") + QString::number(FCantRegis));
    // Each refresh shown moves the colour by one step, whatever the number of items since the
    // last. For 100 items the step is 255 / 50 = 5.1: with one refresh per item, red reaches 255
    // at item 50 (exactly half still counts as the first half) and green falls from item 51 to 0
    // at item 100.
    const int maximo = FBarra ? FBarra->MaxValue() : FCantRegis;
    if (maximo > 0 && double(hechos) / double(maximo) > 0.5)
        FColorVerde = std::max(0.0, FColorVerde - FPasosDeColor);
    else
        FColorRojo = std::min(255.0, FColorRojo + FPasosDeColor);
    if (FBarra) {
        FBarra->setForeColor(GaugeColor{int(std::lround(FColorRojo)), int(std::lround(FColorVerde)), 0});
        FBarra->Repaint();
    }
    // Lets the window repaint while the main thread is busy. It can also run slots that call back
    // into this object, so code after it must not rely on members read before it.
    QCoreApplication::processEvents();
    FCodEmpl = l.codEmplValor;
}

void TEstTimer::setAsincrono(bool on) {
    // A new control for each time the mode is turned on, so UltimaRespuestaMs does not report an
    // answer from an earlier run.
    if (on && !FAsincrono) FLlamadasSondeo = std::make_shared<rpc::CallControl>();
    // The thread is not stopped here. It runs to its end, and sondeoTerminado then joins it and
    // drops what it read.
    if (!on) ++FGeneracion;
    FAsincrono = on;
}

qint64 TEstTimer::UltimaRespuestaMs() const {
    return FLlamadasSondeo ? FLlamadasSondeo->lastAnswerMs() : 0;
}

void TEstTimer::CortarSondeo() {
    // Acts on the control given to the twins, not on the run's own connection. lanzarSondeo
    // replaces an aborted control, so later refreshes can go out again.
    if (FSondeo && FLlamadasSondeo) FLlamadasSondeo->abort();
}

void TEstTimer::lanzarSondeo() {
    // the one out covers this one
    if (FSondeo) return;
    // the same pause keeps a clerk's repeated clicks from flooding the server, now between starts
    if (FUltimaRemota.isValid() && FUltimaRemota.elapsed() < FPausaRefresco) {
        // Here the gap is a single pause: a request 200 ms after the last start waits 666 - 200 =
        // 466 ms.
        if (!FDiferida) {
            FDiferida = true;
            QTimer::singleShot(int(FPausaRefresco - FUltimaRemota.elapsed()), &FTimer, [this] {
                FDiferida = false;
                if (!FSigueActivo || FSigueActivo()) TimerActualizar();
            });
        }
        return;
    }
    if (!FLlamadasSondeo || FLlamadasSondeo->aborted())
        FLlamadasSondeo = std::make_shared<rpc::CallControl>();
    auto s = std::make_shared<Sondeo>();
    s->conexion = FDComCnction->twin(FLlamadasSondeo);
    // FSondeo is not set yet, so without a twin this refresh is skipped and the next one is free
    // to try again.
    if (!s->conexion) return;
    if (FTiempoLlamada > 0) s->conexion->setCallTimeout(FTiempoLlamada);
    s->empresa = FCodEmpr;
    s->sesion = FInSessionID;
    s->clave = FStKeyPrg;
    s->generacion = FGeneracion;
    FSondeo = s;
    FUltimaRemota.start();
    // FHiloSondeo is empty at this point, because the places that clear FSondeo also wait for the
    // thread and release it. That matters, as destroying a QThread that still runs aborts the
    // program. The lambda uses this only as the receiver of the queued call.
    FHiloSondeo.reset(QThread::create([this, s] {
        const std::shared_ptr<rpc::CallControl> llamadas = s->conexion->callControl();
        const quint64 sinRespuesta = llamadas->unansweredCalls();
        try {
            // Local to the try block, so the dataset is gone before the connection it reads
            // through is released below.
            data::ClientDataSet cds;
            abrirFilas(cds, *s->conexion, s->empresa, s->sesion);
            s->lectura = leer(&cds, s->clave, [&] { return fechaServidor(*s->conexion); });
        } catch (const std::exception& e) {
            // An exception leaving the thread's function would end the program, so it is carried
            // to the main thread and raised there.
            s->falla = std::current_exception();
            s->mensaje = ui::Application::messageOf(e);
            s->sinRespuesta = llamadas->unansweredCalls() != sinRespuesta;
        } catch (...) {
            s->falla = std::current_exception();
        }
        // Released on this thread and before the result is posted, so the main thread does not
        // wait for the connection to be torn down.
        s->conexion.reset();
        QMetaObject::invokeMethod(
            this, [this, s] { sondeoTerminado(s); }, Qt::QueuedConnection);
    }));
    FHiloSondeo->start();
}

void TEstTimer::sondeoTerminado(const std::shared_ptr<Sondeo>& s) {
    if (s != FSondeo) return;
    // Cleared, and the thread joined, before the checks below, so that a dropped result also makes
    // room for the next refresh. The wait is short, since posting this call was the thread's last
    // act.
    FSondeo.reset();
    if (FHiloSondeo) {
        FHiloSondeo->wait();
        FHiloSondeo.reset();
    }
    // the run, or the display it was read for, is over
    if (s->generacion != FGeneracion || (FSigueActivo && !FSigueActivo())) return;
    if (s->falla) {
        // Only a silent server under the short time-out is kept quiet. Other failures reach the
        // application's handler, as they do on the direct path.
        if (s->sinRespuesta && FTiempoLlamada > 0) {
            FUltimaFalla = s->mensaje;
            return;
        }
        // as a tick: nothing may leave this slot
        try {
            std::rethrow_exception(s->falla);
        } catch (...) {
            ui::application().HandleCurrentException();
        }
        return;
    }
    FUltimaFalla.clear();
    mostrar(s->lectura);
}

void TEstTimer::esperarSondeo() {
    if (!FHiloSondeo) return;
    // cut repeatedly: a call that was just starting may need a second abort
    while (!FHiloSondeo->wait(50))
        if (FLlamadasSondeo) FLlamadasSondeo->abort();
    FHiloSondeo.reset();
    FSondeo.reset();
}

void TEstTimer::FinalizarEstado() {
    // Drops a read that is still out, without waiting for it.
    ++FGeneracion;
    FTimer.stop();
}

void TEstTimer::RegistrarProceso(const QString& pStCodUsua, const QString& pStCodProg, qint32 pInIdProc,
                                 qint16 pSmCodEmpr, double pDoCodEmpl, const QString& pStNomEmpl,
                                 qint32 pSmNroRegi, const QString& pStResRgpr, const QString& pStDesRgpr,
                                 dt::TDateTime pDtFecRgpr, qint32 pInNumRgpr) {
    if (!FBoLocal) return;
    try {
        // With a total of 0 and 40 items set by Inicializar, the row gets 40, so mostrar finds the
        // total unchanged.
        const int total = pInNumRgpr == 0 ? FCantRegis : pInNumRgpr;
        if (!FKdsGnRgpro) FKdsGnRgpro = std::make_unique<data::ClientDataSet>();
        data::ClientDataSet& kds = *FKdsGnRgpro;
        // The fields are built on the first call after Inicializar; later calls only replace the
        // row.
        if (!kds.Active() || !kds.FindField(QStringLiteral("COD_EMPL"))) {
            kds.Close();
            data::FieldDefs& defs = kds.GetFieldDefs();
            defs.Clear();
            defs.Add(QStringLiteral("RMT_IPRO"), data::FieldType::Integer)
                .Add(QStringLiteral("COD_EMPR"), data::FieldType::SmallInt)
                .Add(QStringLiteral("COD_EMPL"), data::FieldType::Float)
                .Add(QStringLiteral("NOM_EMPL"), data::FieldType::String, 128)
                .Add(QStringLiteral("NRO_REGI"), data::FieldType::Integer)
                .Add(QStringLiteral("COD_USUA"), data::FieldType::String, 8)
                .Add(QStringLiteral("COD_PROG"), data::FieldType::String, 8)
                .Add(QStringLiteral("RES_RGPR"), data::FieldType::String, 1)
                .Add(QStringLiteral("DES_RGPR"), data::FieldType::String, 255)
                .Add(QStringLiteral("FEC_RGPR"), data::FieldType::DateTime)
                .Add(QStringLiteral("NUM_RGPR"), data::FieldType::Float);
            kds.CreateDataSet();
        }
        kds.EmptyDataSet();
        // Values go in by position, so their order must match the field definitions above.
        kds.AppendRecord(VariantArray{
            Variant(int(pInIdProc)), Variant::smallInt(pSmCodEmpr), Variant(pDoCodEmpl), Variant(pStNomEmpl),
            Variant(int(pSmNroRegi)), Variant(pStCodUsua), Variant(pStCodProg), Variant(pStResRgpr),
            Variant(pStDesRgpr), Variant::date(pDtFecRgpr), Variant(double(total))});
        // Null controls keep those in use, and the default blank key makes leer take the single
        // row as it is.
        ActualizarEstado(FDComCnction, FCodEmpr, FInSessionID, nullptr, nullptr, nullptr, nullptr,
                         FDtHorInic);
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("Iniciar Registro del Proceso: ") + ui::Application::messageOf(e));
    }
}

void TEstTimer::OlvidarControles() {
    // Without this, a read still out would come back and go through the painting after its display
    // was given up. A postponed refresh may still run, and mostrar then finds each control null
    // and skips it.
    ++FGeneracion;
    FTimer.stop();
    FBarra = nullptr;
    FLblDesProc = FLblInfo = FLblTiempo = FLblItemActual = nullptr;
}

void TEstTimer::TimerActualizar() {
    try {
        // Uses the arguments stored by the last ActualizarEstado and, unlike it, leaves the timer
        // running.
        refrescar();
    } catch (...) {
        ui::application().HandleCurrentException();
    }
}

namespace UEstProc {

namespace {
// Hands out the owning pointer by reference, so Inicializar can fill it and Liberar empty it.
std::unique_ptr<TEstTimer>& instancia() {
    static std::unique_ptr<TEstTimer> timer;
    return timer;
}
}  // namespace

TEstTimer* gEstTimer() {
    return instancia().get();
}

void Inicializar(TmvGauge* pBarra, int pInCantReg, TmvLabel* pLblInformacion, TmvLabel* pLblTiempo,
                 TmvLabel* pLblItemActual, TmvLabel* pLblDesProc, bool pBoLocal) {
    if (!instancia()) instancia() = std::make_unique<TEstTimer>();
    instancia()->Inicializar(pBarra, pInCantReg, pLblInformacion, pLblTiempo, pLblItemActual, pLblDesProc,
                             pBoLocal);
}

void ActualizarEstado(rpc::DCOMConnection* pDcomClient, qint16 pSmCodEmpr, qint32 pInSessionID,
                      TmvGauge* pBarra, TmvLabel* pLblInformacion, TmvLabel* pLblTiempo,
                      TmvLabel* pLblItemActual, dt::TDateTime pDtHorInic, TmvLabel* pLblDesProc,
                      const QString& pStResRgpr) {
    // Before the first Inicializar, and again after Liberar, the call does nothing.
    if (TEstTimer* t = gEstTimer())
        t->ActualizarEstado(pDcomClient, pSmCodEmpr, pInSessionID, pBarra, pLblInformacion, pLblTiempo,
                            pLblItemActual, pDtHorInic, pLblDesProc, pStResRgpr);
}

void FinalizarEstado() {
    if (TEstTimer* t = gEstTimer()) t->FinalizarEstado();
}

void Liberar() {
    // The destructor cuts and waits for a read that is out. Pointers obtained from gEstTimer are
    // invalid afterwards; a later Inicializar creates a new timer.
    instancia().reset();
}

}  // namespace UEstProc

}  // namespace veltra::process
