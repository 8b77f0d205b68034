// The notes form's engine against the real server: new notes on the form and on a field value,
// the alert rules and the save checks, numbers per form, which notes another user sees, deleting
// with attached files, and PVerNota's answer.
#include "notes/notas.h"
#include "notes_fixture.h"
#include "platform/error.h"
#include "platform/ui/scripted_dialogs.h"

#include <QFile>

namespace veltra::test {
namespace {

using notes::Notas;

// Shows nothing: runs the given steps on the engine while "the form is open".
struct ViewScript {
    // The view is set on the class, not on one engine, so a script must exist before the call that
    // opens the form and stay in scope until it returns. The destructor clears it, which keeps one
    // test's steps out of the next; this is why the tests wrap each script in a block of its own.
    explicit ViewScript(std::function<void(Notas&)> steps) { Notas::setView(std::move(steps)); }
    ~ViewScript() { Notas::setView({}); }
};

// Leaves the new record unposted, so the caller can set more fields and must post it. A null
// subject leaves TEM_NOTA untouched, which is how the missing subject is tested.
void newNote(Notas& f, const QString& subject) {
    f.QryGnNotas.Append();
    if (!subject.isNull()) f.QryGnNotas.FieldByName("TEM_NOTA").setAsString(subject);
    f.QryGnNotas.FieldByName("DES_NOT1").setAsString("Primera línea");
}

using NotesEngine = NotesTest;

TEST_P(NotesEngine, notesOnTheFormAndOnAFieldValueAreKeptApart) {
    {
        ViewScript v([](Notas& f) {
            // Without a field the caption is the form's title alone. The second call adds field
            // title and value, giving "Tabulación de Pagos-Empleado-1005".
            EXPECT_EQ(f.Caption, "Tabulación de Pagos");
            EXPECT_EQ(f.StatusUsuario, "SUPERVIS");
            newNote(f, "Revisar el cierre");
            f.QryGnNotas.Post();
            EXPECT_EQ(f.FRMT_NOTA, 1);
        });
        Notas f;
        f.PGenerarNotas(*supervis, "SUPERVIS", "FrmNmVadar", "Tabulación de Pagos", "", "", "");
        EXPECT_FALSE(f.QryGnNotas.Active()) << "the notes close with the form";
    }
    {
        ViewScript v([](Notas& f) {
            EXPECT_EQ(f.Caption, "Tabulación de Pagos-Empleado-1005");
            EXPECT_TRUE(f.QryGnNotas.IsEmpty()) << "the form's note is no field note";
            f.QryGnNotas.Append();
            EXPECT_EQ(f.QryGnNotas.FieldByName("TEM_NOTA").AsString(), "1005") << "the value is the subject";
            EXPECT_EQ(f.QryGnNotas.FieldByName("CON_CAMP").AsString(), "1005");
            EXPECT_EQ(f.QryGnNotas.FieldByName("CAM_NOTA").AsString(), "COD_EMPL");
            // These are the values Append puts in by itself: no alert, shown, of type "U", and
            // owned by the user who opened the form.
            for (auto [field, value] : {std::pair{"ALE_NOTA", "N"},
                                        {"MOS_NOTA", "S"},
                                        {"TIP_ALER", "U"},
                                        {"USU_NOTA", "SUPERVIS"},
                                        {"USU_ALTE", "SUPERVIS"},
                                        {"ACT_ESTA", "A"}})
                EXPECT_EQ(f.QryGnNotas.FieldByName(field).AsString(), value) << field;
            f.QryGnNotas.Post();
            EXPECT_EQ(f.FRMT_NOTA, 2) << "numbers count per form";
        });
        Notas f;
        f.PGenerarNotas(*supervis, "SUPERVIS", "FrmNmVadar", "Tabulación de Pagos", "COD_EMPL", "Empleado",
                        "1005");
    }
    // A note on the form itself is stored with a null CAM_NOTA, which is what sets it apart from
    // notes on a field.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GN_NOTAS WHERE CAM_NOTA IS NULL AND RMT_NOTA = 1"), 1);
    Notas f;
    EXPECT_TRUE(f.PExistenNotas(*supervis, "SUPERVIS", "FrmNmVadar", "", "", ""));
    // The user name is given in lower case here and still finds the note. The calls after it
    // change the value and then the form, and both must find nothing.
    EXPECT_TRUE(f.PExistenNotas(*supervis, "supervis", "FrmNmVadar", "COD_EMPL", "1005", ""));
    EXPECT_FALSE(f.PExistenNotas(*supervis, "SUPERVIS", "FrmNmVadar", "COD_EMPL", "1006", ""));
    EXPECT_FALSE(f.PExistenNotas(*supervis, "SUPERVIS", "FrmOtra", "", "", ""));
}

// The checks run one after the other on the same record: subject, then date, then priority. A
// refused Post raises an error and keeps the record in insert mode, so each step mends one field
// and meets the next check.
TEST_P(NotesEngine, alertsNeedDateAndPriorityAndEveryNoteASubject) {
    ViewScript v([](Notas& f) {
        newNote(f, QString());
        try {
            f.QryGnNotas.Post();
            ADD_FAILURE() << "saved without subject";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), "No Existe Tema/Objeto de NOTA/ALERTA!!!");
        }
        EXPECT_EQ(f.QryGnNotas.State(), data::dsInsert) << "the note stays in edit mode";
        f.QryGnNotas.FieldByName("TEM_NOTA").setAsString("Pago pendiente");

        // Switching the alert on fills in a priority and the show flag but no date, so the Post
        // below fails on the date.
        f.AlertasClick(true);
        EXPECT_TRUE(f.alertControlsEnabled());
        EXPECT_EQ(f.QryGnNotas.FieldByName("PRI_ALER").AsString(), "1") << "Media";
        EXPECT_EQ(f.QryGnNotas.FieldByName("MOS_NOTA").AsString(), "S");
        try {
            f.QryGnNotas.Post();
            ADD_FAILURE() << "alert saved without date";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), "No Existe Fecha de Control Para Cumplimiento de Alerta!!");
        }
        f.QryGnNotas.FieldByName("FEC_ALER").setAsDateTime(dt::now() + 3);
        // The click had set the priority to "1"; it has to be cleared by hand to reach the check
        // for a missing one.
        f.QryGnNotas.FieldByName("PRI_ALER").Clear();
        try {
            f.QryGnNotas.Post();
            ADD_FAILURE() << "alert saved without priority";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), "No Existe Prioridad de Alerta!!");
        }
        f.QryGnNotas.FieldByName("PRI_ALER").setAsString("0");
        f.QryGnNotas.FieldByName("COR_ALER").setAsString("N");
        f.QryGnNotas.Post();

        // switching the alert off clears date and priority, mail and show become "N"
        f.AlertasClick(false);
        // The record was already posted, so AlertasClick itself has to put it in edit mode before
        // it can change the fields.
        EXPECT_EQ(f.QryGnNotas.State(), data::dsEdit);
        EXPECT_TRUE(f.QryGnNotas.FieldByName("FEC_ALER").IsNull());
        EXPECT_TRUE(f.QryGnNotas.FieldByName("PRI_ALER").IsNull());
        EXPECT_EQ(f.QryGnNotas.FieldByName("COR_ALER").AsString(), "N");
        EXPECT_EQ(f.QryGnNotas.FieldByName("MOS_NOTA").AsString(), "N");
        EXPECT_EQ(f.QryGnNotas.FieldByName("CUM_ALER").AsString(), "N");
        EXPECT_EQ(f.QryGnNotas.FieldByName("ACT_ESTA").AsString(), "M") << "edited";
        EXPECT_FALSE(f.alertControlsEnabled());
        // Passes without date and priority, because the note is no alert any more; the stored
        // ALE_NOTA is read back as "N" below.
        f.QryGnNotas.Post();
    });
    Notas f;
    f.PGenerarNotas(*supervis, "SUPERVIS", "FrmNmVadar", "Tabulación de Pagos", "", "", "");
    EXPECT_EQ(db->scalar("SELECT ALE_NOTA FROM GN_NOTAS").toString(), "N");
    EXPECT_EQ(db->scalar("SELECT ACT_ESTA FROM GN_NOTAS").toString(), "M");
}

