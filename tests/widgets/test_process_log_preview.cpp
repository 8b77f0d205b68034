// The error report's preview: the document laid out on pages, exported to PDF with its texts,
// and installed as the way the shared data module shows its report.
#include "forms/forma_procesos.h"
#include "library/dtm_gn_libre.h"
#include "library/widgets/frm_rpt_errores_preview.h"
#include "platform/error.h"
#include "platform/ui/application.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

using namespace veltra;
using namespace veltra::library;

namespace {

RptErroresDocument sample(int entries) {
    TDtmGnLibre m;
    m.InicLog();
    m.gStCodProg = QStringLiteral("VNmVadar");
    m.gStCodUsua = QStringLiteral("ADMIN");
    for (int i = 1; i <= entries; ++i) m.GrabarLogCli(i, QStringLiteral("Empleado %1 sin contrato").arg(i));
    return m.RptErroresDocumento(nullptr, {QStringLiteral("<b>900:</b>  Error del servidor")});
}

}  // namespace

TEST(ErrorReportPreview, LongReportsTakeSeveralPages) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(test::tempDir(QStringLiteral("preview")) + QStringLiteral("/p.pdf"));
    EXPECT_EQ(TFrmRptErroresPreview::paint(sample(3), printer), 1);
    EXPECT_GT(TFrmRptErroresPreview::paint(sample(400), printer), 3);
}

TEST(ErrorReportPreview, ExportsAPdfWithTheReportsTexts) {
    TFrmRptErroresPreview preview(sample(5));
    const QString pdf = test::tempDir(QStringLiteral("export")) + QStringLiteral("/errores.pdf");
    preview.exportPdf(pdf);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!text.waitForFinished(20000) || text.exitCode() != 0) GTEST_SKIP() << "pdftotext is not available";
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected : {"Reporte Errores", "Página: 1", "Usuario: ADMIN",
                                 "3:", "Empleado 3 sin contrato", "Error del servidor"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(expected))) << expected << "\n" << out.toStdString();

    EXPECT_THROW(preview.exportPdf(QStringLiteral("/proc/no/such/errores.pdf")), Error);
}

TEST(ErrorReportPreview, TheModuleShowsItsReportInThePreview) {
    installRptErroresPreview();
    QString shownTitle;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFrmRptErroresPreview*>(w)) {
                shownTitle = p->windowTitle();
                p->reject();
            }
    });
    TDtmGnLibre m;
    m.InicLog();
    m.gStTituloRpt = QStringLiteral("Errores de la tabulación");
    m.GenerarRptError(900, nullptr, true);
    EXPECT_EQ(shownTitle, QStringLiteral("Errores de la tabulación"));
    TDtmGnLibre::setReportPresenter(nullptr);
}

TEST(ErrorReportPreview, AProcessFormsReportPreviewsWithTheSystemMenuAndTheApplicationsTitle) {
    installRptErroresPreview();
    ui::application().setTitle(QStringLiteral("Tabulación de Pagos"));
    TDtmGnLibre m;
    m.InicLog();
    m.gStTituloRpt = QStringLiteral("Inconsistencias Virevevo de Zevez");
    m.GrabarLogCli(7, QStringLiteral("Empleado sin contrato"));
    forms::FormaProcesos::MvAsignarRptPreview({&m});
    QString shownTitle;
    Qt::WindowFlags flags;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFrmRptErroresPreview*>(w)) {
                shownTitle = p->windowTitle();
                flags = p->windowFlags();
                const QString dir = QStringLiteral(VELTRA_BINARY_DIR "/screenshots");
                QDir().mkpath(dir);
                p->grab().save(dir + QStringLiteral("/frm_rpt_errores_preview.png"));
                p->reject();
            }
    });
    m.GenerarRptError(900, nullptr, true);
    TDtmGnLibre::setReportPresenter(nullptr);
    EXPECT_EQ(shownTitle, QStringLiteral("Tabulación de Pagos"));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
}
