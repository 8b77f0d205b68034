// The process form base's engine without a server: the permission check for each user type,
// the connection information text and colour, the company list's default entry, and the help
// key of the program.
#include "forms/forma_procesos.h"
#include "host/session_context.h"
#include "platform/ui/application.h"
#include "platform/ui/scripted_dialogs.h"

#include <gtest/gtest.h>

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
