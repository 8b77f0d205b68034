#include "vnmvadar/tabulation_job.h"
#include "process/phase_clock.h"

#include "diagnostics/tmv_dev_log.h"
#include "diagnostics/tmv_log_errores.h"
#include "forms/form_language.h"
#include "host/session_context.h"
#include "modules/vnmvadar/dtm_nm_vadar.h"
#include "modules/vnmvadar/mail_text.h"
#include "modules/vnmvadar/nm_vadar.h"
#include "platform/data/client_dataset.h"
#include "platform/data/field.h"
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/rpc/server_registry.h"
#include "platform/rpc/transport_settings.h"
#include "platform/ui/application.h"
#include "process/progress_display_terminal.h"
#include "process/tmv_proceso_client.h"
#include "vnmvadar/console_dialogs.h"
#include "vnmvadar/employee_selection.h"
#include "vnmvadar/interrupt_watch.h"

#include <QDate>
#include <QDir>
#include <QEventLoop>

namespace vnmvadar {

using veltra::Error;
namespace dt = veltra::dt;
namespace fmt = veltra::fmt;
namespace forms = veltra::forms;

namespace {

forms::TiposNomina tiposDe(const QString& letters) {
    forms::TiposNomina t;
    t.normal = letters.contains(QLatin1Char('N'));
    t.vacaciones = letters.contains(QLatin1Char('V'));
    t.definitiva = letters.contains(QLatin1Char('D'));
    t.adicional = letters.contains(QLatin1Char('A'));
    t.cesantias = letters.contains(QLatin1Char('C'));
    t.primasExtralegales = letters.contains(QLatin1Char('X'));
    t.extranomina = letters.contains(QLatin1Char('E'));
    t.primas = letters.contains(QLatin1Char('P'));
    return t;
}

// A line of the program's own in the session company's language, as the engine's messages are.
QString enIdioma(const QString& text) {
    return veltra::forms::TraducirMensaje(text);
}

// The run's error list on the error output, at most kMaxLineas lines; answers the rows of type
// error. The form leaves them to its "&Errores" report; a batch job must not end as a success
// with rows of the run in error.
int listarErrores(veltra::diagnostics::TmvLogErrores& errores) {
    constexpr int kMaxLineas = 20;
    if (!errores.HayErrores()) return 0;
    auto& cds = errores.cdsErrores();
    int filas = 0, lineas = 0;
    QTextStream err(stderr);
    for (cds.First(); !cds.Eof(); cds.Next()) {
        if (cds.FieldByName(QStringLiteral("Tipo"))
                .AsString()
                .trimmed()
                .compare(QLatin1String("Error"), Qt::CaseInsensitive) != 0)
            continue;
        ++filas;
        if (lineas++ < kMaxLineas)
            err << TabulationJob::terminalText(errores.GetCurrentErrorLine(false)) << "\n";
    }
    if (filas > kMaxLineas)
        err << enIdioma(QStringLiteral("... y %1 errores más")).arg(filas - kMaxLineas) << "\n";
    err << (filas == 1 ? enIdioma(QStringLiteral("El proceso registró 1 error"))
                       : enIdioma(QStringLiteral("El proceso registró %1 errores")).arg(filas))
        << "\n";
    return filas;
}

// The form's window as a batch job sees it: the mail dialog answered from the options, the
// selection dialog played by EmployeeSelection, the statistics page drawn on the terminal.
class ConsoleView : public forms::NmVadarVista {
  public:
    ConsoleView(const TabulateOptions& o, forms::NmVadar& engine, QTextStream& out)
        : o_(o), engine_(engine), out_(out), seleccion_(o.where, o.query), barra_(stderr) {}

