// The form in a clerk's daily use: a page the clerk chose stays through clicks on the parameters,
// a run whose statements could not be mailed ends with errors, a run with nothing selected does not
// start, the date range is checked going forwards and at acceptance (not when the clerk goes back to
// fix the other date), the selection's own order is the list's, a criterion typed at once into the
// selection grid keeps every key, and the message boxes and pickers the clerk meets.
#include "form_fixture.h"

#include "controls/s_client_dataset.h"
#include "forms/widgets/dlg_depend_info.h"
#include "platform/data/field.h"
#include "platform/db/connection.h"
#include "platform/ui/widgets/qt_dialogs.h"
#include "support/testenv.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>
#include <QTreeView>

namespace veltra::test {
namespace {

using data::FieldType;

class DailyUse : public FormTest {
  protected:
    forms::TFrmNmVadar& abrirActiva() {
        forms::TFrmNmVadar& f = abrir();
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        return f;
    }
    // A click on the box itself (a wide check box answers only on its box and caption).
    static void clicCaja(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2)); }
    static void clicTab(forms::TFrmNmVadar& f, int index) {
        QTabBar* bar = f.PgeProceso->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
};

TEST_F(DailyUse, ATabTheClerkClickedStaysThroughClicksOnTheParameters) {
    forms::TFrmNmVadar& f = abrirActiva();
    ASSERT_TRUE(f.engine().estado.sesionLista) << dialogs.messages().join(" | ").toStdString();
    // The form's own change of page: the selection shows the employees page.
    f.nmVadar().VSDBQbe1Antes();
    f.nmVadar().VSDBQbe1().Vquery(QString());
    EXPECT_EQ(f.PgeProceso->currentWidget(), f.TbsRegistros);

    clicTab(f, 0);
    ASSERT_EQ(f.PgeProceso->currentWidget(), f.TbsParametros);
    clicCaja(f.ChkNomVaca);
    EXPECT_FALSE(f.ChkNomVaca->isChecked());
    EXPECT_EQ(f.PgeProceso->currentWidget(), f.TbsParametros) << "un tipo de nómina cambió la página";
    auto* prenomina = f.findChild<QRadioButton*>(QStringLiteral("RdgFuente0"));
    ASSERT_TRUE(prenomina);
    clicCaja(prenomina);
    EXPECT_TRUE(prenomina->isChecked());
    EXPECT_EQ(f.PgeProceso->currentWidget(), f.TbsParametros) << "la fuente de datos cambió la página";
    // The clerk's own click on the other tab is kept as well.
    clicTab(f, 1);
    clicCaja(f.ChkNomVaca);
    EXPECT_EQ(f.PgeProceso->currentWidget(), f.TbsRegistros);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    captura(&f, QStringLiteral("frm_nm_vadar_pagina_elegida"));
}

TEST_F(DailyUse, AcceptingWithNothingSelectedSaysSoAndRunsNothing) {
    forms::TFrmNmVadar& f = abrirActiva();
    ASSERT_TRUE(f.engine().estado.sesionLista);
    bool progreso = false;
    QObject::connect(&f.nmVadar(), &forms::NmVadar::estadoNmVadarCambiado, &f,
                     [&] { progreso = progreso || f.nmVadar().estadoNmVadar.tabProgresoVisible; });
    f.BitBtnAcepta->click();
    esperarFin(f);
    EXPECT_EQ(dialogs.messages(), QStringList{forms::textos::kSinEmpleados});
    EXPECT_FALSE(progreso) << "un proceso sin empleados arrancó";
    EXPECT_FALSE(f.BitBtnErrores->isEnabled());
    // Control: with a selection the same click runs and ends.
    dialogs.clear();
    f.nmVadar().VSDBQbe1().Vquery(
        QStringLiteral(" AND A.COD_EMPL <= ") +
        formsDb().scalar(QStringLiteral("SELECT MIN(COD_EMPL) FROM BI_EMPLE WHERE COD_EMPR = 1")).toString());
    ASSERT_GT(f.nmVadar().dtm().QryNmVadar().RecordCount(), 0);
    dialogs.answer(ui::mrOk).answer(ui::mrNo);
    f.BitBtnAcepta->click();
    esperarFin(f);
    EXPECT_TRUE(progreso);
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Proceso terminado Exitosamente")))
        << dialogs.messages().join(" | ").toStdString();
}

TEST_F(DailyUse, TheDateRangeIsCheckedGoingForwardsAndAtAcceptanceNotWhenGoingBack) {
    forms::TFrmNmVadar& f = abrirActiva();
    ASSERT_TRUE(f.engine().estado.sesionLista);
    auto escribir = [](QLineEdit* e, const QString& text) {
        e->setFocus();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        else
            QTest::keyClicks(e, text);
    };
    escribir(f.EdtFecInic, QStringLiteral("15/03/2024"));
    QTest::keyClick(f.EdtFecInic, Qt::Key_Tab);
    ASSERT_EQ(f.EdtFecFina->text(), QStringLiteral("31/03/2024"));
    // A final date before the initial one, and Shift+Tab back to fix the initial date: no message.
    escribir(f.EdtFecFina, QStringLiteral("01/03/2024"));
    f.EdtFecInic->setFocus(Qt::BacktabFocusReason);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    EXPECT_EQ(QApplication::focusWidget(), f.EdtFecInic);
    // An emptied date can be left.
    escribir(f.EdtFecInic, QString());
    QTest::keyClick(f.EdtFecInic, Qt::Key_Tab);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    // Control: leaving the final date forwards with the range reversed raises the message.
    escribir(f.EdtFecInic, QStringLiteral("15/03/2024"));
    QTest::keyClick(f.EdtFecInic, Qt::Key_Tab);
    escribir(f.EdtFecFina, QStringLiteral("01/03/2024"));
    QTest::keyClick(f.EdtFecFina, Qt::Key_Tab);
    EXPECT_EQ(dialogs.messages(), QStringList{forms::textos::kRangoFechas});
    // And accepting with it reversed does too, before anything runs.
    dialogs.clear();
    f.nmVadar().estadoNmVadar.EdtFecFina = QStringLiteral("31/03/2024");
    f.nmVadar().VSDBQbe1().Vquery(QString());
    f.nmVadar().estadoNmVadar.EdtFecFina = QStringLiteral("01/03/2024");
    f.BitBtnAcepta->click();
    esperarFin(f);
    EXPECT_EQ(dialogs.messages(), QStringList{forms::textos::kRangoFechas});
}

TEST_F(DailyUse, TheSelectionsOwnOrderIsTheListsOrder) {
    forms::TFrmNmVadar& f = abrirActiva();
    ASSERT_TRUE(f.engine().estado.sesionLista);
    controls::SClientDataSet& q = f.nmVadar().dtm().QryNmVadar();
    auto columna = [&q](const char* name) {
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) out << q.FieldByName(QLatin1String(name)).AsString().trimmed();
        return out;
    };
    // Control: without an order of its own the list goes by identification.
    f.nmVadar().VSDBQbe1().Vquery(QString());
    ASSERT_GT(q.RecordCount(), 2);
    QStringList codigos;
    for (q.First(); !q.Eof(); q.Next())
        codigos << QString::number(q.FieldByName("COD_EMPL").AsFloat(), 'f', 0);
    QStringList ordenados = codigos;
    std::stable_sort(ordenados.begin(), ordenados.end(),
                     [](const QString& a, const QString& b) { return a.toDouble() < b.toDouble(); });
    EXPECT_EQ(codigos, ordenados);

