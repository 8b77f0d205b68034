// The process form base's engine without a server: the permission check for each user type,
// the connection information text and colour, the company list's default entry, and the help
// key of the program.
#include "forms/error_library.h"
#include "forms/forma_procesos.h"
#include "host/session_context.h"
#include "library/dtm_gn_libre.h"
#include "library/report_component.h"
#include "platform/data/client_dataset.h"
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/sys.h"
#include "platform/ui/application.h"
#include "platform/ui/scripted_dialogs.h"
#include "process/tmv_proceso_client.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <functional>
#include <new>
#include <stdexcept>

using namespace veltra;
using namespace veltra::forms;

namespace {

TEST(FormaProcesosPermisos, EachUserTypeGetsItsButtonsAndAuditorsTheAuditFields) {
    struct Case {
        const char* name;
        QString usuario, parEmp;
        bool entra, acepta, auditor;
    };
    const Case cases[] = {
        {"normal con inserción", "NOMINA", "1CSSNSS", true, true, false},
        {"normal sin inserción", "NOMINA", "1CNNNSS", true, false, false},
        {"normal con modificación ilegible", "NOMINA", "1CXSNSS", true, true, false},
        {"supervisor", "SUPERVIS", "1DNNNNN", true, true, false},
        {"auditor", "AUDITOR", "1ASSSSS", true, false, true},
        {"normal sin letras", "NOMINA", "1C", false, true, false},
        {"sin usuario", "", "1CSSSSS", false, true, false},
    };
    for (const Case& c : cases) {
        ui::ScriptedDialogs d;
        ui::ScopedDialogs scoped(d);
        ui::application().resetTerminated();
        SessionContext s;
        FormaProcesos f(s);
        s.gStCodiUsua = c.usuario;
        s.gStParEmp = c.parEmp;
        s.readCompanyText();
        f.PgnVerificarPermisos();
        EXPECT_EQ(!ui::application().Terminated(), c.entra) << c.name;
        EXPECT_EQ(f.estado.aceptaEnabled, c.acepta) << c.name;
        EXPECT_EQ(f.estado.seleccionEnabled, c.acepta) << c.name;
        EXPECT_EQ(s.gBoUsuaAudi, c.auditor) << c.name;
        EXPECT_EQ(d.messages(), c.entra ? QStringList() : QStringList{textos::kSinPermisoPrograma}) << c.name;
    }
    ui::application().resetTerminated();
}

TEST(FormaProcesosPermisos, AMissingUserOrABlockingMessageStopsTheStart) {
    ui::ScriptedDialogs d;
    ui::ScopedDialogs scoped(d);
    SessionContext s;
    FormaProcesos f(s);
    f.setTituloNotas(QStringLiteral("Virevevo de Zevez"));
    EXPECT_FALSE(f.VerificarUsuario(QStringLiteral("x"), false, false));
    s.gStCodiUsua = QStringLiteral("NOMINA");
    EXPECT_TRUE(f.VerificarUsuario(QStringLiteral("aviso"), false, false));
    EXPECT_FALSE(f.VerificarUsuario(QStringLiteral("Clave vencida"), true, false));
    EXPECT_EQ(d.messages(), (QStringList{textos::kSinUsuario, QStringLiteral("VeltrA\rClave vencida")}));
    EXPECT_EQ(d.requests()[1].caption, QStringLiteral("Virevevo de Zevez"));
}

TEST(FormaProcesosConexion, TheEngineShowsInTheMenuAndInTheMotorsColour) {
    SessionContext s;
    s.gStProtocolo = QStringLiteral("DCOM");
    FormaProcesos f(s);
    f.InformacionBDE(QStringLiteral("PG"), QStringLiteral("veltra"), QStringLiteral("db:5432"));
    EXPECT_EQ(f.estado.infoConexion,
              QStringLiteral("    Motor :PG  Base: veltra  Servidor: db:5432     Protocolo: DCOM"));
    EXPECT_EQ(f.estado.colorMotor, ColorPanel::de(0x008000));
    EXPECT_EQ(s.gStNomDB, QStringLiteral("veltra"));
    EXPECT_EQ(s.gStSrvDB, QStringLiteral("db:5432"));
    f.InformacionBDE(QStringLiteral("ORA"), QStringLiteral("ORCL"), QStringLiteral("ignorado"));
    EXPECT_EQ(f.estado.infoConexion,
              QStringLiteral("    Motor :ORA  Base:                Servidor: ORCL     Protocolo: DCOM"));
    EXPECT_EQ(f.estado.colorMotor, ColorPanel::de(0xFF0000));
}

TEST(FormaProcesosEmpresas, TheHostsCompanyIsChosenOrElseTheFirst) {
    SessionContext s;
    FormaProcesos f(s);
    f.CargarEmpresa({QStringLiteral("1"), QStringLiteral("2")},
                    {QStringLiteral("Uno"), QStringLiteral("Dos")});
    s.gStCodiEmpr = QStringLiteral("2");
    f.SetupEmpresaDefault();
    EXPECT_EQ(f.estado.empresaIndex, 1);
    s.gStCodiEmpr = QStringLiteral("9");
    f.SetupEmpresaDefault();
    EXPECT_EQ(f.estado.empresaIndex, 0);
    f.CargarEmpresa({}, {});
    f.SetupEmpresaDefault();
    EXPECT_EQ(f.estado.empresaIndex, -1);
    EXPECT_EQ(FormaProcesos::codigoModuloAyuda(QStringLiteral("VNmVadar")), QStringLiteral("NM"));
}

}  // namespace