    std::optional<forms::TextosCorreo> pedirCorreo() override {
        return forms::NmTxMai::BtnAceptarClick(o_.mailSubject.value_or(QString()), {o_.mailText});
    }
    bool listaPrototipos(const QString&, QString&) override { return false; }
    bool dialogoSeleccion(veltra::qbe::QbeDialogModel& model) override { return seleccion_.present(model); }
    veltra::process::TmvGauge& GgePorProc() override { return barra_.gauge(); }
    veltra::process::TmvLabel& lblSubProceso() override { return barra_.lblSubProceso(); }
    veltra::process::TmvLabel& LblItemActual() override { return barra_.lblItemActual(); }
    veltra::process::TmvLabel& LblEllapsed() override { return barra_.lblTiempo(); }
    veltra::process::TmvLabel& LblNomEmpl() override { return barra_.lblInformacion(); }
    void tabProgreso(bool visible) override {
        if (!visible) {
            barra_.finish();
            return;
        }
        const forms::EstadoNmVadar& e = engine_.estadoNmVadar;
        const int prototipo = engine_.prototipo();
        out_ << enIdioma(QStringLiteral("Empresa")) << " " << engine_.sesion().companyCode() << ", "
             << e.EdtFecInic << " " << enIdioma(QStringLiteral("a")) << " " << e.EdtFecFina << ", "
             << enIdioma(e.RdgFuente == 1 ? QStringLiteral("Acumulados") : QStringLiteral("Prenómina"))
             << ", " << enIdioma(QStringLiteral("tipos")) << " " << forms::TDtmNmVadar::TipNomi(e.tipos)
             << ", " << enIdioma(QStringLiteral("prototipo")) << " "
             << (prototipo < 0 ? enIdioma(QStringLiteral("ninguno")) : QString::number(prototipo)) << "\n";
        out_ << e.LblNroReg << "\n";
        out_.flush();
    }
    void terminar() { barra_.finish(); }