    f.nmVadar().VSDBQbe1().Vquery(QStringLiteral(" order by APE_EMPL DESC"));
    const QStringList apellidos = columna("APE_EMPL");
    ASSERT_GT(apellidos.size(), 2);
    QStringList esperado = apellidos;
    std::stable_sort(esperado.begin(), esperado.end(),
                     [](const QString& a, const QString& b) { return a > b; });
    EXPECT_EQ(apellidos, esperado) << apellidos.mid(0, 8).join(", ").toStdString();
    EXPECT_NE(apellidos.first(), apellidos.last());
}

TEST_F(DailyUse, ARunWhoseStatementsCouldNotBeMailedEndsWithErrors) {
    db::Connection& db = formsDb();
    // a port nobody listens on
    int puerto = 0;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
        puerto = s.serverPort();
    }
    const CorreoDeEmpresaEnPuerto correo(db, puerto);

    forms::TFrmNmVadar& f = abrirActiva();
    ASSERT_TRUE(f.engine().estado.sesionLista);
    const QString primero =
        db.scalar(QStringLiteral(
                      "SELECT MIN(COD_EMPL) FROM BI_EMPLE WHERE COD_EMPR = 1 AND MAI_EMPL IS NOT NULL"))
            .toString();
    f.nmVadar().VSDBQbe1().Vquery(QStringLiteral(" AND A.COD_EMPL = ") + primero);
    ASSERT_GT(f.nmVadar().dtm().QryNmVadar().RecordCount(), 0);
    f.chkCorreo->setFocus();
    QTest::keyClick(f.chkCorreo, Qt::Key_Space);
    ASSERT_TRUE(f.chkCorreo->isChecked());
    alAbrirModal([](QWidget* w) {
        auto* asunto = w->findChild<QLineEdit*>(QStringLiteral("EdtAsunto"));
        ASSERT_TRUE(asunto);
        asunto->setFocus();
        QTest::keyClicks(asunto, QStringLiteral("Desprendible"));
        w->findChild<QPushButton*>(QStringLiteral("BtnAceptar"))->click();
    });
    dialogs.answer(ui::mrOk);
    f.BitBtnAcepta->click();
    esperarFin(f);
    const QStringList mensajes = dialogs.messages();
    ASSERT_FALSE(mensajes.isEmpty());
    EXPECT_TRUE(
        mensajes[0].startsWith(QStringLiteral("Proceso terminado con errores.\rTiempo de Ejecución: ")))
        << mensajes.join(" | ").toStdString();
    EXPECT_EQ(dialogs.requests()[0].type, ui::mtError);
    EXPECT_TRUE(f.BitBtnErrores->isEnabled());
    // The error row reads as one sentence.
    const data::Packet filas = db.select(QStringLiteral(
        "SELECT TXT_ERRO FROM GN_DLOGE WHERE COD_EMPR = 1 AND TXT_ERRO LIKE '%Imposible conectar%'"));
    ASSERT_FALSE(filas.rows.isEmpty());
    const QString fila = filas.rows.last()[0].toString();
    EXPECT_FALSE(fila.contains(QLatin1Char('\r')) || fila.contains(QLatin1Char('\n'))) << fila.toStdString();
    EXPECT_TRUE(fila.contains(QStringLiteral("Imposible conectar con el servidor \"127.0.0.1\": ")))
        << fila.toStdString();
    captura(&f, QStringLiteral("frm_nm_vadar_correo_caido"));
}

