// The dialog services without a screen: the scripted dialogs tests use, the terminal dialogs of
// the command line, and the application object's error routing.
#include "platform/error.h"
#include "platform/ui/application.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/terminal_dialogs.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>

#include "support/testenv.h"

using namespace veltra;
using namespace veltra::ui;

TEST(ScriptedDialogs, AnswersInOrderAndRecordsWhatWasAsked) {
    ScriptedDialogs d;
    d.answer(mrNo).answerPath("/tmp/descargas");
    EXPECT_EQ(d.MessageDlg("Se han generado archivos en el servidor.¿Desea descargarlos?", mtConfirmation,
                           mbYes | mbNo),
              mrNo);
    QString folder;
    EXPECT_TRUE(d.SelectDirectory("Seleccione el directorio", "", folder));
    EXPECT_EQ(folder, "/tmp/descargas");
    d.ShowMessage("Descarga Terminada.");
    EXPECT_EQ(d.pendingAnswers(), 0);

    ASSERT_EQ(d.requests().size(), 3);
    const auto& q = d.requests()[0];
    EXPECT_EQ(q.kind, ScriptedDialogs::Kind::Message);
    EXPECT_EQ(q.caption, "Confirmación");
    EXPECT_EQ(q.type, mtConfirmation);
    EXPECT_EQ(q.buttons, mbYes | mbNo);
    EXPECT_EQ(q.result, mrNo);
    EXPECT_EQ(d.requests()[1].kind, ScriptedDialogs::Kind::SelectDirectory);
    EXPECT_EQ(d.requests()[1].caption, "Seleccione el directorio");
    EXPECT_EQ(d.messages(), QStringList({"Se han generado archivos en el servidor.¿Desea descargarlos?",
                                         "Descarga Terminada."}));
}

TEST(ScriptedDialogs, UnansweredMessageBoxTakesTheDefaultButton) {
    struct Case {
        const char* name;
        TMsgDlgButtons buttons;
        TModalResult expected;
    };
    const Case cases[] = {
        {"yes and no", mbYes | mbNo, mrYes},
        {"ok wins over yes", mbYes | mbOK | mbCancel, mrOk},
        {"no and cancel", mbNo | mbCancel, mrNo},
        {"abort retry ignore", mbAbort | mbRetry | mbIgnore, mrRetry},
        {"no buttons", TMsgDlgButtons(), mrOk},
    };
    for (const Case& c : cases) {
        ScriptedDialogs d;
        EXPECT_EQ(d.MessageDlg("x", mtWarning, c.buttons), c.expected) << c.name;
    }
}

TEST(ScriptedDialogs, UnansweredInputAndPickersAreCancelled) {
    ScriptedDialogs d;
    QString folder = "/antes";
    EXPECT_FALSE(d.SelectDirectory("Seleccione el directorio", "", folder));
    EXPECT_EQ(folder, "/antes");
    QString file;
    EXPECT_FALSE(d.SaveFile({"VeltrA - Exportar ", "*.txt|Texto", "txt", "", ""}, file));
    EXPECT_TRUE(file.isEmpty());
    EXPECT_EQ(d.InputBox("Título", "Valor", "por defecto"), "por defecto");
    d.answerCancel();
    EXPECT_EQ(d.InputBox("Título", "Valor", "por defecto"), "por defecto");
    d.answerText("escrito");
    EXPECT_EQ(d.InputBox("Título", "Valor", "por defecto"), "escrito");
    EXPECT_EQ(d.requests()[1].filter, "*.txt|Texto");
    EXPECT_EQ(d.requests()[1].defaultExt, "txt");
}

TEST(ScriptedDialogs, AnswerOfTheWrongKindFailsTheTest) {
    ScriptedDialogs d;
    d.answerText("texto");
    EXPECT_THROW(d.MessageDlg("x", mtConfirmation, mbYes | mbNo), Error);
    ScriptedDialogs e;
    e.answer(mrYes);
    QString folder;
    EXPECT_THROW(e.SelectDirectory("c", "", folder), Error);
}

TEST(ScriptedDialogs, ScopedInstallationRestoresThePreviousDialogs) {
    Dialogs* before = &dialogs();
    {
        ScriptedDialogs d;
        ScopedDialogs scope(d);
        EXPECT_EQ(&dialogs(), &d);
        dialogs().ShowMessage("hola");
        EXPECT_EQ(d.messages(), QStringList{"hola"});
    }
    EXPECT_EQ(&dialogs(), before);
}

namespace {

struct Terminal {
    explicit Terminal(const QByteArray& typed) : input(typed) {
        in.setBuffer(&input);
        in.open(QIODevice::ReadOnly);
        out.setBuffer(&written);
        out.open(QIODevice::WriteOnly);
    }
    QString output() const { return QString::fromUtf8(written); }
    QByteArray input;
    QBuffer in;
    QByteArray written;
    QBuffer out;
};

}  // namespace

TEST(TerminalDialogs, ReadsTheButtonByNumberOrCaption) {
    struct Case {
        const char* name;
        QByteArray typed;
        TMsgDlgButtons buttons;
        TModalResult expected;
    };
    const Case cases[] = {
        {"number", "2\n", mbYes | mbNo, mrNo},
        {"caption without accent", "si\n", mbYes | mbNo, mrYes},
        {"caption prefix", "can\n", mbYes | mbNo | mbCancel, mrCancel},
        {"exact caption before a longer one", "no\n", mbYes | mbNo | mbNoToAll, mrNo},
        {"empty line takes the default", "\n", mbNo | mbCancel, mrNo},
        {"unknown answer asks again", "quizás\n1\n", mbYes | mbNo, mrYes},
        {"end of input takes the default", "", mbYes | mbNo, mrYes},
    };
    for (const Case& c : cases) {
        Terminal t(c.typed);
        TerminalDialogs d(&t.in, &t.out);
        EXPECT_EQ(d.MessageDlg("¿Continuar?", mtConfirmation, c.buttons), c.expected) << c.name;
    }
}

