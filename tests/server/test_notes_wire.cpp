// The notes' server functions over the wire: note numbers issued one at a time to sessions that
// save at once, and the alert mail sent by the server through a real SMTP server with STARTTLS
// and authentication, the mailbox password opened by the general-functions library and never
// handed to a client.
#include "platform/db/connection.h"
#include "platform/error.h"
#include "support/notes_server.h"
#include "support/smtp_peer.h"

#include <gtest/gtest.h>
#include <QSet>
#include <future>

namespace veltra::test {
namespace {

using data::FieldType;

db::Connection open(AppServerFixture& f) {
    return db::Connection(db::DatabaseUrl::parse(f.databaseUrl()));
}

void insertNote(db::Connection& c, const QString& form, int number, const QString& owner,
                const QString& alternate, const QString& subject) {
    c.execute(
        QStringLiteral(
            "INSERT INTO GN_NOTAS (FOR_NOTA, RMT_NOTA, ALE_NOTA, TIP_ALER, FEC_ALER, CUM_ALER, TEM_NOTA, "
            "PRI_ALER, COR_ALER, USU_NOTA, USU_ALTE, FEC_NOTA, DES_NOT1, DES_NOT3, MOS_NOTA, LIT_NOTA, "
            "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (:F, :N, 'S', 'U', '2024-03-20 09:30:00', 'N', :T, '1', "
            "'S', :U, :A, '2024-03-15 08:00:00', 'Revisar el pago', 'Llamar a tesorería', 'S', "
            "'Texto libre de la nota', :U, '2024-03-15 08:00:00', 'A')"),
        {{"F", FieldType::String, form},
         {"N", FieldType::Integer, number},
         {"T", FieldType::String, subject},
         {"U", FieldType::String, owner},
         {"A", FieldType::String, alternate}});
}

class NoteNumbers : public ::testing::TestWithParam<ServerDb> {};

TEST_P(NoteNumbers, sessionsSavingAtOnceNeverShareANumber) {
    useBuildLibraries();
    QString reason;
    auto server = startNotesServer(GetParam(), QString(), &reason);
    if (!server) GTEST_SKIP() << reason.toStdString();
    db::Connection c = open(*server);
    insertNote(c, "FrmNmVadar", 7, "NOMINA", "NOMINA", "Anterior");

    // the first number follows the form's highest; another form starts at 1
    auto one = server->session("SUPERVIS", 1);
    const auto first = AppServerFixture::generic(*one, "NumeroNota", {Variant("FrmNmVadar")});
    ASSERT_EQ(first.code, 0) << first.error.toStdString();
    EXPECT_EQ(first.output.value(0).toInt(), 8);
    EXPECT_EQ(AppServerFixture::generic(*one, "NumeroNota", {Variant("FrmOtra")}).output.value(0).toInt(), 1);

    // eight sessions, each taking numbers and inserting its notes as fast as it can
    constexpr int kSessions = 8, kEach = 6;
    std::vector<std::future<QList<int>>> runs;
    for (int s = 0; s < kSessions; ++s)
        runs.push_back(std::async(std::launch::async, [&server, s] {
            auto conn = server->session(s % 2 ? "NOMINA" : "SUPERVIS", 1);
            db::Connection own(db::DatabaseUrl::parse(server->databaseUrl()));
            QList<int> got;
            for (int i = 0; i < kEach; ++i) {
                const auto r = AppServerFixture::generic(*conn, "NumeroNota", {Variant("FrmNmVadar")});
                if (r.code != 0) throw Error(r.error);
                const int n = r.output.value(0).toInt();
                insertNote(own, "FrmNmVadar", n, "NOMINA", "NOMINA", QStringLiteral("Sesión %1").arg(s));
                got << n;
            }
            return got;
        }));
    QSet<int> all;
    for (auto& r : runs) {
        QList<int> got;
        ASSERT_NO_THROW(got = r.get());
        for (int n : got) EXPECT_FALSE(all.contains(n)) << "number " << n << " issued twice";
        all.unite(QSet<int>(got.begin(), got.end()));
    }
    EXPECT_EQ(all.size(), kSessions * kEach);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM GN_NOTAS WHERE FOR_NOTA = 'FrmNmVadar'").toInt(),
              kSessions * kEach + 1)
        << "no note lost";
    EXPECT_EQ(*std::max_element(all.begin(), all.end()), 8 + kSessions * kEach);

