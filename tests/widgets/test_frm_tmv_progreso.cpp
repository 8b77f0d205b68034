// The progress form and the process client's debug menu, headless: the form's controls and
// captions, the gauge colour reaching the bar, docking into a parent, the buttons reaching the
// client, and the menu items switching debug mode and asking for the number of workers.
#include "platform/rpc/dcom_connection.h"
#include "platform/ui/scripted_dialogs.h"
#include "process/tmv_proceso_client.h"
#include "process/widgets/frm_tmv_progreso.h"
#include "process/widgets/proceso_debug_menu.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>

using namespace veltra;
using namespace veltra::process;

namespace {

QAction* actionNamed(QMenu* menu, const char* text) {
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String(text)) return a;
    return nullptr;
}

TEST(TfrmTmvProgreso, ControlsCaptionsAndGaugeColour) {
    TfrmTmvProgreso form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Progreso"));
    EXPECT_EQ(form.LblNomEmpl->text(), QStringLiteral("Último Empleado"));
    EXPECT_EQ(form.LblItemActual_->text(), QStringLiteral("0 de 0"));
    EXPECT_TRUE(form.LblItemActual_->alignment() & Qt::AlignRight);
    EXPECT_EQ(form.BitBtnActualizar->text(), QStringLiteral("Actualizar"));
    EXPECT_EQ(form.BitBtn1->text(), QStringLiteral("Cancelar"));
    EXPECT_TRUE(form.lblSubProceso->isHidden());
    EXPECT_TRUE(form.lblTiempoRestante->isHidden());

    form.Barra().setMaxValue(200);
    form.Barra().setProgress(50);
    form.Barra().setForeColor(GaugeColor{128, 255, 0});
    EXPECT_EQ(form.GgePorProc->maximum(), 200);
    EXPECT_EQ(form.GgePorProc->value(), 50);
    EXPECT_TRUE(form.GgePorProc->styleSheet().contains(QStringLiteral("rgb(128, 255, 0)")));
    form.LblItemActual().setCaption(QStringLiteral("50 de 200"));
    EXPECT_EQ(form.LblItemActual_->text(), QStringLiteral("50 de 200"));
}

TEST(TfrmTmvProgreso, DocksIntoItsParent) {
    QWidget parent;
    TfrmTmvProgreso form;
    form.Mostrar(&parent);
    EXPECT_EQ(form.parentWidget(), &parent);
    ASSERT_NE(parent.layout(), nullptr);
    EXPECT_GE(parent.layout()->indexOf(&form), 0);
}

struct ClientFixture : ::testing::Test {
    rpc::DCOMConnection conn;
    std::unique_ptr<TmvProcesoClient> client;
    void SetUp() override {
        conn.setComputerName(QStringLiteral("127.0.0.1:1"));
        instalarVistaProgresoWidgets();
        client = std::make_unique<TmvProcesoClient>(nullptr, &conn);
    }
    void TearDown() override {
        client.reset();
        TmvProcesoClient::setFabricaVistaProgreso({});
    }
};

TEST_F(ClientFixture, TheClientBuildsTheFormAsItsOwnProgressForm) {
    auto* form = dynamic_cast<TfrmTmvProgreso*>(&client->VistaProgreso());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FgmvProceso(), client.get());
    // Cancelling with no server answering is swallowed.
    form->BitBtn1->click();
}

TEST_F(ClientFixture, DebugMenuSwitchesDebugModeAndAsksForWorkers) {
    QMenuBar bar;
    QMenu* menu = ConfigurarMenuDebug(*client, &bar, true);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Opciones"));
    QAction* debug = actionNamed(menu, "Debug");
    ASSERT_NE(debug, nullptr);
    ASSERT_NE(actionNamed(menu, "Log File"), nullptr);
    QAction* hilos = actionNamed(menu, "Num.Threads");
    ASSERT_NE(hilos, nullptr);

    debug->trigger();
    EXPECT_TRUE(client->DebugMode());
    EXPECT_TRUE(debug->isChecked());
    debug->trigger();
    EXPECT_FALSE(client->DebugMode());
    EXPECT_FALSE(debug->isChecked());

    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(dialogs);
    client->setCantHilosSesion(20);
    dialogs.answerText(QStringLiteral("6"));
    hilos->trigger();
    EXPECT_EQ(client->NumeroHilos(), 6);
    dialogs.answerText(QStringLiteral("seis"));
    hilos->trigger();
    EXPECT_EQ(client->NumeroHilos(), 6) << "text that is not a number changes nothing";

    QMenuBar sinHilos;
    QMenu* corto = ConfigurarMenuDebug(*client, &sinHilos, false);
    EXPECT_EQ(actionNamed(corto, "Num.Threads"), nullptr);
}

}  // namespace
