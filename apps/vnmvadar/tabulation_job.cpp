#include "vnmvadar/tabulation_job.h"

#include "controls/s_client_dataset.h"
#include "diagnostics/tmv_dev_log.h"
#include "diagnostics/tmv_log_errores.h"
#include "forms/dtm_nm_vadar.h"
#include "platform/data/client_dataset.h"
#include "platform/data/field.h"
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/sys.h"
#include "process/progress_display_terminal.h"
#include "process/tmv_dcom_file_transfer.h"
#include "process/tmv_ini_client.h"
#include "process/tmv_parametros.h"
#include "process/tmv_proceso_client.h"
#include "qbe/qbe_engine.h"
#include "qbe/selection_params.h"
#include "vnmvadar/employee_selection.h"
#include "vnmvadar/interrupt_watch.h"
#include "vnmvadar/program_session.h"
#include "vnmvadar/tabulation_document.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <optional>

namespace vnmvadar {

using veltra::Error;
using veltra::Variant;
namespace data = veltra::data;
namespace dt = veltra::dt;
namespace fmt = veltra::fmt;
using veltra::forms::FuenteDatos;
using veltra::forms::TDtmNmVadar;
using veltra::forms::TiposNomina;

namespace {

const QString kSinFechas = QStringLiteral("No ingresado el rango de fechas...");
const QString kFormatoFechas = QStringLiteral("Inconsistencia en el formato de las fechas...");
const QString kRangoFechas = QStringLiteral(
    "Se encontró una inconsistencia en el rango de fecha:\rLa Fecha Inicial no puede ser mayor a la Fecha "
    "Final");

TiposNomina tiposDe(const QString& letters) {
    TiposNomina t;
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

// A date column read back from a provider: a date, or its stored text on SQLite.
std::optional<QDate> fechaDe(const data::Field& f) {
    if (f.IsNull()) return std::nullopt;
    const Variant v = f.Value();
    if (v.type() == veltra::VarType::String) {
        const QString text = v.toString().trimmed();
        const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
        if (d.isValid()) return d;
        return std::nullopt;
    }
    const dt::TDateTime t = f.AsDateTime();
    if (t <= 0) return std::nullopt;
    return dt::toQDate(t);
}

// ActivarElementosDllo: the development elements are on unless a debugger runs without the marker.
bool activarElementosDllo() {
    if (!veltra::sys::isDebuggerPresent()) return true;
    return QFileInfo::exists(
        veltra::sys::nativePath(QStringLiteral("C:\\Veltra\\Reri\\Nm\\Wrk\\pergola.txt")));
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
    if (filas > kMaxLineas) err << "... y " << (filas - kMaxLineas) << " errores más\n";
    err << "El proceso registró " << filas << (filas == 1 ? " error" : " errores") << "\n";
    return filas;
}

bool leerFecha(const QString& text, dt::TDateTime& out) {
    return fmt::tryStrToDate(text.trimmed(), out);
}

}  // namespace

QString TabulationJob::firstDayText(const QDate& d) {
    return QDate(d.year(), d.month(), 1).toString(QStringLiteral("dd/MM/yyyy"));
}

QString TabulationJob::lastDayText(const QDate& d) {
    return QDate(d.year(), d.month(), d.daysInMonth()).toString(QStringLiteral("dd/MM/yyyy"));
}

QString TabulationJob::editText(const QString& typed) {
    const QDate iso = QDate::fromString(typed.trimmed(), Qt::ISODate);
    if (typed.trimmed().size() == 10 && iso.isValid()) return fmt::dateToStr(dt::fromQDate(iso));
    return typed;
}

QString TabulationJob::terminalText(const QString& text) {
    QString t = text;
    return t.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

TabulationJob::TabulationJob(ProgramSession& session, const TabulateOptions& options, QTextStream& out)
    : session_(session), o_(options), out_(out) {}

TabulationJob::Exit TabulationJob::run() {
    veltra::SessionContext& s = veltra::currentSession();
    auto& conn = session_.connection();
    const int empresa = s.companyCode();

    TDtmNmVadar dtm;
    dtm.setConnection(&conn.Provider());
    dtm.setTiposNomina(tiposDe(o_.types));
    // ValidarTipoNomina
    if (dtm.TipNomi().isEmpty())
        throw Error(QStringLiteral("Debe seleccionar por lo menos un tipo de nómina..."));

    // ConsultarFechas(-1), then with the company.
    fecInic_ = firstDayText(QDate::currentDate());
    fecFina_ = lastDayText(QDate::currentDate());
    {
        data::ClientDataSet& q = dtm.QryTemporal();
        q.Close();
        q.GetParams().Clear();
        q.setCommandText(QStringLiteral(
            "SELECT MAX(FECHA) FECHA FROM (\rSELECT MAX(FEC_ACUM) FECHA FROM NM_ACUMU\rWHERE COD_EMPR= "
            ":pCod_empr\r"
            "UNION ALL\rSELECT MAX(FEC_ACUM) FECHA FROM NM_PRENO\rWHERE COD_EMPR= :pCod_empr\r) CC"));
        q.GetParams()
            .CreateParam(data::FieldType::Integer, QStringLiteral("pCod_empr"))
            .setAsInteger(empresa);
        q.Open();
        if (!q.Eof()) {
            if (const auto d = fechaDe(q.FieldByName(QStringLiteral("FECHA")))) {
                fecInic_ = firstDayText(*d);
                fecFina_ = lastDayText(*d);
            }
        }
        q.Close();
    }
    if (!o_.from.isEmpty()) {
        fecInic_ = editText(o_.from);
        // Leaving the initial date proposes the end of its month.
        dt::TDateTime d = 0;
        if (o_.to.isEmpty() && leerFecha(fecInic_, d)) fecFina_ = lastDayText(dt::toQDate(d));
    }
    if (!o_.to.isEmpty()) fecFina_ = editText(o_.to);

    // The company's default prototype.
    if (o_.prototype) {
        codProt_ = *o_.prototype < 0 ? QString() : QString::number(*o_.prototype);
    } else {
        data::ClientDataSet& q = dtm.QryTemporal();
        q.Close();
        q.GetParams().Clear();
        q.setCommandText(
            QStringLiteral("SELECT AA.COD_EMPR, AA.COD_PROE, BB.NOM_PROT\r   FROM PE_CONFI AA\rLEFT JOIN "
                           "NM_TPROT BB\r   ON (AA.COD_EMPR= BB.COD_EMPR\r   AND AA.COD_PROE = BB.COD_PROT)\r"
                           "WHERE AA.COD_EMPR = :pCOD_EMPR"));
        q.GetParams()
            .CreateParam(data::FieldType::Integer, QStringLiteral("pCOD_EMPR"))
            .setAsInteger(empresa);
        q.Open();
        if (!q.Eof()) codProt_ = q.FieldByName(QStringLiteral("COD_PROE")).AsString().trimmed();
        q.Close();
    }
    int prototipo = -1;
    if (!fmt::tryStrToInt(codProt_.trimmed(), prototipo)) prototipo = -1;

    // The settings file of the program and company. As in the form, a file that cannot be read or
    // saved does not stop the run: "SalarioDia" keeps its default, and the failure goes to the
    // developer log once the run's log is open.
    veltra::process::TmvIniClient ini(&conn);
    bool iniCargado = false;
    bool salarioDia = false;
    QStringList avisosIni;
    try {
        ini.Init(s.gStNombProg, QString::number(empresa));
        iniCargado = true;
        salarioDia = ini.ArchivoIni().ReadString(QStringLiteral("GENERAL"), QStringLiteral("SalarioDia"),
                                                 QStringLiteral("N")) == QLatin1String("S");
    } catch (const Error& e) {
        avisosIni << QStringLiteral("Archivo de configuración no leído: ") + e.message();
    }
    if (o_.salarioDia) salarioDia = *o_.salarioDia;

    // RdgFuenteClick: the statement over the source, the selection engine, opened empty.
    const FuenteDatos fuente = o_.source == 0 ? FuenteDatos::Prenomina : FuenteDatos::Acumulados;
    dtm.asignarSentencia(fuente);
    auto& qry = dtm.QryNmVadar();
    veltra::qbe::QbeEngine qbe;
    qbe.SetDataset(&qry);
    qbe.setTag(1);
    qbe.SetCampos({QStringLiteral("COD_EMPR"), QStringLiteral("FEC_FINA"), QStringLiteral("SEC_CONC"),
                   QStringLiteral("TIP_CONC")});
    qbe.setOwnerName(QStringLiteral("TFrmNmVadar"));
    qbe.setFormatoFecha(session_.formatoFecha());
    // VSDBQbe1SetupParametros
    qbe.setOnSetupParametros([&] {
        if (fecInic_.trimmed().isEmpty() || fecFina_.trimmed().isEmpty()) throw Error(kSinFechas);
        dt::TDateTime inic = 0, fina = 0;
        if (!leerFecha(fecInic_, inic) || !leerFecha(fecFina_, fina)) throw Error(kFormatoFechas);
        if (inic > fina) throw Error(kRangoFechas);
        qry.ParamByName(QStringLiteral("pFEC_INIC")).setAsDateTime(inic);
        qry.ParamByName(QStringLiteral("pFEC_FINA")).setAsDateTime(fina);
        qry.ParamByName(QStringLiteral("pCOD_PROT")).setAsInteger(qint16(prototipo));
    });
    qbe.Inicializar(s.gBoUsuaAudi);
    qbe.FCodEmpr = QString::number(empresa);
    qbe.Vquery(QStringLiteral("AND 1=0"));

    // The selection: the dialog accepted with the command line's criteria.
    const EmployeeSelection seleccion(o_.where, o_.query);
    qbe.Click(seleccion.presenter());
    const int registros = qry.RecordCount();

    // BitBtnAceptaClick
    if (iniCargado) {
        try {
            ini.ArchivoIni().WriteString(QStringLiteral("GENERAL"), QStringLiteral("SalarioDia"),
                                         salarioDia ? QStringLiteral("S") : QStringLiteral("N"));
            ini.GuardarIni();
        } catch (const Error& e) {
            avisosIni << QStringLiteral("Archivo de configuración no guardado: ") + e.message();
        }
    }
    TabulationDocument doc;
    if (o_.mailSubject) {
        if (o_.mailSubject->trimmed().isEmpty())
            throw Error(QStringLiteral("No ha ingresado un asunto válido..."));
        doc.envMail = true;
        doc.maiAsun = *o_.mailSubject;
        doc.maiMens = o_.mailText;
    }
    dt::TDateTime inic = 0, fina = 0;
    if (!leerFecha(fecInic_, inic)) inic = 0;
    if (!leerFecha(fecFina_, fina)) fina = 0;
    doc.fecInic = inic;
    doc.fecFina = fina;
    doc.codProt = prototipo;
    doc.tipNomi = dtm.TipNomi();
    doc.origen = int(fuente);

    veltra::process::TmvProcesoClient cliente(nullptr, &conn);
    // The session's workers unless fewer are asked for; no window to redraw, so no pauses for it.
    cliente.setCantHilosSesion(session_.cantHilos());
    cliente.setNumeroHilos(o_.workers.value_or(session_.cantHilos()));
    cliente.setEsperaEntreHilos(0).setPausaRefresco(0);
    if (activarElementosDllo()) cliente.SetDebugMode(true);

    struct {
        bool terminado = false;
        bool error = false;
        bool cancelado = false;
        int filasError = 0;
        std::optional<Error> descarga;
    } fin;
    veltra::process::TerminalProgressDisplay barra(stderr);
    cliente.OnTerminate = [&](veltra::process::TmvProcesoClient& c, bool pBoError, bool pBoCancelado) {
        barra.finish();
        fin.terminado = true;
        fin.error = pBoError;
        fin.cancelado = pBoCancelado;
        auto& log = c.mvLog();
        QString json;
        if (auto* p = c.mvParams().FgetParametro(QStringLiteral("json"))) json = p->AsString();
        QString carpeta;
        if (!doc.envMail) {
            if (auto* p = c.mvParams().FgetParametro(QStringLiteral("ruta"))) carpeta = p->AsString();
            log.Add(QStringLiteral("ruta"), Variant(carpeta));
        }
        if (pBoCancelado) {
            out_ << terminalText(pBoError ? QStringLiteral("Proceso Cancelado.\rTiempo de Ejecución: ") +
                                                c.TimeEllapsed() + QStringLiteral("\r") + c.StError()
                                          : QStringLiteral("Proceso Cancelado."))
                 << "\n";
        } else if (!pBoError) {
            out_ << terminalText(QStringLiteral("Proceso terminado Exitosamente\rTiempo de Ejecución: ") +
                                 c.TimeEllapsed())
                 << "\n";
        } else {
            out_ << terminalText(QStringLiteral("Proceso terminado con errores.\rTiempo de Ejecución: ") +
                                 c.TimeEllapsed())
                 << "\n";
            out_.flush();
            QTextStream err(stderr);
            err << terminalText(c.StError()) << "\n";
        }
        out_.flush();
        try {
            log.GuardarLog(s.gStNombProg);
        } catch (const Error&) {
            // The developer log is a debugging aid with nowhere else to record its own failure; the
            // run's outcome is already on the terminal and must not change because of it.
        }
        if (!carpeta.isEmpty() && !pBoError) {
            if (!o_.out.isEmpty()) {
                try {
                    const QString destino = QDir(o_.out).absolutePath();
                    const QString sub = veltra::process::TmvDCOMFileTransfer::DownloadFilesFromServerDir(
                        conn, carpeta, destino, false);
                    QString texto = QStringLiteral("Descarga Terminada.");
                    if (!sub.isEmpty())
                        texto += QStringLiteral("\rLos archivos se ubicaron en la carpeta:\r") + sub;
                    out_ << terminalText(texto) << "\n";
                } catch (const Error& e) {
                    fin.descarga = e;
                }
            } else {
                log.Add(QStringLiteral("No se guardan PDFs en forma local"));
                out_ << "Los archivos quedan en el servidor: " << carpeta << "\n";
            }
        }
        if (!json.isEmpty() && !pBoError) log.Add(QStringLiteral("json recibido")).AttachLog(json);
        fin.filasError = listarErrores(log.mvLogErrores());
        try {
            log.GuardarLog(s.gStNombProg);
        } catch (const Error&) {
            // as above: a log that cannot be saved leaves the run's outcome as it is
        }
        out_.flush();
    };

    cliente.mvLog().Clear(true);
    for (const QString& aviso : avisosIni) cliente.mvLog().Add(aviso);
    cliente.Init();
    cliente.setConsulta(&qry, QString());
    cliente.setBarraProgreso(&barra.gauge(), registros, &barra.lblSubProceso(), &barra.lblItemActual(),
                             &barra.lblTiempo(), &barra.lblInformacion());
    cliente.mvParams().SetParam(QStringLiteral("json"), Variant(doc.toJson()));
    // The statement carries the criteria as parameters: their values travel beside it.
    cliente.mvParams().SetParam(veltra::qbe::kSelectionParamsName,
                                Variant(veltra::qbe::encodeSelectionParams(qry.GetParams())));
    cliente.mvParamsToLog();
    {
        // Watched from here on, so that a Ctrl-C after the summary line always reaches the server.
        InterruptWatch watch([&] {
            barra.finish();
            out_ << "Solicitando cancelación al servidor...\n";
            out_.flush();
            cliente.SolicitarCancelacion();
        });
        out_ << "Empresa " << empresa << ", " << fecInic_ << " a " << fecFina_ << ", "
             << (fuente == FuenteDatos::Acumulados ? "Acumulados" : "Prenómina") << ", tipos " << doc.tipNomi
             << ", prototipo " << (prototipo < 0 ? QStringLiteral("ninguno") : QString::number(prototipo))
             << "\n";
        out_ << "Nro. Registros ( " << registros << ")\n";
        out_.flush();
        cliente.Procesar(QStringLiteral("GenerarReporte"));
    }
    if (fin.descarga) throw *fin.descarga;
    if (fin.cancelado) return Cancelled;
    return fin.error || fin.filasError > 0 || !fin.terminado ? Failed : Ok;
}

}  // namespace vnmvadar