    const auto bad = AppServerFixture::generic(*one, "NumeroNota", {Variant(QString(30, 'x'))});
    EXPECT_EQ(bad.code, 1);
}

INSTANTIATE_TEST_SUITE_P(Db, NoteNumbers, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

// The alert mail, on SQLite: one server per SMTP peer, since the peer's certificate is the root
// the server trusts.
class NoteMailWire : public ::testing::Test {
  protected:
    void start(const SmtpPeerOptions& options, bool libraries = true) {
        useBuildLibraries(libraries);
        peer = std::make_unique<SmtpPeer>(options);
        if (!peer->started()) GTEST_SKIP() << peer->error().toStdString();
        QString reason;
        server = startNotesServer(ServerDb::SQLite, peer->caFile(), &reason);
        if (!server) GTEST_SKIP() << reason.toStdString();
        db = std::make_unique<db::Connection>(db::DatabaseUrl::parse(server->databaseUrl()));
        db->execute(
            "UPDATE GN_EMPRE SET SER_CORR = 'localhost', PUE_RTOC = :P, USA_ETLS = 'S', USA_GMAI = 'N' "
            "WHERE EMP_DEFA = 'S'",
            {{"P", FieldType::Integer, peer->port()}});
        sender = db->scalar("SELECT USU_MBOX FROM GN_USUAR WHERE COD_USUA = 'SUPERVIS'").toString().trimmed();
        recipient =
            db->scalar("SELECT USU_MBOX FROM GN_USUAR WHERE COD_USUA = 'NOMINA'").toString().trimmed();
        insertNote(*db, "FrmNmVadar", 1, "SUPERVIS", "NOMINA", "Pago de marzo pendiente");
        db->execute(
            "INSERT INTO GN_NFILE (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_NOTA, RMT_NOTA, RUT_FILE, DES_FILE) "
            "VALUES ('SUPERVIS', '2024-03-15 08:00:00', 'A', 'FrmNmVadar', 1, '/home/ana/soporte.txt', "
            "'Soporte del pago')");
        session = server->session("SUPERVIS", 1);
    }
    AppServerFixture::Call mailNote(const VariantArray& files) {
        return AppServerFixture::generic(
            *session, "EnviarMailNota",
            {Variant("FrmNmVadar"), Variant(1), Variant(files), Variant("dd/mm/yyyy"), Variant("hh:nn:ss")});
    }
    static VariantArray supportFile() {
        return {Variant(
            VariantArray{Variant("/home/ana/soporte.txt"), Variant(QByteArray("contenido del soporte"))})};
    }
    SmtpPeerOptions sasl() {
        SmtpPeerOptions o;
        o.startTls = true;
        o.user = "supervis@andinas.example";
        o.password = kAppPassword;
        o.mechanisms = {"PLAIN", "LOGIN"};
        return o;
    }

    std::unique_ptr<SmtpPeer> peer;
    std::unique_ptr<AppServerFixture> server;
    std::unique_ptr<db::Connection> db;
    std::unique_ptr<rpc::DCOMConnection> session;
    QString sender, recipient;
};

TEST_F(NoteMailWire, theNoteArrivesOverStartTlsLoggedInWithTheOpenedPassword) {
    SmtpPeerOptions o = sasl();
    start(o);
    if (!server) return;
    ASSERT_EQ(o.user, sender) << "the demo mailbox of SUPERVIS";
    const auto r = mailNote(supportFile());
    ASSERT_EQ(r.code, 0) << r.error.toStdString();
    EXPECT_EQ(r.output.value(0).toString(), "OK");
    const auto mails = peer->messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails[0].tls);
    EXPECT_EQ(mails[0].user, sender);
    EXPECT_EQ(mails[0].mechanism, "PLAIN") << "the first of the suite's order the server offers";
    EXPECT_EQ(mails[0].to, QStringList{recipient});
    const QByteArray raw = mails[0].raw;
    EXPECT_TRUE(raw.contains("Subject: Pago de marzo pendiente")) << raw.toStdString();
    // the body, line by line (quoted-printable on the wire)
    const QByteArray body =
        "quoted-printable\r\n\r\n\r\nFecha: 20/03/2024 09:30:00\r\nPrioridad: Media\r\n\r\n"
        "1: Revisar el pago\r\n3: Llamar a tesorer=C3=ADa\r\nTexto:=20\r\nTexto libre de la nota\r\n\r\n\r\n"
        "Archivo: soporte.txt\r\nSoporte del pago\r\n";
    EXPECT_TRUE(raw.contains(body)) << raw.toStdString();
    EXPECT_FALSE(raw.contains("2: ")) << "an empty line is left out";
    EXPECT_TRUE(raw.contains("filename=\"soporte.txt\""));
    EXPECT_TRUE(raw.contains(QByteArray("contenido del soporte").toBase64()));
}

TEST_F(NoteMailWire, failuresEndInTheirStageAndMessage) {
    SmtpPeerOptions o = sasl();
    o.password = "otra-clave";
    start(o);
    if (!server) return;
    // a wrong password: the connection's message
    auto r = mailNote(supportFile());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output.value(0).toString(), "CONEXION");
    EXPECT_TRUE(r.error.startsWith("Imposible conectar con el servidor \"localhost\"\r"))
        << r.error.toStdString();
    EXPECT_FALSE(r.error.contains(kAppPassword));

    // a file of the note that the client could not send
    r = mailNote({});
    EXPECT_EQ(r.output.value(0).toString(), "ENVIO");
    EXPECT_EQ(r.output.value(1).toString(), "Error");
    EXPECT_TRUE(r.error.contains("/home/ana/soporte.txt"));

