// The status timer in local mode: initial captions, the gauge's colour steps from green through
// yellow to red, a total that changes, blank descriptions and missing rows.
#include "process/est_timer.h"

#include "platform/datetime.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace veltra;
using namespace veltra::process;

namespace {

struct Display {
    ProgressGaugeValue barra;
    ProgressLabelValue info, tiempo, items, desc{QStringLiteral("Sub Proceso...")};
};

struct LocalTimer : ::testing::Test {
    TEstTimer timer;
    Display d;
    const dt::TDateTime inicio = dt::encodeDateTime(2026, 12, 22, 8, 0, 0);

    void start(int total, bool withDesc = true) {
        timer.Inicializar(&d.barra, total, &d.info, &d.tiempo, &d.items, withDesc ? &d.desc : nullptr, true);
        timer.ActualizarEstado(nullptr, 1, 77, nullptr, nullptr, nullptr, nullptr, inicio);
    }
    void registrar(int hechos, int total = 0, const QString& desc = QString(), double codEmpl = 1001,
                   const QString& nombre = QStringLiteral("  Ana Pérez  ")) {
        timer.RegistrarProceso(QStringLiteral("ADMIN"), QStringLiteral("VNmVadar"), 77, 1, codEmpl, nombre,
                               hechos, QStringLiteral("P"), desc, inicio, total);
    }
};

TEST_F(LocalTimer, InitialCaptionsAndPureGreen) {
    start(100);
    EXPECT_EQ(d.info.Caption(), QString());
    EXPECT_EQ(d.tiempo.Caption(), QStringLiteral("0D:0H:0M:0S"));
    EXPECT_EQ(d.items.Caption(), QStringLiteral("0 de 100"));
    EXPECT_EQ(d.desc.Caption(), QStringLiteral("Procesando..."));
    EXPECT_EQ(d.barra.MaxValue(), 100);
    EXPECT_EQ(d.barra.Progress(), 0);
    EXPECT_EQ(d.barra.ForeColor(), (GaugeColor{0, 255, 0}));
    EXPECT_DOUBLE_EQ(timer.PasosDeColor(), 5.1);
    EXPECT_FALSE(timer.Activo()) << "local mode never ticks";
}

TEST_F(LocalTimer, ColourWalksFromGreenThroughYellowToRed) {
    start(100);
    struct Step {
        int hechos;
        GaugeColor color;
    };
    // Up to half the run each refresh adds 5.1 of red; past half each one takes 5.1 of green.
    const Step steps[] = {{1, {5, 255, 0}},   {2, {10, 255, 0}},  {3, {15, 255, 0}},
                          {50, {20, 255, 0}}, {51, {20, 250, 0}}, {52, {20, 245, 0}}};
    for (const Step& s : steps) {
        registrar(s.hechos);
        EXPECT_EQ(d.barra.ForeColor(), s.color) << s.hechos;
        EXPECT_EQ(d.barra.Progress(), s.hechos);
    }
    // 50 refreshes below half reach full red (yellow with the green), 50 above reach pure red.
    start(100);
    for (int i = 1; i <= 50; ++i) registrar(i);
    EXPECT_EQ(d.barra.ForeColor(), (GaugeColor{255, 255, 0}));
    for (int i = 51; i <= 100; ++i) registrar(i);
    EXPECT_EQ(d.barra.ForeColor(), (GaugeColor{255, 0, 0}));
    registrar(100);
    EXPECT_EQ(d.barra.ForeColor(), (GaugeColor{255, 0, 0})) << "never below 0";
    EXPECT_EQ(d.items.Caption(), QStringLiteral("100 de 100"));
}

TEST_F(LocalTimer, LabelsOfARefresh) {
    start(100);
    registrar(10, 0, QStringLiteral("  Generando PDF  "), 1001);
    EXPECT_EQ(d.info.Caption(), QStringLiteral("1001 Ana Pérez"));
    EXPECT_EQ(d.items.Caption(), QStringLiteral("10 de 100"));
    EXPECT_EQ(d.desc.Caption(), QStringLiteral("Generando PDF"));
    EXPECT_NE(d.tiempo.Caption(), QStringLiteral("0D:0H:0M:0S"));
    EXPECT_DOUBLE_EQ(timer.CodEmpl(), 1001);
    registrar(11, 0, QStringLiteral("   "));
    EXPECT_EQ(d.desc.Caption(), QStringLiteral("Generando PDF")) << "a blank description changes nothing";
}

TEST_F(LocalTimer, ARowWithAnotherTotalChangesTheTotalAndTheMaximum) {
    start(100);
    registrar(10, 250);
    EXPECT_EQ(timer.CantRegis(), 250);
    EXPECT_EQ(d.barra.MaxValue(), 250);
    EXPECT_EQ(d.items.Caption(), QStringLiteral("10 de 250"));
}

TEST_F(LocalTimer, NoProgressLeavesTheInitialTexts) {
    start(100);
    timer.ActEstado();  // no row yet
    EXPECT_EQ(d.items.Caption(), QStringLiteral("0 de 100"));
    registrar(0);
    EXPECT_EQ(d.info.Caption(), QString());
    EXPECT_EQ(d.items.Caption(), QStringLiteral("0 de 100"));
    EXPECT_EQ(d.tiempo.Caption(), QStringLiteral("0D:0H:0M:0S"));
    EXPECT_EQ(d.barra.ForeColor(), (GaugeColor{0, 255, 0}));
}

TEST_F(LocalTimer, ARunOfNoItemsStaysGreen) {
    start(0);
    EXPECT_DOUBLE_EQ(timer.PasosDeColor(), 0);
    registrar(3);
    EXPECT_EQ(d.barra.ForeColor(), (GaugeColor{0, 255, 0}));
}

TEST_F(LocalTimer, MissingControlsKeepTheOnesInUse) {
    start(100);
    ProgressLabelValue otro;
    timer.Inicializar(nullptr, 40, nullptr, nullptr, &otro, nullptr, true);
    EXPECT_EQ(otro.Caption(), QStringLiteral("0 de 40"));
    EXPECT_EQ(d.tiempo.Caption(), QStringLiteral("0D:0H:0M:0S"));
    EXPECT_EQ(d.desc.Caption(), QStringLiteral("Procesando...")) << "no description label given this time";
    EXPECT_EQ(d.barra.MaxValue(), 40);
}

TEST(EstTimer, RegistrarProcesoIsLocalOnly) {
    TEstTimer timer;
    ProgressGaugeValue barra;
    ProgressLabelValue items;
    timer.Inicializar(&barra, 10, nullptr, nullptr, &items, nullptr, false);
    timer.RegistrarProceso(QStringLiteral("U"), QStringLiteral("P"), 1, 1, 5, QStringLiteral("X"), 5,
                           QString(), QString(), 0, 0);
    EXPECT_EQ(items.Caption(), QStringLiteral("0 de 10"));
    EXPECT_FALSE(timer.Activo());
}

TEST(EstTimer, UnitFunctionsActOnTheModuleTimer) {
    UEstProc::FinalizarEstado();  // nothing to stop yet is fine
    ProgressGaugeValue barra;
    ProgressLabelValue items;
    UEstProc::Inicializar(&barra, 7, nullptr, nullptr, &items, nullptr, true);
    ASSERT_NE(UEstProc::gEstTimer(), nullptr);
    EXPECT_EQ(items.Caption(), QStringLiteral("0 de 7"));
    UEstProc::gEstTimer()->OlvidarControles();
    UEstProc::Liberar();
    EXPECT_EQ(UEstProc::gEstTimer(), nullptr);
}

}  // namespace