namespace {

QString kindOf(const std::function<void()>& raise) {
    try {
        raise();
    } catch (const std::exception& e) {
        return ErrorLibrary::tipoDe(&e);
    }
    return QStringLiteral("(sin error)");
}

}  // namespace

TEST(FormaProcesosErrores, EachErrorGetsItsKindLetter) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        const char* kind;
    } cases[] = {
        {"a field the dataset lacks",
         [] {
             data::ClientDataSet ds;
             ds.GetFieldDefs().Add("COD_EMPL", data::FieldType::Integer);
             ds.CreateDataSet();
             ds.FieldByName("NO_EXISTE");
         },
         "D"},
        {"a parameter the dataset lacks", [] { data::ClientDataSet().ParamByName("PSM_COD_EMPR"); }, "D"},
        {"a text that is no integer", [] { fmt::strToInt(QStringLiteral("doce")); }, "C"},
        {"a text that is no date", [] { fmt::strToDate(QStringLiteral("31/02/2024")); }, "C"},
        {"a field given a text that is no number",
         [] {
             data::ClientDataSet ds;
             ds.GetFieldDefs().Add("COD_EMPL", data::FieldType::Integer);
             ds.CreateDataSet();
             ds.Append();
             ds.FieldByName("COD_EMPL").setAsString("abc");
         },
         "C"},
        {"any other error", [] { throw Error(QStringLiteral("No fue posible leer el archivo")); }, "X"},
        {"a standard error", [] { throw std::runtime_error("boom"); }, "X"},
        {"out of memory", [] { throw std::bad_alloc(); }, "R"},
    };
    for (const Case& c : cases) EXPECT_EQ(kindOf(c.raise), QString::fromLatin1(c.kind)) << c.name;
    EXPECT_EQ(ErrorLibrary::tipoDe(nullptr), QStringLiteral("G"));
}

TEST(FormaProcesosErrores, WithoutTheErrorLibraryTheFormSaysSoAndStillShowsTheError) {
    const QByteArray before = qgetenv("VELTRA_LIB_DIR");
    QTemporaryDir empty;
    qputenv("VELTRA_LIB_DIR", empty.path().toUtf8());
    ui::ScriptedDialogs d;
    ui::ScopedDialogs scoped(d);
    SessionContext s;
    FormaProcesos f(s);
    f.AppException(Error(QStringLiteral("Tabla bloqueada")));
    // the form's message panel says why; the error still comes in one plain box
    EXPECT_EQ(f.estado.PD,
              QStringLiteral("No se ha sido posible cargar la librería de Errores: VOpError.dll."));
    EXPECT_EQ(d.messages(), QStringList({QStringLiteral("Tabla bloqueada")}));
    qputenv("VELTRA_LIB_DIR", before);
}

