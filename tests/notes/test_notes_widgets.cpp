// The notes form and button on the offscreen platform against the real server: a note typed
// into the form and saved with the navigator, the button's picture following the host dataset's
// records, the click's failure without a dataset, and screenshots of the form's pages and of the
// button's two states.
#include "notes/widgets/frm_notas.h"
#include "notes/widgets/tv_notas.h"
#include "notes_fixture.h"
#include "platform/fmt.h"
#include "platform/ui/scripted_dialogs.h"

#include <QCheckBox>
#include "controls/widgets/veltra_date.h"
#include "controls/widgets/vs_fecha.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace veltra::test {
namespace {

using notes::Notas;
using notes::TFrmNotas;
using notes::TVNotas;

void screenshot(QWidget& w, const QString& name) {
    const QString dir = binaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    ASSERT_TRUE(w.grab().save(dir + "/" + name + ".png"));
}

QToolButton* navigator(QWidget& form, const QString& hint) {
    for (QToolButton* b : form.findChildren<QToolButton*>())
        if (b->toolTip() == hint && b->isVisible()) return b;
    return nullptr;
}

struct FormScript {
    explicit FormScript(std::function<void(TFrmNotas&)> steps) {
        TFrmNotas::install();
        // the steps run inside the form's own modal loop, which they then close
        TFrmNotas::setOnShow([steps](TFrmNotas& f) {
            QTimer::singleShot(0, &f, [&f, steps] {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
                steps(f);
                f.reject();
            });
        });
    }
    ~FormScript() {
        TFrmNotas::setOnShow({});
        Notas::setView({});
    }
};

using NotesWidgets = NotesTest;

TEST_P(NotesWidgets, aNoteTypedIntoTheFormIsSavedAndTheButtonShowsIt) {
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(dialogs);
    QWidget host;
    host.resize(120, 60);
    auto* button = new TVNotas(&host, nullptr, "FrmNmVadar");
    button->SetServidor(supervis.get()).setUsuario("SUPERVIS").setTituloForma("Tabulación de Pagos");
    EXPECT_EQ(button->size(), QSize(28, 28));
    EXPECT_EQ(button->picture(), "NOTAS");
    host.show();
    screenshot(*button, "tvnotas_sin_notas");

    FormScript script([](TFrmNotas& f) {
        EXPECT_EQ(f.windowTitle(), "Tabulación de Pagos");
        EXPECT_EQ(f.pages()->tabText(0), "Notas");
        EXPECT_EQ(f.pages()->tabText(2), "Archivos");
        auto* tema = f.findChildren<QLineEdit*>().value(0);
        ASSERT_TRUE(tema);
        QTest::keyClicks(tema, "Cierre de marzo");
        QTest::keyClick(tema, Qt::Key_Tab);  // the five lines, then the type
        auto* alertas = f.findChild<QCheckBox*>();
        ASSERT_TRUE(alertas);
        EXPECT_EQ(alertas->text(), "Ale&rtas");
        alertas->setFocus();
        QTest::keyClick(alertas, Qt::Key_Space);
        EXPECT_TRUE(f.engine().alertControlsEnabled());
        screenshot(f, "frm_notas");
        // without an alert date the save is refused with its message; the date then saves it
        QTest::mouseClick(navigator(f, "Aplicar"), Qt::LeftButton);
        EXPECT_EQ(f.engine().QryGnNotas.State(), data::dsInsert);
        f.fechaAlerta()->setFocus();
        QTest::keyClicks(f.fechaAlerta(), fmt::dateToStr(dt::fromQDate(QDate(2024, 3, 29))));
        QTest::mouseClick(navigator(f, "Aplicar"), Qt::LeftButton);
        EXPECT_EQ(f.engine().QryGnNotas.State(), data::dsBrowse);
        EXPECT_EQ(f.engine().FRMT_NOTA, 1);
        f.pages()->setCurrentIndex(1);
        screenshot(f, "frm_notas_texto");
        f.pages()->setCurrentIndex(2);
        screenshot(f, "frm_notas_archivos");
        for (QPushButton* b : f.findChildren<QPushButton*>())
            if (b->text() == "&Lista") QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_TRUE(f.lista()->isVisible());
        ASSERT_EQ(f.lista()->rowCount(), 1);
        EXPECT_EQ(f.lista()->item(0, 0)->text(), "Cierre de marzo");
        screenshot(f, "frm_notas_lista");
    });
    bool ownClick = false;
    QObject::connect(button, &TVNotas::notasClicked, [&ownClick] { ownClick = true; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(ownClick) << "the button's own click event runs first";
    EXPECT_EQ(dialogs.messages(), QStringList{"No Existe Fecha de Control Para Cumplimiento de Alerta!!"});
    EXPECT_EQ(db->scalar("SELECT TEM_NOTA FROM GN_NOTAS").toString().trimmed(), "Cierre de marzo");
    EXPECT_EQ(db->scalar("SELECT PRI_ALER FROM GN_NOTAS").toString(), "1");
    EXPECT_EQ(button->picture(), "NOTASB");
    screenshot(*button, "tvnotas_con_notas");
}

TEST_P(NotesWidgets, whatTheFormShowsIsWhatTheNoteHolds) {
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(dialogs);
    FormScript script([&dialogs](TFrmNotas& f) {
        data::ClientDataSet& n = f.engine().QryGnNotas;
        auto* tema = f.findChildren<QLineEdit*>().value(0);
        ASSERT_TRUE(tema);
        tema->setFocus();
        QTest::keyClicks(tema, "Vacaciones de Ana");
        // Tab from the subject reaches the first line; a leading blank there keeps the type
        QTest::keyClick(tema, Qt::Key_Tab);
        QLineEdit* uno = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(uno) << "the focus left the edits";
        QTest::keyClicks(uno, " desde el lunes");
        EXPECT_EQ(n.FieldByName("DES_NOT1").AsString(), " desde el lunes");
        EXPECT_EQ(n.FieldByName("TIP_ALER").AsString(), "U");

        // ticking the alert shows no date, because the note holds none
        auto* alertas = f.findChild<QCheckBox*>();
        alertas->setFocus();
        QTest::keyClick(alertas, Qt::Key_Space);
        ASSERT_TRUE(f.engine().alertControlsEnabled());
        EXPECT_TRUE(n.FieldByName("FEC_ALER").IsNull());
        EXPECT_EQ(f.fechaAlerta()->text(), "");
        EXPECT_TRUE(f.fechaAlerta()->isEnabled());
        EXPECT_TRUE(f.botonFechaAlerta()->isEnabled());
        screenshot(f, "frm_notas_alerta_sin_fecha");

        // the date button beside the edit: the calendar opens on today and its choice is saved
        QString abrio;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<controls::TVeltraDate*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            poll.stop();
            abrio = d->GetDateVeltra();
            d->MnthClndrVeltra->setSelectedDate(QDate(2024, 4, 2));
            d->BtnAceptar->click();
        });
        poll.start(10);
        QTest::mouseClick(f.botonFechaAlerta(), Qt::LeftButton);
        poll.stop();
        EXPECT_EQ(abrio, fmt::dateToStr(dt::fromQDate(QDate::currentDate())));
        EXPECT_EQ(n.FieldByName("FEC_ALER").AsDateTime(), dt::fromQDate(QDate(2024, 4, 2)));
        EXPECT_EQ(f.fechaAlerta()->text(), fmt::dateToStr(dt::fromQDate(QDate(2024, 4, 2))));

        // a date typed into the edit is the date; a text that is none is refused and not kept
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f)) << "the form is active again after the calendar";
        f.fechaAlerta()->setFocus();
        f.fechaAlerta()->selectAll();
        const QString quince = fmt::dateToStr(dt::fromQDate(QDate(2024, 4, 15)));
        QTest::keyClicks(f.fechaAlerta(), quince);
        EXPECT_EQ(n.FieldByName("FEC_ALER").AsDateTime(), dt::fromQDate(QDate(2024, 4, 15)));
        f.fechaAlerta()->selectAll();
        QTest::keyClicks(f.fechaAlerta(), "manana");
        uno->setFocus();
        EXPECT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(f.fechaAlerta()->text(), quince);
        EXPECT_EQ(n.FieldByName("FEC_ALER").AsDateTime(), dt::fromQDate(QDate(2024, 4, 15)));

        QTest::mouseClick(navigator(f, "Aplicar"), Qt::LeftButton);
        EXPECT_EQ(n.State(), data::dsBrowse);
        // the list shows names, not the stored codes
        for (QPushButton* b : f.findChildren<QPushButton*>())
            if (b->text() == "&Lista") QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(f.lista()->rowCount(), 1);
        const QStringList shown{f.lista()->item(0, 1)->text(), f.lista()->item(0, 3)->text(),
                                f.lista()->item(0, 4)->text(), f.lista()->item(0, 5)->text()};
        EXPECT_EQ(shown, QStringList({"Sí", "No", "Media", "No"}));
        EXPECT_TRUE(f.lista()->item(0, 2)->text().startsWith(quince));
        screenshot(f, "frm_notas_lista_nombres");
    });
    TVNotas button(nullptr, nullptr, "FrmNmVadar");
    button.SetServidor(supervis.get()).setUsuario("SUPERVIS").setTituloForma("Tabulación de Pagos");
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(db->scalar("SELECT TIP_ALER FROM GN_NOTAS").toString(), "U");
    EXPECT_EQ(db->scalar("SELECT PRI_ALER FROM GN_NOTAS").toString(), "1");
    EXPECT_EQ(db->scalar("SELECT FEC_ALER FROM GN_NOTAS").toString(),
              fmt::dateToStr(dt::fromQDate(QDate(2024, 4, 15))));
}

