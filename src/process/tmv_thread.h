// TmvThread: one worker of a process run. It opens its own connection and session on the
// application server (the nine-element login of a worker), calls the process function once for its
// record range with its input array, and keeps the answer: result code, error text, output array,
// the server's log text and XML error list, the cancellation mark and the records processed.
// A failure never escapes the thread: it becomes result 1 and an error text naming the worker.
// Threading: the main thread builds the worker and its input, then starts it; the worker reads
// only its own copy of the run's context (TmvHiloContexto) and writes only its own fields; the
// main thread reads them after Terminado() turns true (the finished() signal).
#pragma once

#include "platform/rpc/call_control.h"
#include "platform/rpc/transport_settings.h"
#include "platform/variant.h"
#include "process/tmv_proceso.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

namespace veltra::process {

class TmvProcesoClient;

// What a worker reads of its process client, copied when the worker is created so that nothing
// the main thread changes during the run reaches the worker.
struct TmvHiloContexto {
    // The form's connection: where and what to connect to. The .NET server identity of the suite's
    // connection has no counterpart on this wire, so workers do not carry it.
    QString ComputerName;
    QString ServerGUID;
    QString ServerName;
    rpc::TransportSettings Transporte;
    TregParamCNX ParamCNX;
    QString StCodiUsua;
    QString StNombProg;
    int InCodiEmpr = 0;
    // The server function; empty calls the server method Procesar directly.
    QString GenericProcesar;
    bool DebugMode = false;
    // Shared by the run's workers, so that the main thread can cut their calls short.
    std::shared_ptr<rpc::CallControl> Llamadas;
};

class TmvThread : public QThread {
  public:
    TmvThread(TmvProcesoClient* pProceso, int pThreadId, TmvHiloContexto pContexto, const Variant& pDataIn);
    ~TmvThread() override;

    int ThreadId() const { return FThreadId; }
    TmvProcesoClient* Proceso() const { return FProceso; }
    bool Cancelado() const { return ThCancelado; }
    int TotalRegistros() const { return ThTotalRegistros; }
    // The worker has left its body (successfully or not).
    bool Terminado() const { return FTerminado.load(std::memory_order_acquire); }

    // The text for the client's error list, set when the body failed (empty otherwise).
    const QString& ErrorParaLog() const { return FErrorParaLog; }

    // Inputs (written by the main thread before start) and results (read after the end).
    Variant ThDataIn;
    Variant ThDataOut;
    bool ThCancelado = false;
    int ThTotalRegistros = 0;
    int ThInResult = 0;
    QString ThStError;
    QString ThLog;
    QString thXMLErrors;
    // The server answered success but logged errors of its own (a statement not mailed, a contract
    // of another company): the run did not go well.
    bool ThErroresEnLog = false;

  protected:
    void run() override;

  private:
    void ejecutar();

    // FProceso is not owned and is never touched from the worker's thread.
    TmvProcesoClient* FProceso;
    int FThreadId;
    TmvHiloContexto FContexto;
    QString FErrorParaLog;
    std::atomic<bool> FTerminado{false};
};

}  // namespace veltra::process