TEST(TerminalDialogs, WritesCaptionTextAndButtons) {
    Terminal t("1\n");
    TerminalDialogs d(&t.in, &t.out);
    d.MessageDlg("Se han generado archivos en el servidor.¿Desea descargarlos?", mtConfirmation,
                 mbYes | mbNo);
    d.MessageBox("VeltrA\rVerifique Permisos de Usuarios y Empresas. Bloqueado Acceso!", "Virevevo de Zevez",
                 mtError);
    EXPECT_EQ(t.output(),
              "Confirmación: Se han generado archivos en el servidor.¿Desea descargarlos?\n"
              "[1] Sí  [2] No  (Sí): "
              "Virevevo de Zevez: VeltrA\nVerifique Permisos de Usuarios y Empresas. Bloqueado Acceso!\n");
}

TEST(TerminalDialogs, ShowMessageCarriesTheApplicationTitle) {
    Terminal t("");
    TerminalDialogs d(&t.in, &t.out);
    const QString before = application().Title();
    application().setTitle("Virevevo de Zevez");
    d.ShowMessage("Proceso Cancelado.");
    application().setTitle(before);
    EXPECT_EQ(t.output(), "Virevevo de Zevez: Proceso Cancelado.\n");
}

TEST(TerminalDialogs, FolderPickerInsistsOnAnExistingFolder) {
    const QString dir = test::tempDir("picker");
    Terminal t((dir + "/no-existe\n" + dir + "\n").toUtf8());
    TerminalDialogs d(&t.in, &t.out);
    QString chosen;
    ASSERT_TRUE(d.SelectDirectory("Seleccione el directorio", "", chosen));
    EXPECT_EQ(chosen, QDir::cleanPath(dir));
    EXPECT_TRUE(t.output().contains("No existe la carpeta: " + dir + "/no-existe\n"));

    Terminal empty("\n");
    TerminalDialogs e(&empty.in, &empty.out);
    QString none;
    EXPECT_FALSE(e.SelectDirectory("Seleccione el directorio", "", none));
}

TEST(TerminalDialogs, SavePickerAddsTheDefaultExtension) {
    const QString dir = test::tempDir("save");
    Terminal t((dir + "/empleados\n").toUtf8());
    TerminalDialogs d(&t.in, &t.out);
    QString chosen;
    ASSERT_TRUE(d.SaveFile({"VeltrA - Exportar ", "*.xml|Archivos XML", "xml", "", ""}, chosen));
    EXPECT_EQ(chosen, QDir::cleanPath(dir) + "/empleados.xml");
}

TEST(TerminalDialogs, WithoutInputEveryQuestionTakesItsDefault) {
    Terminal t("");
    TerminalDialogs d(nullptr, &t.out);
    EXPECT_EQ(d.MessageDlg("¿Desea descargarlos?", mtConfirmation, mbYes | mbNo), mrYes);
    QString v = "propuesto";
    EXPECT_FALSE(d.InputQuery("Título", "Valor", v));
    EXPECT_EQ(v, "propuesto");
    QString folder;
    EXPECT_FALSE(d.SelectDirectory("Seleccione el directorio", "", folder));
}

TEST(Application, UnhandledErrorsWithoutHandlerBecomeErrorMessageBoxes) {
    ScriptedDialogs d;
    ScopedDialogs scope(d);
    Application app;
    app.setTitle("Virevevo de Zevez");
    app.HandleException(Error("Fecha inicial no válida"));
    ASSERT_EQ(d.requests().size(), 1);
    EXPECT_EQ(d.requests()[0].caption, "Virevevo de Zevez");
    EXPECT_EQ(d.requests()[0].type, mtError);
    EXPECT_EQ(d.requests()[0].text, "Fecha inicial no válida");
}

TEST(Application, HandlerReceivesErrorsAndItsOwnFailureIsShown) {
    ScriptedDialogs d;
    ScopedDialogs scope(d);
    Application app;
    QStringList seen;
    app.setOnException([&](const std::exception& e) {
        seen << Application::messageOf(e);
        throw Error("No se ha sido posible cargar la librería de Errores: VOpError.dll.");
    });
    try {
        throw Error("uno");
    } catch (...) {
        app.HandleCurrentException();
    }
    EXPECT_EQ(seen, QStringList{"uno"});
    EXPECT_EQ(d.messages(),
              QStringList{"No se ha sido posible cargar la librería de Errores: VOpError.dll."});
}

TEST(Application, TerminateIsAnnouncedOnceAndHintsFollowChanges) {
    Application app;
    int ended = 0, hints = 0;
    QObject::connect(&app, &Application::terminateRequested, [&] { ++ended; });
    QObject::connect(&app, &Application::hintChanged, [&] { ++hints; });
    app.Terminate();
    app.Terminate();
    EXPECT_TRUE(app.Terminated());
    EXPECT_EQ(ended, 1);
    app.setHint("Notas Veltra").setHint("Notas Veltra").setHint("");
    EXPECT_EQ(hints, 2);
    app.setTag(3);
    EXPECT_EQ(app.Tag(), 3);
}
