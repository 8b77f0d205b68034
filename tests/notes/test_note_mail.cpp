// The alert mail from the notes form: saving a note with "Correo" ticked has the server mail it
// to the alternate user through a real SMTP server (STARTTLS, authentication with the sender's
// protected password); each failure reaches the user in the form's own message.
#include "notes/notas.h"
#include "notes_fixture.h"
#include "platform/error.h"
#include "platform/ui/scripted_dialogs.h"
#include "support/smtp_peer.h"

namespace veltra::test {
namespace {

using notes::Notas;

class NoteMailFromTheForm : public ::testing::Test {
  protected:
    void start(const QStringList& refuse = {}, const QString& password = kAppPassword,
               bool allowLegacyTls = false) {
        useBuildLibraries();
        SmtpPeerOptions o;
        o.startTls = true;
        o.user = "supervis@andinas.example";
        o.password = password;
        o.mechanisms = {"LOGIN"};
        o.refuse = refuse;
        peer = std::make_unique<SmtpPeer>(o);
        if (!peer->started()) GTEST_SKIP() << peer->error().toStdString();
        QString reason;
        server = startNotesServer(ServerDb::SQLite, peer->caFile(), &reason, allowLegacyTls);
        if (!server) GTEST_SKIP() << reason.toStdString();
        db = std::make_unique<db::Connection>(db::DatabaseUrl::parse(server->databaseUrl()));
        db->execute(
            "UPDATE GN_EMPRE SET SER_CORR = 'localhost', PUE_RTOC = :P, USA_ETLS = 'N' WHERE EMP_DEFA = 'S'",
            {{"P", data::FieldType::Integer, peer->port()}});
        session = server->session("SUPERVIS", 1);
    }
    // Saves a mailed alert for NOMINA; answers the save's error, if any.
    QString saveMailedNote() {
        QString error;
        Notas::setView([&error](Notas& f) {
            f.QryGnNotas.Append();
            f.QryGnNotas.FieldByName("TEM_NOTA").setAsString("Aprobar la planilla de marzo");
            f.QryGnNotas.FieldByName("DES_NOT1").setAsString("Antes del viernes");
            f.QryGnNotas.FieldByName("USU_ALTE").setAsString("NOMINA");
            f.AlertasClick(true);
            f.QryGnNotas.FieldByName("FEC_ALER").setAsDateTime(dt::fromQDate(QDate(2024, 3, 22)));
            f.QryGnNotas.FieldByName("COR_ALER").setAsString("S");
            try {
                f.QryGnNotas.Post();
            } catch (const Error& e) {
                error = e.message();
            }
            EXPECT_FALSE(f.QryGnNotas.ControlsDisabled()) << "the controls thaw after the mail";
        });
        Notas f;
        f.PGenerarNotas(*session, "SUPERVIS", "FrmNmVadar", "Tabulación de Pagos", "", "", "");
        Notas::setView({});
        return error;
    }