  private:
    const TabulateOptions& o_;
    forms::NmVadar& engine_;
    QTextStream& out_;
    EmployeeSelection seleccion_;
    veltra::process::TerminalProgressDisplay barra_;
};

}  // namespace

QString TabulationJob::editText(const QString& typed) {
    const QDate iso = QDate::fromString(typed.trimmed(), Qt::ISODate);
    if (typed.trimmed().size() == 10 && iso.isValid()) return fmt::dateToStr(dt::fromQDate(iso));
    return typed;
}

QString TabulationJob::terminalText(const QString& text) {
    return ConsoleDialogs::terminalText(text);
}

TabulationJob::TabulationJob(const SessionValues& session, const TabulateOptions& options, QTextStream& out)
    : v_(session), o_(options), out_(out) {}

TabulationJob::Exit TabulationJob::run() {
    veltra::SessionContext s;
    s.gStParSrv = v_.server;
    s.gStProtocolo = v_.protocol;
    s.gStAliasCnx = v_.alias;
    s.gStParUsu = v_.user;
    s.gStParPas = v_.password;
    s.gStParEmp = v_.companyText;
    s.gStServerGUID = QString::fromLatin1(veltra::rpc::ServerRegistry::kModuleClassId);
    s.gStServerName = QString::fromLatin1(veltra::rpc::ServerRegistry::kModuleProgId);
    s.gStServerGUIDNet = QString::fromLatin1(veltra::rpc::ServerRegistry::kBridgeClassId);
    s.gStServerNameNet = QString::fromLatin1(veltra::rpc::ServerRegistry::kBridgeProgId);
    veltra::SessionContext* previous = veltra::setCurrentSession(&s);
    struct Restore {
        veltra::SessionContext* p;
        ~Restore() { veltra::setCurrentSession(p); }
    } restore{previous};

    ConsoleDialogs dialogs(out_, o_.out.isEmpty() ? QString() : QDir(o_.out).absolutePath(), o_.overwrite);
    veltra::ui::ScopedDialogs scoped(dialogs);
    forms::TDtmNmVadar dtm;
    forms::NmVadar engine(s, dtm);
    ConsoleView view(o_, engine, out_);
    // an empty selection is a run of 0 records here, and the run's error rows are reported apart
    engine.setVista(&view).setRevisionesDeVentana(false);
    // an ISO initial date needs no proposal: the final one follows from it or is given
    engine.setFechasDadas(!o_.run && QDate::fromString(o_.from.trimmed(), Qt::ISODate).isValid() &&
                          o_.from.trimmed().size() == 10);
    // The form's creation: its runtime components, the language component among them, which the
    // show fills with the company's dictionary for the run's messages.
    engine.GnProceFormCreate();
    struct Close {
        forms::NmVadar& e;
        ~Close() {
            e.FormClose();
            e.FormDestroy();
        }
    } close{engine};

    // A batch job's own calls (login, selection, close, download) never wait longer than the
    // stall time-out for an answer: nobody is there to see it waiting. The workers' calls keep
    // their long time-out; the run watches them.
    engine.DCOMCnction().setCallTimeout(o_.stallSeconds
                                            ? qint64(*o_.stallSeconds) * 1000
                                            : veltra::rpc::TransportSettings::defaults().stallTimeoutMs);

    // The show: a refusal is the last message the form showed before it gave up.
    dialogs.setKeepMessages(true);
    engine.FormCreate();
    veltra::process::phase("login and show");
    dialogs.setKeepMessages(false);
    if (veltra::ui::application().Terminated() || !engine.estado.sesionLista)
        throw Error(
            dialogs.kept().value(dialogs.kept().size() - 1, QStringLiteral("No se pudo abrir la sesión")));
    // The form disables its accept button; a batch job has nothing else to do.
    if (!engine.estado.aceptaEnabled)
        throw Error(
            QStringLiteral("El Usuario \"%1\" no tiene permiso para ejecutar el proceso").arg(s.gStCodiUsua));
    // The form would fall back to the first company of the list; a batch job must not run for a
    // company it was not asked for.
    if (s.gStCodiEmpr != s.gStCodiEmprOrg) throw Error(forms::textos::kSinPermisoEmpresa);

    if (o_.run) return retry(engine, dialogs);

    // The parameters page, as a clerk would fill it.
    forms::EstadoNmVadar& e = engine.estadoNmVadar;
    e.tipos = tiposDe(o_.types);
    e.RdgFuente = o_.source;
    engine.ChkNomNormClick();
    if (!o_.from.isEmpty()) {
        e.EdtFecInic = editText(o_.from);
        // Leaving the initial date proposes the end of its month.
        if (o_.to.isEmpty() && forms::NmVadar::leerFecha(e.EdtFecInic))
            engine.EdtFecInicExit(forms::ControlNmVadar::EdtFecInic);
    }
    if (!o_.to.isEmpty()) e.EdtFecFina = editText(o_.to);
    if (o_.prototype) {
        e.EdtCodProt = *o_.prototype < 0 ? QString() : QString::number(*o_.prototype);
        engine.EdtCodProtChange();
        engine.EdtCodProtExit();
    }
    if (o_.salarioDia) e.chkSalarioDia = *o_.salarioDia;
    e.chkCorreo = o_.mailSubject.has_value();
    e.chkSelf = false;

    // The selection button, then the accept button.
    engine.VSDBQbe1Click();
    veltra::process::phase("selection");
    veltra::process::TmvProcesoClient& cliente = *engine.gMvProceso();
    // The session's workers unless fewer are asked for (never more); no window to redraw, so no
    // pauses for it. The form keeps its single worker and its pauses.
    cliente.setNumHilos(o_.workers.value_or(engine.CantHilos()));
    cliente.setEsperaEntreHilos(0).setPausaRefresco(0);
    if (o_.stallSeconds) cliente.setEsperaSinRespuesta(qint64(*o_.stallSeconds) * 1000);
    // Nobody to ask whether to keep waiting: a batch job gives a silent server up.
    cliente.OnSinRespuesta = [](veltra::process::TmvProcesoClient&, qint64) { return false; };
    bool terminado = false, error = false, cancelado = false;
    {
        auto previo = cliente.OnTerminate;
        cliente.OnTerminate = [&, previo](veltra::process::TmvProcesoClient& c, bool pBoError,
                                          bool pBoCancelado) {
            terminado = true;
            error = pBoError;
            cancelado = pBoCancelado;
            previo(c, pBoError, pBoCancelado);
        };
    }
    {
        // Watched from here on, so that a Ctrl-C after the summary line always reaches the server.
        InterruptWatch watch([&] {
            view.terminar();
            out_ << enIdioma(QStringLiteral("Solicitando cancelación al servidor...")) << "\n";
            out_.flush();
            engine.BitBtn1Click();
        });
        try {
            engine.BitBtnAceptaClick();
            // the run goes on in the event loop until its end has been reported
            if (engine.procesando()) {
                QEventLoop espera;
                QObject::connect(&engine, &forms::NmVadar::procesoTerminado, &espera, &QEventLoop::quit);
                espera.exec();
            }
            if (std::exception_ptr e = engine.errorDelFin()) std::rethrow_exception(e);
        } catch (const Error&) {
            // what failed after giving the server up failed for the same reason
            if (!cliente.ServidorSinRespuesta()) throw;
        }
    }
    if (cliente.ServidorSinRespuesta()) {
        // The session's closing calls would wait on the silent server as well.
        engine.DCOMCnction().callControl()->abort();
        throw Error(cliente.MensajeSinRespuesta());
    }
    if (error && !cancelado) {
        QTextStream err(stderr);
        err << terminalText(cliente.StError()) << "\n";
    }
    if (terminado && !error && !engine.carpetaServidor().isEmpty() &&
        (o_.out.isEmpty() || dialogs.refusedOverwrite()))
        out_ << enIdioma(QStringLiteral("Los archivos quedan en el servidor:")) << " "
             << engine.carpetaServidor() << "\n";
    veltra::process::phase("run ended");
    out_.flush();
    const int filasError = listarErrores(cliente.mvLog().mvLogErrores());
    if (cancelado) return Cancelled;
    // what was done stays on the server: the run's number and the order that finishes it
    if ((error || filasError > 0) && engine.estadoNmVadar.BitBtnReintentarVisible) {
        out_ << enIdioma(QStringLiteral("Proceso %1 terminado con errores; para reintentar lo pendiente:"))
                    .arg(engine.ejecucion())
             << "\n  " << retryCommand(engine.ejecucion()) << "\n";
        out_.flush();
    }
    return error || filasError > 0 || !terminado || dialogs.refusedOverwrite() ? Failed : Ok;
}

QString TabulationJob::retryCommand(int run) const {
    QStringList words{QStringLiteral("vnmvadar retry --run"), QString::number(run)};
    if (o_.server != TabulateOptions().server) words << QStringLiteral("--server") << o_.server;
    if (o_.protocol != TabulateOptions().protocol) words << QStringLiteral("--protocol") << o_.protocol;
    if (o_.alias != TabulateOptions().alias) words << QStringLiteral("--alias") << o_.alias;
    words << QStringLiteral("--user") << o_.user << QStringLiteral("--company")
          << QString::number(o_.company);
    if (o_.userType != TabulateOptions().userType) words << QStringLiteral("--user-type") << o_.userType;
    return words.join(QLatin1Char(' '));
}

TabulationJob::Exit TabulationJob::retry(forms::NmVadar& engine, ConsoleDialogs& dialogs) {
    const forms::NmVadar::Reintento r = engine.reintentar(*o_.run, o_.allowChanged);
    if (!r.completo) {
        QString texto = r.error;
        if (r.quedan.cambiados > 0 && !o_.allowChanged)
            texto += QStringLiteral("\r") +
                     enIdioma(QStringLiteral("Use --allow-changed para reintentarlo de todos modos"));
        throw Error(texto);
    }
    out_ << enIdioma(QStringLiteral("Proceso %1 completo; rangos reintentados: %2, correos enviados: %3"))
                .arg(*o_.run)
                .arg(r.rangos)
                .arg(r.correos)
         << "\n";
    if (r.sinConfirmar > 0)
        out_ << enIdioma(
                    QStringLiteral(
                        "Correos sin confirmar: %1 (su envío se cortó; no se envían de nuevo: confirme con "
                        "los empleados si llegaron)"))
                    .arg(r.sinConfirmar)
             << "\n";
    out_.flush();
    if (!o_.out.isEmpty() && !r.quedan.carpeta.isEmpty()) engine.ofrecerDescarga(r.quedan.carpeta);
    if (!r.quedan.carpeta.isEmpty() && (o_.out.isEmpty() || dialogs.refusedOverwrite()))
        out_ << enIdioma(QStringLiteral("Los archivos quedan en el servidor:")) << " " << r.quedan.carpeta
             << "\n";
    out_.flush();
    return dialogs.refusedOverwrite() ? Failed : Ok;
}

}  // namespace vnmvadar