TEST_P(NotesEngine, anotherUserSeesGenericNotesOnlyAndNumbersFollowTheForm) {
    // Leaves note 1 of type "U" and note 2 of type "G", both owned by SUPERVIS and on the same
    // field value.
    for (const char* type : {"U", "G"}) {
        ViewScript v([type](Notas& f) {
            newNote(f, QStringLiteral("Nota tipo %1").arg(type));
            f.QryGnNotas.FieldByName("TIP_ALER").setAsString(type);
            f.QryGnNotas.Post();
        });
        Notas f;
        f.PGenerarNotas(*supervis, "SUPERVIS", "FrmNmVadar", "Tabulación", "COD_EMPL", "Empleado", "1005");
    }
    // Filled in by the script while the form is open. If the script did not run, it would stay 0
    // and the check after the block would fail.
    int seen = 0;
    {
        ViewScript v([&seen](Notas& f) {
            seen = f.QryGnNotas.RecordCount();
            EXPECT_EQ(f.QryGnNotas.FieldByName("TEM_NOTA").AsString().trimmed(), "Nota tipo G");
            newNote(f, "De nómina");
            f.QryGnNotas.Post();
            // Numbers 1 and 2 are taken, though this user sees just the second. A number derived
            // from the visible notes would give 2 and clash with it.
            EXPECT_EQ(f.FRMT_NOTA, 3) << "the form's next number, whatever its owner";
        });
        Notas f;
        f.PGenerarNotas(*nomina, "NOMINA", "FrmNmVadar", "Tabulación", "COD_EMPL", "Empleado", "1005");
        EXPECT_TRUE(f.PExistenNotas(*nomina, "NOMINA", "FrmNmVadar", "COD_EMPL", "1005", ""));
    }
    EXPECT_EQ(seen, 1) << "the other user's own note is not shown";
    // only one generic note: the count for another field value finds nothing
    Notas f;
    EXPECT_FALSE(f.PExistenNotas(*nomina, "NOMINA", "FrmNmVadar", "COD_EMPL", "2001", ""));
}