TEST_P(NotesWidgets, theButtonFollowsTheHostDatasetsRecords) {
    db->execute(
        "INSERT INTO GN_NOTAS (FOR_NOTA, RMT_NOTA, CAM_NOTA, CON_CAMP, ALE_NOTA, TIP_ALER, TEM_NOTA, "
        "USU_NOTA, "
        "USU_ALTE, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES ('FrmNmVadar', 1, 'COD_EMPL', '1005', 'N', 'U', "
        "'1005', 'SUPERVIS', 'SUPERVIS', 'SUPERVIS', '2024-03-15 08:00:00', 'A')");
    data::ClientDataSet host;
    host.GetFieldDefs().Add("COD_EMPL", data::FieldType::Float).Add("NOM_EMPL", data::FieldType::String, 40);
    host.CreateDataSet();
    host.AppendRecord({Variant(1004.0), Variant("Ana")});
    host.AppendRecord({Variant(1005.0), Variant("Luis")});
    host.AppendRecord({Variant::null(), Variant("Sin código")});
    int ownScrolls = 0;
    host.AfterScroll = [&ownScrolls](data::ClientDataSet&) { ++ownScrolls; };
    host.First();
    ownScrolls = 0;

    TVNotas button(nullptr, &host, "FrmNmVadar", "COD_EMPL");
    button.SetServidor(supervis.get()).setUsuario("SUPERVIS");
    EXPECT_EQ(button.model().RetornarValorCampo(), "1004");
    host.Next();
    EXPECT_EQ(button.picture(), "NOTASB");
    EXPECT_EQ(ownScrolls, 1) << "the dataset's own handler still runs";
    host.Next();
    EXPECT_EQ(button.picture(), "NOTASB") << "a record without a value leaves the picture";
    host.First();
    EXPECT_EQ(button.picture(), "NOTAS");

    // with Campo and no dataset the click fails with its message
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(dialogs);
    TVNotas lost(nullptr, nullptr, "FrmNmVadar", "COD_EMPL");
    lost.SetServidor(supervis.get());
    QTest::mouseClick(&lost, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{"La propiedad DataSet no ha sido asiganda."});
}

// the widgets draw alike on either database: the server runs on SQLite
INSTANTIATE_TEST_SUITE_P(Db, NotesWidgets, ::testing::Values(ServerDb::SQLite), serverDbName);

}  // namespace
}  // namespace veltra::test