    // no default company
    db->execute("UPDATE GN_EMPRE SET EMP_DEFA = 'N'");
    r = mailNote(supportFile());
    EXPECT_EQ(r.output.value(0).toString(), "CONFIGURACION");
    EXPECT_EQ(r.error, "No se encontró información para envío de correos en el Maestro de Empresas");
    db->execute("UPDATE GN_EMPRE SET EMP_DEFA = 'S' WHERE COD_EMPR = 1");
    db->execute("UPDATE GN_EMPRE SET SER_CORR = '  ' WHERE COD_EMPR = 1");
    r = mailNote(supportFile());
    EXPECT_EQ(r.error, "No se encontró el Servidor de Correos, Verificar Maestro Empresas");
    db->execute("UPDATE GN_EMPRE SET SER_CORR = 'localhost' WHERE COD_EMPR = 1");

    // a sender with neither mailbox nor password: nothing sent, nothing said
    db->execute("UPDATE GN_USUAR SET USU_MBOX = NULL, PAS_MBOX = NULL WHERE COD_USUA = 'SUPERVIS'");
    r = mailNote(supportFile());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output.value(0).toString(), "NADA");
    // a note not marked for mail is never sent
    db->execute("UPDATE GN_USUAR SET USU_MBOX = 'x@y.z', PAS_MBOX = 'clave' WHERE COD_USUA = 'SUPERVIS'");
    db->execute("UPDATE GN_NOTAS SET COR_ALER = 'N'");
    r = mailNote(supportFile());
    EXPECT_EQ(r.output.value(0).toString(), "NADA");
    EXPECT_TRUE(peer->messages().isEmpty());
}

TEST_F(NoteMailWire, aRefusedRecipientIsASendFailure) {
    SmtpPeerOptions o = sasl();
    start(o);
    if (!server) return;
    peer.reset();
    o.refuse = {recipient};
    peer = std::make_unique<SmtpPeer>(o);
    // the new peer listens elsewhere with its own certificate: a server of its own
    server = startNotesServer(ServerDb::SQLite, peer->caFile());
    db = std::make_unique<db::Connection>(db::DatabaseUrl::parse(server->databaseUrl()));
    db->execute(
        "UPDATE GN_EMPRE SET SER_CORR = 'localhost', PUE_RTOC = :P, USA_ETLS = 'N' WHERE EMP_DEFA = 'S'",
        {{"P", FieldType::Integer, peer->port()}});
    insertNote(*db, "FrmNmVadar", 1, "SUPERVIS", "NOMINA", "Pago");
    session = server->session("SUPERVIS", 1);
    const auto r = mailNote({});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output.value(0).toString(), "ENVIO");
    EXPECT_TRUE(r.error.contains("550")) << r.error.toStdString();

    // a recipient without mailbox leaves no recipient: a send failure too
    db->execute("UPDATE GN_USUAR SET USU_MBOX = NULL WHERE COD_USUA = 'NOMINA'");
    const auto none = mailNote({});
    EXPECT_EQ(none.output.value(0).toString(), "ENVIO");
    EXPECT_TRUE(peer->messages().isEmpty());
}

TEST_F(NoteMailWire, withoutTheGeneralFunctionsLibraryAProtectedPasswordCannotBeOpened) {
    start(sasl(), false);
    if (!server) return;
    const auto r = mailNote(supportFile());
    useBuildLibraries();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output.value(0).toString(), "CONEXION");
    EXPECT_EQ(r.error, "No fue posible encontrar la librería de funciones generales de Veltra HCM.");
    EXPECT_TRUE(peer->messages().isEmpty());
}

TEST_F(NoteMailWire, aPasswordWithoutTheMarkerIsUsedAsStoredAndNoClientReadsIt) {
    start(sasl());
    if (!server) return;
    db->execute("UPDATE GN_USUAR SET PAS_MBOX = :P WHERE COD_USUA = 'SUPERVIS'",
                {{"P", FieldType::String, kAppPassword}});
    const auto r = mailNote(supportFile());
    EXPECT_EQ(r.code, 0) << r.error.toStdString();
    EXPECT_EQ(peer->messages().size(), 1);
    // the statement the original form ran for its sender is refused to a client
    for (const char* sql :
         {" SELECT NOM_USUA, USU_MBOX, PAS_MBOX  FROM GN_USUAR  WHERE (UPPER (COD_USUA) = 'SUPERVIS') ",
          "SELECT * FROM GN_USUAR", "SELECT UPPER(PAS_MBOX) AS X FROM GN_USUAR"}) {
        bool leaked = false;
        try {
            const data::Packet p = session->Provider().getRecords("DtsPTemporal", sql, {});
            for (const auto& row : p.rows)
                for (const Variant& v : row)
                    if (!v.isEmptyOrNull() &&
                        v.toString().contains(kAppPassword.left(6), Qt::CaseInsensitive))
                        leaked = true;
            for (const auto& f : p.fields) EXPECT_NE(f.name.toUpper(), "PAS_MBOX") << sql;
        } catch (const Error&) {
        }
        EXPECT_FALSE(leaked) << sql;
    }
}

}  // namespace
}  // namespace veltra::test