TEST(FormaProcesosServicios, BeforePostMaestroRunsTheFirstHookOfTheDataset) {
    SessionContext s;
    FormaProcesos f(s);
    data::ClientDataSet notas, empleados, otro;
    QStringList ran;
    f.ListaBeforePost << TBeforePost::Crear(&notas, [&](data::ClientDataSet&) { ran << "notas 1"; })
                      << TBeforePost::Crear(&empleados, [&](data::ClientDataSet&) { ran << "empleados"; })
                      << TBeforePost::Crear(&notas, [&](data::ClientDataSet&) { ran << "notas 2"; });
    f.BeforePostMaestro(notas);
    f.BeforePostMaestro(otro);
    f.BeforePostMaestro(empleados);
    EXPECT_EQ(ran, QStringList({"notas 1", "empleados"}));
}

TEST(FormaProcesosServicios, BuscarMaquinaKeepsTheComputerName) {
    SessionContext s;
    FormaProcesos f(s);
    EXPECT_TRUE(f.gStMaquina().isEmpty());
    f.BuscarMaquina();
    EXPECT_EQ(f.gStMaquina(), sys::computerName());
    EXPECT_FALSE(f.gStMaquina().isEmpty());
}

TEST(FormaProcesosServicios, TheUnitsReportsPreviewWithTheSystemMenuAndTheApplicationsTitle) {
    ui::application().setTitle(QStringLiteral("Tabulación de Pagos"));
    QObject unit;
    auto* a = new library::TReportComponent(QStringLiteral("RptResumen"), &unit);
    auto* inner = new QObject(&unit);
    auto* b = new library::TReportComponent(QStringLiteral("RptDetalle"), inner);
    QObject other;
    auto* c = new library::TReportComponent(QStringLiteral("RptAjeno"), &other);
    FormaProcesos::MvAsignarRptPreview({&unit});
    for (library::TReportComponent* r : {a, b}) {
        const library::VentanaPreview v = r->ventana(QStringLiteral("Resumen"));
        EXPECT_EQ(v.caption, QStringLiteral("Tabulación de Pagos")) << r->objectName().toStdString();
        EXPECT_TRUE(v.soloMenuSistema);
    }
    EXPECT_EQ(c->ventana(QStringLiteral("Ajeno")).caption, QStringLiteral("Ajeno")) << "a unit not given";
    EXPECT_FALSE(c->ventana(QStringLiteral("Ajeno")).soloMenuSistema);

    // the process client hands its data module to the form: the error report follows
    library::TDtmGnLibre dtm;
    SessionContext s;
    FormaProcesos f(s);
    process::TmvProcesoClient client(&f, &f.DCOMCnction());
    EXPECT_EQ(client.FormaBase(), static_cast<process::TmvFormaProcesosBase*>(&f));
    f.ConfigurarReporteador(dtm);
    EXPECT_TRUE(dtm.RptErrores->ventana(QStringLiteral("Errores")).soloMenuSistema);
    EXPECT_EQ(dtm.RptErrores->ventana(QStringLiteral("Errores")).caption,
              QStringLiteral("Tabulación de Pagos"));
}

TEST(FormaProcesosServicios, TheDateFormatReachesEveryQueryByExampleComponent) {
    SessionContext s;
    FormaProcesos f(s);
    qbe::QbeEngine otra, tercera;
    const fmt::FormatSettings before = fmt::settings();
    f.FormatoFechaQBE(QStringLiteral("yyyy/mm/dd"));
    EXPECT_EQ(f.VSDBQbe1().formatoFecha(), QStringLiteral("yyyy/mm/dd"));
    EXPECT_EQ(otra.formatoFecha(), QStringLiteral("yyyy/mm/dd"));
    EXPECT_EQ(tercera.formatoFecha(), QStringLiteral("yyyy/mm/dd"));
    fmt::setSettings(before);
}
