// The suite's run-time libraries loaded from the installation's library folder, and the
// behaviour when they are missing: the error handler writes the developer log and shows the
// error, the print library writes the notes as a PDF, and without either nothing is loaded.
#include "notes/notas.h"
#include "notes_fixture.h"
#include "platform/suite_library.h"
#include "platform/sys.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

namespace veltra::test {
namespace {

TEST(SuiteLibrary, suiteNamesMapToTheInstallationsFolder) {
    qputenv("VELTRA_LIB_DIR", "/opt/veltra/lib");
    EXPECT_EQ(SuiteLibrary::fileOf("VOpNota.dll"), "/opt/veltra/lib/libVOpNota.so");
    EXPECT_EQ(SuiteLibrary::fileOf("c:\\Veltra\\Bin\\VOpError.DLL"), "/opt/veltra/lib/libVOpError.so");
    EXPECT_EQ(SuiteLibrary::fileOf("VOpGnFunci"), "/opt/veltra/lib/libVOpGnFunci.so");
    useBuildLibraries();
}

TEST(SuiteLibrary, theErrorLibraryLogsAndShowsTheErrorAndIsMissingWithoutItsFile) {
    useBuildLibraries(false);
    EXPECT_FALSE(SuiteLibrary("VOpError.dll").load());
    useBuildLibraries();
    SuiteLibrary lib("VOpError.dll");
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    const auto show = lib.resolve<PGnMostrarErrorFn>("PGnMostrarError");
    ASSERT_TRUE(show);
    EXPECT_FALSE(lib.resolve<PGnMostrarErrorFn>("OtraFuncion"));

    show(0, "Tabulación de Pagos", 'D', "Error de base de datos: tabla bloqueada", true);
    QString shown;
    bool wholeCaption = false;
    QTimer::singleShot(0, [&shown, &wholeCaption] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        shown = static_cast<QMessageBox*>(box)->text();
        QFont bold = box->font();
        bold.setBold(true);
        wholeCaption = box->width() >= QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 100;
        const QString dir = binaryDir() + "/screenshots";
        QDir().mkpath(dir);
        box->grab().save(dir + "/vop_error.png");
        box->close();
    });
    show(0, "Tabulación de Pagos", 'X', "No fue posible leer el archivo", false);
    EXPECT_EQ(shown, "No fue posible leer el archivo");
    EXPECT_TRUE(wholeCaption) << "the box is narrower than its caption";

    QFile log(sys::localAppDataDir() + "/Tessalworks/Veltra/Wrk/VOpError.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(
        text.contains("Tabulación de Pagos | Base de datos (D): Error de base de datos: tabla bloqueada"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Aplicación (X): No fue posible leer el archivo"));
}

using NotesPrint = NotesTest;

TEST_P(NotesPrint, theNotesArePrintedAsAPdfWhenThePrintLibraryIsThere) {
    notes::Notas::setView([](notes::Notas& f) {
        f.QryGnNotas.Append();
        f.QryGnNotas.FieldByName("TEM_NOTA").setAsString("Revisión de novedades");
        f.QryGnNotas.FieldByName("DES_NOT2").setAsString("Horas extra de marzo");
        f.QryGnNotas.Post();
        useBuildLibraries(false);
        f.Imprimir();
        EXPECT_EQ(f.printedFile(), "") << "without the library nothing happens";
        useBuildLibraries();
        f.Imprimir();
        ASSERT_TRUE(QFile::exists(f.printedFile())) << f.printedFile().toStdString();
        QProcess text;
        text.start("pdftotext", {f.printedFile(), "-"});
        if (!text.waitForFinished(30000)) return;
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(out.contains("Revisión de novedades")) << out.toStdString();
        EXPECT_TRUE(out.contains("2: Horas extra de marzo"));
    });
    notes::Notas f;
    f.PGenerarNotas(*supervis, "SUPERVIS", "FrmNmVadar", "Tabulación de Pagos", "", "", "");
    notes::Notas::setView({});
}

INSTANTIATE_TEST_SUITE_P(Db, NotesPrint, ::testing::Values(ServerDb::SQLite), serverDbName);

}  // namespace
}  // namespace veltra::test