TEST_F(DailyUse, ACriterionTypedAtOnceIntoTheHighlightedCellKeepsEveryKey) {
    forms::TFrmNmVadar& f = abrirActiva();
    ASSERT_TRUE(f.engine().estado.sesionLista);
    QString escrito;
    bool listo = false;
    alAbrirModal([&](QWidget* w) {
        auto* d = qobject_cast<qbe::TVQBE*>(w);
        ASSERT_TRUE(d) << w->metaObject()->className();
        QTableWidget* g = d->StringGrid1;
        const int fila = std::max(0, g->currentRow());
        const QPoint p = g->visualItemRect(g->item(fila, 1)).center();
        // the click lands on whatever the grid shows there, as a mouse would
        QWidget* bajo = g->viewport()->childAt(p);
        QWidget* destino = bajo ? bajo : g->viewport();
        QTest::mouseClick(destino, Qt::LeftButton, {}, destino->mapFrom(g->viewport(), p));
        // the click gives the focus to the cell's editor (a busy machine may deliver it late)
        QTRY_VERIFY_WITH_TIMEOUT(
            QApplication::focusWidget() && g->viewport()->isAncestorOf(QApplication::focusWidget()), 5000);
        teclear(g, QStringLiteral("80686981"));
        escrito = g->item(fila, 1)->text();
        captura(d, QStringLiteral("tvqbe_criterio_inmediato"));
        listo = true;
        d->reject();
    });
    f.VSDBQbe1->click();
    ASSERT_TRUE(listo);
    EXPECT_EQ(escrito, QStringLiteral("80686981"));
}

TEST_F(DailyUse, TabEntersTheSourceGroupOnItsCheckedChoice) {
    forms::TFrmNmVadar& f = abrirActiva();
    ASSERT_TRUE(f.engine().estado.sesionLista);
    QAbstractButton* marcado = f.RdgFuenteItems->checkedButton();
    ASSERT_TRUE(marcado);
    QAbstractButton* otro = f.RdgFuenteItems->button(f.RdgFuenteItems->id(marcado) == 0 ? 1 : 0);
    f.ChkNomPrim->setFocus();
    QTest::keyClick(f.ChkNomPrim, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), marcado) << "Tab entró al grupo por la opción sin marcar";
    f.chkCorreo->setFocus();
    QTest::keyClick(f.chkCorreo, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), marcado);
    // The other choice, once chosen, is where Tab enters.
    clicCaja(otro);
    ASSERT_TRUE(otro->isChecked());
    f.ChkNomPrim->setFocus();
    QTest::keyClick(f.ChkNomPrim, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), otro);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.chkCorreo) << "Tab se detuvo en la otra opción del grupo";
}

