// The command line's progress display: the status line it draws from the gauge and labels the
// status timer fills, one whole line per repaint when the output is not a terminal.
#include "process/est_timer.h"
#include "process/progress_display_terminal.h"

#include <gtest/gtest.h>
#include <QFile>
#include <cstdio>

using namespace veltra;
using namespace veltra::process;

namespace {

TEST(TerminalProgressDisplay, LineFromGaugeAndLabels) {
    TerminalProgressDisplay d(nullptr, 10);
    d.gauge().setMaxValue(10);
    d.gauge().setProgress(4);
    d.lblSubProceso().setCaption(QStringLiteral("Generando estados"));
    d.lblItemActual().setCaption(QStringLiteral("4 de 10"));
    d.lblTiempo().setCaption(QStringLiteral("0D:0H:0M:5S"));
    d.lblInformacion().setCaption(QStringLiteral("1001 Ana Pérez"));
    EXPECT_EQ(d.line().toStdString(),
              "Generando estados  [####------]  4 de 10  0D:0H:0M:5S  1001 Ana Pérez");
    d.lblSubProceso().setCaption(QString());
    d.lblInformacion().setCaption(QString());
    d.gauge().setProgress(25);
    EXPECT_EQ(d.line().toStdString(), "[##########]  4 de 10  0D:0H:0M:5S")
        << "progress beyond the maximum is full";
    d.gauge().setMaxValue(0);
    EXPECT_EQ(d.line().toStdString(), "[----------]  4 de 10  0D:0H:0M:5S") << "a run of no items";
}

TEST(TerminalProgressDisplay, TheStatusTimerDrawsOneLinePerRefreshIntoAFile) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        TerminalProgressDisplay d(f, 4);
        TEstTimer timer;
        timer.Inicializar(&d.gauge(), 8, &d.lblInformacion(), &d.lblTiempo(), &d.lblItemActual(),
                          &d.lblSubProceso(), true);
        timer.ActualizarEstado(nullptr, 1, 9, nullptr, nullptr, nullptr, nullptr, dt::now());
        for (int hechos : {2, 4, 8})
            timer.RegistrarProceso(QStringLiteral("U"), QStringLiteral("VNmVadar"), 9, 1, 100 + hechos,
                                   QStringLiteral("Empleado"), hechos, QStringLiteral("P"), QString(),
                                   dt::now(), 0);
    }
    std::rewind(f);
    QFile in;
    ASSERT_TRUE(in.open(f, QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::fclose(f);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Procesando...  [#---]  2 de 8")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Procesando...  [####]  8 de 8")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("108 Empleado"))) << lines[2].toStdString();
}

}  // namespace