    std::unique_ptr<SmtpPeer> peer;
    std::unique_ptr<AppServerFixture> server;
    std::unique_ptr<db::Connection> db;
    std::unique_ptr<rpc::DCOMConnection> session;
};

TEST_F(NoteMailFromTheForm, aMailedAlertReachesTheAlternateUser) {
    start();
    if (!server) return;
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(dialogs);
    EXPECT_EQ(saveMailedNote(), "");
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("|").toStdString();
    const auto mails = peer->messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails[0].tls);
    EXPECT_EQ(mails[0].to, QStringList{"nomina@andinas.example"});
    EXPECT_TRUE(mails[0].raw.contains("Subject: Aprobar la planilla de marzo")) << mails[0].raw.toStdString();
    EXPECT_TRUE(mails[0].raw.contains("Prioridad: Media"));
    EXPECT_TRUE(mails[0].raw.contains("1: Antes del viernes"));
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM GN_NOTAS WHERE COR_ALER = 'S'").toInt(), 1);
}

TEST_F(NoteMailFromTheForm, failuresShowTheirMessagesAndTheNoteStaysSaved) {
    start({"nomina@andinas.example"});
    if (!server) return;
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(dialogs);
    // a refused recipient: the send failure's box, captioned with the form's title
    EXPECT_EQ(saveMailedNote(), "");
    ASSERT_EQ(dialogs.requests().size(), 1);
    EXPECT_TRUE(dialogs.requests()[0].text.startsWith("Error enviando correo electrónico. \r\nError: "))
        << dialogs.requests()[0].text.toStdString();
    EXPECT_EQ(dialogs.requests()[0].caption, "Tabulación de Pagos");
    EXPECT_EQ(dialogs.requests()[0].type, ui::mtError);

    // no general-functions library for the protected password: a plain message
    dialogs.clear();
    useBuildLibraries(false);
    saveMailedNote();
    useBuildLibraries();
    ASSERT_EQ(dialogs.requests().size(), 1);
    EXPECT_EQ(dialogs.requests()[0].kind, ui::ScriptedDialogs::Kind::ShowMessage);
    EXPECT_EQ(dialogs.requests()[0].text,
              "No fue posible encontrar la librería de funciones generales de Veltra HCM.");

    // no default company: an error of the save
    dialogs.clear();
    db->execute("UPDATE GN_EMPRE SET EMP_DEFA = 'N'");
    EXPECT_EQ(saveMailedNote(), "No se encontró información para envío de correos en el Maestro de Empresas");
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM GN_NOTAS").toInt(), 3) << "every note stays saved";
    EXPECT_TRUE(peer->messages().isEmpty());
}

TEST_F(NoteMailFromTheForm, aWrongPasswordIsAConnectionMessage) {
    start({}, "otra-clave");
    if (!server) return;
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(dialogs);
    saveMailedNote();
    ASSERT_EQ(dialogs.requests().size(), 1);
    EXPECT_EQ(dialogs.requests()[0].kind, ui::ScriptedDialogs::Kind::ShowMessage);
    EXPECT_TRUE(dialogs.requests()[0].text.startsWith("Imposible conectar con el servidor \"localhost\"\r"));
}

TEST_F(NoteMailFromTheForm, aTlsLevelBelowTwelveIsRefusedWithoutTheServersOption) {
    start();
    if (!server) return;
    struct Case {
        const char* name;
        Variant level;
        int shownLevel;
        const char* versions;
    } cases[] = {
        {"no level", Variant::null(), 0, "TLS 1.0"},   {"level 0", Variant(0), 0, "TLS 1.0"},
        {"negative level", Variant(-3), 0, "TLS 1.0"}, {"level 1", Variant(1), 1, "TLS 1.0 y 1.1"},
        {"unknown level", Variant(7), 7, "TLS 1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->execute("UPDATE GN_EMPRE SET VER_TLSS = :L WHERE EMP_DEFA = 'S'",
                    {{"L", data::FieldType::SmallInt, c.level}});
        ui::ScriptedDialogs dialogs;
        ui::ScopedDialogs scope(dialogs);
        EXPECT_EQ(saveMailedNote(), "") << "the note is saved";
        ASSERT_EQ(dialogs.requests().size(), 1);
        EXPECT_EQ(dialogs.requests()[0].kind, ui::ScriptedDialogs::Kind::ShowMessage);
        EXPECT_EQ(
            dialogs.requests()[0].text,
            QStringLiteral("VER_TLSS = %1 en el Maestro de Empresas pide %2, que este servidor no usa sin "
                           "la opción --allow-legacy-tls: el correo no se envió. Ponga VER_TLSS en 2 o "
                           "inicie el servidor con --allow-legacy-tls.")
                .arg(c.shownLevel)
                .arg(QString::fromLatin1(c.versions)));
    }
    EXPECT_TRUE(peer->messages().isEmpty()) << "nothing went out, in the clear or otherwise";

    // level 2 reaches TLS 1.2: the mail goes, encrypted
    db->execute("UPDATE GN_EMPRE SET VER_TLSS = 2 WHERE EMP_DEFA = 'S'");
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(dialogs);
    EXPECT_EQ(saveMailedNote(), "");
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("|").toStdString();
    const auto mails = peer->messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails[0].tls);
}

TEST_F(NoteMailFromTheForm, withTheServersOptionALegacyLevelIsTriedAndNeverSentInTheClear) {
    start({}, kAppPassword, true);
    if (!server) return;
    db->execute("UPDATE GN_EMPRE SET VER_TLSS = 1 WHERE EMP_DEFA = 'S'");
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(dialogs);
    EXPECT_EQ(saveMailedNote(), "");
    // the system's TLS policy may refuse 1.0 and 1.1 at the handshake; either way no refusal of
    // the level, and whatever arrived came over TLS
    for (const QString& m : dialogs.messages())
        EXPECT_FALSE(m.contains("--allow-legacy-tls")) << m.toStdString();
    for (const auto& mail : peer->messages()) EXPECT_TRUE(mail.tls);
}

}  // namespace
}  // namespace veltra::test