// Whatever Tab reaches shows that it has the focus: the notes button draws its focus frame, and the
// logo (a mouse-only link to the about box) is never reached.
TEST_F(DailyUse, WhatTabReachesShowsItsFocus) {
    forms::TFrmNmVadar& f = abrirActiva();
    ASSERT_TRUE(f.engine().estado.sesionLista);
    auto* notas = f.findChild<QWidget*>(QStringLiteral("NotasVeltra"));
    auto* logo = f.findChild<QWidget*>(QStringLiteral("ImgVeltrA"));
    ASSERT_TRUE(notas && logo);
    ASSERT_TRUE(notas->isEnabled());
    // the pixels of the button's edge in the highlight colour: its focus frame
    const QColor resalte = notas->palette().color(QPalette::Highlight);
    auto marco = [&] {
        const QImage img = notas->grab().toImage();
        int n = 0;
        for (int x = 0; x < img.width(); ++x)
            for (int y : {1, img.height() - 2}) n += QColor(img.pixel(x, y)) == resalte ? 1 : 0;
        return n;
    };
    ASSERT_EQ(marco(), 0);
    f.cmbEmpresa->setFocus();
    QList<QWidget*> alcanzados;
    for (int i = 0; i < 60 && !alcanzados.contains(QApplication::focusWidget()); ++i) {
        alcanzados << QApplication::focusWidget();
        if (QApplication::focusWidget() == notas) {
            EXPECT_GT(marco(), notas->width()) << "el botón de notas tiene el foco sin mostrarlo";
            captura(notas, QStringLiteral("tvnotas_con_foco"));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_TRUE(alcanzados.contains(notas)) << "Tab no llega al botón de notas";
    EXPECT_FALSE(alcanzados.contains(logo));
}

// "Librerías Vinculadas" finds the suite's run-time libraries without the loader being told where
// they are (the build keeps them in its lib folder).
TEST(LinkedLibraries, TheSuitesRunTimeLibrariesAreFoundBesideTheProgram) {
    ASSERT_TRUE(qEnvironmentVariableIsEmpty("LD_LIBRARY_PATH") ||
                !qEnvironmentVariable("LD_LIBRARY_PATH").contains(QStringLiteral("/lib")))
        << "the test must run without the loader's path pointing at the libraries";
    forms::DlgDependInfo libs;
    auto* grid = libs.findChild<QTableWidget*>(QStringLiteral("GrdLibrerias"));
    ASSERT_TRUE(grid);
    int vistas = 0;
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (!grid->item(r, 0)->text().startsWith(QStringLiteral("libVOp"))) continue;
        ++vistas;
        EXPECT_NE(grid->item(r, 1)->text(), QStringLiteral("no encontrada"))
            << grid->item(r, 0)->text().toStdString();
    }
    EXPECT_EQ(vistas, 3);
    libs.show();
    captura(&libs, QStringLiteral("dlg_librerias_vinculadas_encontradas"));
}

// The message boxes and pickers a clerk meets, as the programs draw them.
class ClerkDialogs : public ::testing::Test {
  protected:
    void SetUp() override { ui::instalarTraduccionesQt(); }
    ui::QtDialogs qt;
};

TEST_F(ClerkDialogs, QuestionsAnswerAltSAndAltN) {
    for (const auto& [tecla, esperado] : {std::pair{Qt::Key_S, ui::mrYes}, std::pair{Qt::Key_N, ui::mrNo}}) {
        alAbrirModal([tecla = tecla](QWidget* w) { QTest::keyClick(w, tecla, Qt::AltModifier); });
        EXPECT_EQ(
            qt.MessageDlg(QStringLiteral("¿Desea descargarlos?"), ui::mtConfirmation, ui::mbYes | ui::mbNo),
            esperado);
    }
}

// A short message keeps its caption whole: the box is as wide as the caption in a bold title font
// and the room the title bar's icon and buttons take.
TEST_F(ClerkDialogs, AShortMessageIsAsWideAsItsCaption) {
    const QString antes = ui::application().Title();
    ui::application().setTitle(QStringLiteral("Virevevo de Zevez"));
    struct Restaurar {
        QString t;
        ~Restaurar() { ui::application().setTitle(t); }
    } restaurar{antes};
    for (const auto& [texto, foto] : {std::pair{"Proceso Cancelado.", "mensaje_proceso_cancelado"},
                                      std::pair{"Proceso terminado con exito", "mensaje_self_service"}}) {
        int ancho = 0, necesario = 0;
        alAbrirModal([&, foto = foto](QWidget* w) {
            QFont negrita = w->font();
            negrita.setBold(true);
            necesario = QFontMetrics(negrita).horizontalAdvance(w->windowTitle()) + 100;
            ancho = w->width();
            captura(w, QString::fromUtf8(foto));
            static_cast<QDialog*>(w)->accept();
        });
        qt.ShowMessage(QString::fromUtf8(texto));
        EXPECT_GE(ancho, necesario) << texto;
    }
}

TEST_F(ClerkDialogs, AQuestionWithoutCaptionCarriesTheProgramsTitle) {
    const QString antes = ui::application().Title();
    ui::application().setTitle(QStringLiteral("Virevevo de Zevez"));
    struct Restaurar {
        QString t;
        ~Restaurar() { ui::application().setTitle(t); }
    } restaurar{antes};
    QString titulo;
    alAbrirModal([&](QWidget* w) {
        titulo = w->windowTitle();
        QTest::keyClick(w, Qt::Key_N, Qt::AltModifier);
    });
    EXPECT_EQ(qt.MessageBox(QStringLiteral("Consulta Todos los Registros ?"), QString(), ui::mtConfirmation,
                            ui::mbYes | ui::mbNo),
              ui::mrNo);
    EXPECT_EQ(titulo, QStringLiteral("Virevevo de Zevez"));
    // Control: a confirmation asked as such keeps its kind's caption.
    alAbrirModal([&](QWidget* w) {
        titulo = w->windowTitle();
        QTest::keyClick(w, Qt::Key_N, Qt::AltModifier);
    });
    qt.MessageDlg(QStringLiteral("¿Desea descargarlos?"), ui::mtConfirmation, ui::mbYes | ui::mbNo);
    EXPECT_EQ(titulo, QStringLiteral("Confirmación"));
}

TEST_F(ClerkDialogs, APathInAMessageIsNeverBrokenAcrossLines) {
    // a folder as long as a clerk's usually is: the documents folder and two more
    const QString carpeta = QStringLiteral("/home/empleado/Documentos/Tabulaciones/Marzo_2024");
    const QString texto = QStringLiteral("Descarga Terminada.\rLos archivos se ubicaron en la carpeta:\r") +
                          carpeta + QStringLiteral("\rResumen del proceso: ") + carpeta +
                          QStringLiteral("/Resumen_1_20240301_20240331.pdf");
    int lineas = 0;
    bool cabe = false;
    alAbrirModal([&](QWidget* w) {
        auto* etiqueta = w->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(etiqueta);
        // every line is drawn whole inside the label
        const QString largo = QStringLiteral("Resumen del proceso: ") + carpeta +
                              QStringLiteral("/Resumen_1_20240301_20240331.pdf");
        cabe = etiqueta->fontMetrics().horizontalAdvance(largo) <= etiqueta->contentsRect().width();
        const int alto = etiqueta->fontMetrics().lineSpacing();
        lineas = (etiqueta->height() + alto / 2) / alto;
        captura(w, QStringLiteral("mensaje_descarga_terminada"));
        static_cast<QDialog*>(w)->accept();
    });
    qt.ShowMessage(texto);
    EXPECT_EQ(lineas, 4) << "una ruta se partió en varias líneas";
    EXPECT_TRUE(cabe) << "una ruta quedó cortada";
}

// The pickers' file list in Spanish with every column whole: a folder's type is "Carpeta", no
// title is cut at the dialog's default size, and the dates fit their column.
TEST_F(ClerkDialogs, PickersShowTheirColumnsWholeAndInSpanish) {
    const QString carpeta = tempDir(QStringLiteral("selector_columnas"));
    QDir(carpeta).mkpath(QStringLiteral("Tabulaciones"));
    QFile resumen(QDir(carpeta).filePath(QStringLiteral("Resumen.txt")));
    ASSERT_TRUE(resumen.open(QIODevice::WriteOnly));
    resumen.close();
    for (const bool guardar : {false, true}) {
        QStringList tipos, cortados;
        alAbrirModal([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            ASSERT_TRUE(d);
            auto* vista = d->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_TRUE(vista);
            // the list of the folder is read in the background
            QTRY_VERIFY_WITH_TIMEOUT(vista->model()->rowCount(vista->rootIndex()) > (guardar ? 1 : 0), 10000);
            QAbstractItemModel* m = vista->model();
            const QModelIndex fila = m->index(0, 0, vista->rootIndex());
            const QHeaderView* h = vista->header();
            const int margen = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            for (int r = 0; r < m->rowCount(vista->rootIndex()); ++r) {
                tipos << m->index(r, 2, vista->rootIndex()).data().toString();
                if (vista->fontMetrics().horizontalAdvance(tipos.last()) + margen > h->sectionSize(2))
                    cortados << tipos.last();
            }
            for (int c = 0; c < h->count(); ++c) {
                if (h->isSectionHidden(c)) continue;
                const QString titulo = m->headerData(c, Qt::Horizontal).toString();
                if (h->fontMetrics().horizontalAdvance(titulo) + margen > h->sectionSize(c))
                    cortados << titulo;
            }
            const QString fecha = m->index(fila.row(), 3, vista->rootIndex()).data().toString();
            if (vista->fontMetrics().horizontalAdvance(fecha) + margen > h->sectionSize(3)) cortados << fecha;
            vista->doItemsLayout();
            captura(d, guardar ? QStringLiteral("dialogo_exportar_columnas")
                               : QStringLiteral("selector_carpeta_columnas"));
            d->reject();
        });
        QString elegido;
        if (guardar) {
            ui::FileDialogOptions o;
            o.title = QStringLiteral("Exportar");
            o.initialDir = carpeta;
            o.filter = QStringLiteral("Archivos de Texto (*.txt)|*.txt");
            EXPECT_FALSE(qt.SaveFile(o, elegido));
        } else {
            elegido = carpeta;
            EXPECT_FALSE(qt.SelectDirectory(QStringLiteral("Seleccione el directorio"), QString(), elegido));
        }
        // a file's type too, whatever the system's locale (English under LANG=C)
        const QStringList esperados =
            guardar ? QStringList{QStringLiteral("Carpeta"), QStringLiteral("Archivo TXT")}
                    : QStringList{QStringLiteral("Carpeta")};
        EXPECT_EQ(tipos, esperados) << (guardar ? "Exportar" : "directorio");
        EXPECT_TRUE(cortados.isEmpty()) << cortados.join(" | ").toStdString();
    }
}

TEST_F(ClerkDialogs, PickersSpeakSpanishAndStartInTheDocumentsFolderThenTheLastOne) {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(docs);
    QString inicio, otro;
    QStringList textos;
    alAbrirModal([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(d) << w->metaObject()->className();
        inicio = d->directory().absolutePath();
        for (QLabel* l : d->findChildren<QLabel*>()) textos << l->text();
        for (QPushButton* b : d->findChildren<QPushButton*>()) textos << b->text();
        captura(d, QStringLiteral("selector_carpeta"));
        otro = QDir(tempDir(QStringLiteral("selector"))).absolutePath();
        d->setDirectory(otro);
        d->selectFile(otro);
        QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
    });
    QString elegida;
    ASSERT_TRUE(qt.SelectDirectory(QStringLiteral("Seleccione el directorio"), QString(), elegida));
    EXPECT_EQ(inicio, QDir(docs).absolutePath());
    EXPECT_FALSE(textos.contains(QStringLiteral("Look in:"))) << textos.join(" | ").toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("Ver en:")) && textos.contains(QStringLiteral("Directorio:")))
        << textos.join(" | ").toStdString();

    // The next picker, the export's save dialog here, opens where the last one ended.
    QString inicioExport;
    alAbrirModal([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(d);
        inicioExport = d->directory().absolutePath();
        captura(d, QStringLiteral("dialogo_exportar"));
        d->reject();
    });
    ui::FileDialogOptions o;
    o.title = QStringLiteral("Exportar");
    o.filter = QStringLiteral("Archivos de Texto (*.txt)|*.txt");
    QString archivo;
    EXPECT_FALSE(qt.SaveFile(o, archivo));
    EXPECT_EQ(inicioExport, QDir(elegida).absolutePath());
}

}  // namespace
}  // namespace veltra::test
