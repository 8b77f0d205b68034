#include "process/tmv_thread.h"

#include "diagnostics/tmv_dev_log.h"
#include "platform/error.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/ui/application.h"
#include "process/tmv_dcom_client.h"
#include "process/tmv_parametros.h"
#include "protocol/parameter_tags.h"
#include "protocol/program_login.h"
#include "protocol/remote_names.h"

namespace veltra::process {

namespace {

const QString kDCOM = QStringLiteral("DCOM");

// Opens the worker's own session: the connection configured like the form's, then the login of a
// worker (the ninth element "N" tells the server it is not a new program start).
void conectarDCOM(rpc::DCOMConnection& conn, const TmvHiloContexto& ctx) {
    const TregParamCNX& cnx = ctx.ParamCNX;
    conn.Close();
    conn.setTransportSettings(ctx.Transporte);
    conn.setCallControl(ctx.Llamadas);
    conn.setComputerName(ctx.ComputerName);
    conn.setServerGUID(ctx.ServerGUID);
    conn.setServerName(ctx.ServerName);
    const bool bridge = cnx.FStProtocolo != kDCOM;
    // Through the bridge the server is named by Set_Appserver below, not by the computer name.
    if (bridge) conn.setComputerName(QString());
    conn.Open();
    if (bridge) {
        VariantArray args{Variant(cnx.FStProtocolo), Variant(cnx.FStParSrv)};
        conn.AppServer().invoke(QStringLiteral("Set_Appserver"), args);
    }
    ProgramLoginRequest login = cnx.Login(ctx.StCodiUsua, ctx.InCodiEmpr, ctx.StNombProg);
    login.worker = true;
    VariantArray args{Variant(login.toArray()), Variant(), Variant(QString())};
    const int resultado = conn.AppServer().invoke(QStringLiteral("ProgramLogin"), args).toInt();
    if (resultado != 0)
        throw Error(QStringLiteral("Error al iniciar sesión: ") +
                    (args.size() > 2 ? args[2].toString() : QString()));
}

}  // namespace

TmvThread::TmvThread(TmvProcesoClient* pProceso, int pThreadId, TmvHiloContexto pContexto,
                     const Variant& pDataIn)
    : ThDataIn(pDataIn),
      ThDataOut(VariantArray()),
      FProceso(pProceso),
      FThreadId(pThreadId),
      FContexto(std::move(pContexto)) {}

TmvThread::~TmvThread() {
    wait();
}

void TmvThread::run() {
    ejecutar();
    FTerminado.store(true, std::memory_order_release);
}

void TmvThread::ejecutar() {
    ThInResult = 0;
    ThStError.clear();
    ThCancelado = false;
    ThTotalRegistros = 0;
    ThLog.clear();
    thXMLErrors.clear();
    ThErroresEnLog = false;
    try {
        rpc::DCOMConnection conn(QStringLiteral("ThDcomCnction"));
        conectarDCOM(conn, FContexto);
        Variant salida(VariantArray{});
        if (!FContexto.GenericProcesar.isEmpty()) {
            TmvDCOMClient envelope(&conn);
            envelope.Inicializar();
            envelope.vDataIn = ThDataIn;
            envelope.mvLog().setDebugMode(FContexto.DebugMode);
            envelope.SetJSONParams(QString());
            ThInResult = envelope.ExecRemoteFunction(FContexto.GenericProcesar);
            ThStError = envelope.StError();
            salida = envelope.vDataOut;
            ThLog = envelope.mvLog().Text();
            thXMLErrors = envelope.mvLog().GetXMLErrors();
            ThErroresEnLog = envelope.mvLog().HayErrores();
        } else {
            VariantArray args{ThDataIn, Variant(VariantArray{}), Variant(QString())};
            ThInResult = conn.AppServer().invoke(protocol::method::Procesar, args).toInt();
            salida = args.size() > 1 ? args[1] : Variant(VariantArray{});
            ThStError = args.size() > 2 ? args[2].toString() : QString();
        }
        if (!TmvParametros::ExtractSpecialParam(ParamTag::Cancelado, salida).isEmpty()) ThCancelado = true;
        const QString regProc = TmvParametros::ExtractSpecialParam(ParamTag::RegProc, salida);
        if (!regProc.isEmpty()) {
            bool ok = false;
            const int total = regProc.trimmed().toInt(&ok);
            ThTotalRegistros = ok ? total : 0;
        }
        ThDataOut = salida;
        conn.Close();
    } catch (const std::exception& e) {
        const QString mensaje = ui::Application::messageOf(e);
        ThInResult = 1;
        ThStError = QStringLiteral("Error en la ejecución del hilo. (#") + QString::number(FThreadId) +
                    QStringLiteral(")") + mensaje;
        FErrorParaLog = QStringLiteral("Error en la ejecución del hilo. ") + mensaje;
    } catch (...) {
        ThInResult = 1;
        ThStError = QStringLiteral("Error en la ejecución del hilo. (#") + QString::number(FThreadId) +
                    QStringLiteral(")");
        FErrorParaLog = QStringLiteral("Error en la ejecución del hilo. ");
    }
}

}  // namespace veltra::process