TEST_P(NotesEngine, deletingANoteWithFilesAsksTwiceAndRemovesTheFilesFirst) {
    const QString dir = tempDir("notas");
    QStringList paths;
    for (const char* name : {"soporte.pdf", "acta.txt"}) {
        paths << dir + "/" + name;
        QFile f(paths.last());
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    // The scripted dialogs are declared outside the block because the script captures them by
    // reference and their record is read after the form has closed.
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(dialogs);
    {
        ViewScript v([&](Notas& f) {
            newNote(f, "Con archivos");
            f.QryGnNotas.Post();
            for (const QString& p : paths) {
                // The answer has to be queued before ElegirArchivo asks for a path.
                dialogs.answerPath(p + "  ");
                f.QryGnNfile.Append();
                f.ElegirArchivo();
                f.QryGnNfile.FieldByName("DES_FILE").setAsString("Descripción de " + p.section('/', -1));
                f.QryGnNfile.Post();
            }
            EXPECT_EQ(f.QryGnNfile.RecordCount(), 2) << "posted rows reach the server and the list reopens";
            EXPECT_EQ(dialogs.requests().first().caption, "Archivo a Adicionar");
            // edit one row's description, then take one away and put it back
            f.QryGnNfile.First();
            f.QryGnNfile.Edit();
            f.QryGnNfile.FieldByName("DES_FILE").setAsString("Otra descripción");
            f.QryGnNfile.Post();

            // A note with files asks two questions. Yes and no stops at the second one, and a
            // single no stops at the first, so one answer is enough there. Only two yeses delete
            // the note.
            dialogs.answer(ui::mrYes).answer(ui::mrNo);
            f.EliminarNota();
            EXPECT_EQ(f.QryGnNotas.RecordCount(), 1) << "a no to the second question keeps everything";
            EXPECT_EQ(f.QryGnNfile.RecordCount(), 2);
            dialogs.answer(ui::mrNo);
            f.EliminarNota();
            EXPECT_EQ(f.QryGnNotas.RecordCount(), 1);
            dialogs.answer(ui::mrYes).answer(ui::mrYes);
            f.EliminarNota();
            EXPECT_TRUE(f.QryGnNotas.IsEmpty());
        });
        Notas f;
        f.PGenerarNotas(*supervis, "SUPERVIS", "FrmNmVadar", "Tabulación de Pagos", "", "", "");
    }
    // messages() starts with the first deletion question although path dialogs came earlier; those
    // are found in requests(), whose first caption is checked in the script.
    const QStringList texts = dialogs.messages();
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(texts[0], "Desea Eliminar el Registro?");
    EXPECT_EQ(texts[1],
              "La nota seleccionada contiene archivos asociados que serán eliminados.\r\nDesea continuar?");
    EXPECT_EQ(dialogs.requests().last().caption, "Tabulación de Pagos");
    // Counted in the database, since an empty list in the form alone would not show that the
    // attached rows were removed along with the note.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GN_NFILE"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GN_NOTAS"), 0);
}

TEST_P(NotesEngine, openingAMissingFileShowsTheError) {
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(dialogs);
    ViewScript v([&](Notas& f) {
        newNote(f, "Archivo perdido");
        f.QryGnNotas.Post();
        // Choosing and posting a path does not check that the file exists. The one message of this
        // test comes from AbrirArchivo, which reports the failure in a dialog instead of raising
        // it.
        dialogs.answerPath("/no/existe/informe.pdf");
        f.QryGnNfile.Append();
        f.ElegirArchivo();
        f.QryGnNfile.Post();
        f.AbrirArchivo();
    });
    Notas f;
    f.PGenerarNotas(*supervis, "SUPERVIS", "FrmNmVadar", "Tabulación de Pagos", "", "", "");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Error al Abrir el Archivo: "))
        << dialogs.messages()[0].toStdString();
    EXPECT_EQ(dialogs.requests().last().caption, "Notas Veltra HCM");
    EXPECT_EQ(dialogs.requests().last().type, ui::mtError);
}

TEST_P(NotesEngine, verNotaAnswersWhetherTheNoteChanged) {
    {
        ViewScript v([](Notas& f) {
            newNote(f, "Para ver");
            f.QryGnNotas.Post();
        });
        Notas f;
        f.PGenerarNotas(*supervis, "SUPERVIS", "FRMNMVADAR", "Tabulación", "", "", "");
    }
    Notas f;
    {
        ViewScript v([](Notas& f) {
            EXPECT_EQ(f.Caption, "Nota");
            EXPECT_EQ(f.QryGnNotas.RecordCount(), 1);
        });
        // Note 1 exists because the fixture empties the tables before each test, so numbering
        // starts over. The script just looks at the note, and the answer is "N".
        EXPECT_EQ(f.PVerNota(*supervis, "SUPERVIS", "FRMNMVADAR", 1), "N");
    }
    {
        ViewScript v([](Notas& f) {
            f.QryGnNotas.Edit();
            f.QryGnNotas.FieldByName("DES_NOT2").setAsString("Vista y corregida");
            f.QryGnNotas.Post();
        });
        // The same engine answered "N" a moment ago, so the answer belongs to the single call: it
        // turns to "S" because this script posted an edit.
        EXPECT_EQ(f.PVerNota(*supervis, "SUPERVIS", "FRMNMVADAR", 1), "S");
    }
    {
        ViewScript v([](Notas& f) {
            EXPECT_TRUE(f.NotaUnica);
            // For a single note the caption is the form's name, not the title "Tabulación" that is
            // passed along with it.
            EXPECT_EQ(f.Caption, "FRMNMVADAR");
            EXPECT_EQ(f.QryGnNotas.RecordCount(), 1);
        });
        f.PGenerarNotaUnica(*supervis, "SUPERVIS", "FRMNMVADAR", "Tabulación", "", "", "", 1);
    }
    EXPECT_EQ(db->scalar("SELECT DES_NOT2 FROM GN_NOTAS").toString().trimmed(), "Vista y corregida");
}

// Each test runs once per database kind. The server of a kind is shared by its tests, and when it
// cannot start, the fixture skips them with the reason instead of failing.
INSTANTIATE_TEST_SUITE_P(Db, NotesEngine, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

}  // namespace
}  // namespace veltra::test
