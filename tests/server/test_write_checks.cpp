// Changes clients apply and settings they write are checked against the session: the permission
// letters and user type of its login, the companies of its user, the owner of a note, and sizes.
#include "platform/db/connection.h"
#include "support/appserver_fixture.h"

namespace veltra::test {
namespace {

using data::FieldType;
using data::RowStatus;

// Each test runs once per database listed at the end of the file, against a server started for it.
// The static helpers build a change packet, send it and turn the outcome into text, so a test is a
// list of calls with the message each must give. The empty string stands for an accepted change.
class WriteChecks : public ::testing::TestWithParam<ServerDb> {
  protected:
    void SetUp() override {
        QString reason;
        app = AppServerFixture::start(GetParam(), &reason);
        // A skip raised in SetUp keeps the test body from running, which is why the tests use app
        // without checking it for null.
        if (!app) GTEST_SKIP() << reason.toStdString();
        // This connection goes straight to the database, past the checks under test. The row is
        // deleted before any session is opened, so the change holds for every login the tests
        // make.
        db::Connection owner(db::DatabaseUrl::parse(app->databaseUrl()));
        // NOMINA keeps company 1 only (modify and insert, no delete); SUPERVIS and AUDITOR both.
        owner.execute(QStringLiteral("DELETE FROM SV_USEMP WHERE COD_USUA = 'NOMINA' AND COD_EMPR = 2"));
    }

    // Builds a packet whose rows and rowStatus lists run in parallel: status i belongs to row i.
    // The values of a row must follow the order of the field names.
    static data::Packet delta(const QStringList& fields, const QList<QPair<RowStatus, VariantArray>>& rows) {
        data::Packet d;
        // Two column names are sent as integers and the rest as text, so another numeric column
        // has to be added to this condition.
        for (const QString& f : fields)
            d.fields << data::PacketField{f, f == QLatin1String("RMT_NOTA") || f == QLatin1String("COD_EMPR")
                                                 ? FieldType::Integer
                                                 : FieldType::String};
        for (const auto& [status, values] : rows) {
            d.rows << values;
            d.rowStatus << status;
        }
        return d;
    }
    // The owner here is what the packet claims. It is independent of the session that sends it,
    // which lets a test claim another user's name.
    static data::Packet note(const QString& form, int number, const QString& owner) {
        return delta({"FOR_NOTA", "RMT_NOTA", "TEM_NOTA", "USU_NOTA", "TIP_ALER"},
                     {{RowStatus::Inserted, {form, number, "Tema", owner, "U"}}});
    }
    // A change takes two rows: the full old values, then a row where just the changed column,
    // TEM_NOTA, has a value. The empty Variants mark columns left as they were.
    static data::Packet noteChange(const QString& form, int number, const QString& owner) {
        return delta({"FOR_NOTA", "RMT_NOTA", "TEM_NOTA", "USU_NOTA", "TIP_ALER"},
                     {{RowStatus::Original, {form, number, "Tema", owner, "U"}},
                      {RowStatus::Modified, {Variant(), Variant(), "Cambiado", Variant(), Variant()}}});
    }
    static data::Packet noteDeletion(const QString& form, int number, const QString& owner) {
        return delta({"FOR_NOTA", "RMT_NOTA", "TEM_NOTA", "USU_NOTA", "TIP_ALER"},
                     {{RowStatus::Deleted, {form, number, "Tema", owner, "U"}}});
    }
    // A refusal can arrive as a failure listed in the result or as a raised Error. Both end up as
    // the message, so the tests need not know which way a check reports.
    static QString failure(rpc::DCOMConnection& c, const QString& provider, const data::Packet& d) {
        try {
            const data::ApplyResult r = c.Provider().applyUpdates(provider, d, -1);
            return r.failures.isEmpty() ? QString() : r.failures.first().message;
        } catch (const Error& e) {
            return e.message();
        }
    }
    // The company travels as text in the second argument: "2" is what the refusal names as
    // "empresa 2".
    static AppServerFixture::Call setIni(rpc::DCOMConnection& c, const QString& diff, const QString& text) {
        return AppServerFixture::generic(c, "setIniFile",
                                         {Variant("VNmVadar"), Variant(diff), Variant(text)});
    }

    std::unique_ptr<AppServerFixture> app;
};

TEST_P(WriteChecks, SettingsFilesAreWrittenByWhoMayModifyForTheirOwnCompanies) {
    auto nomina = app->session(QStringLiteral("NOMINA"), 1);
    EXPECT_EQ(setIni(*nomina, "1", "[GENERAL]\r\n").code, 0);
    const auto other = setIni(*nomina, "2", "[GENERAL]\r\n");
    EXPECT_NE(other.code, 0);
    EXPECT_EQ(other.error, QStringLiteral("El usuario no tiene acceso a la empresa 2"));
    // That is 307200 characters. The same user and company were accepted just above, so size is
    // what is left to refuse.
    const auto huge = setIni(*nomina, "1", QString(300 * 1024, QLatin1Char('x')));
    EXPECT_NE(huge.code, 0);
    EXPECT_TRUE(huge.error.startsWith(QStringLiteral("El archivo INI excede"))) << huge.error.toStdString();

    auto auditor = app->session(QStringLiteral("AUDITOR"), 1);
    const auto audit = setIni(*auditor, "1", "[GENERAL]\r\n");
    EXPECT_NE(audit.code, 0);
    EXPECT_EQ(audit.error, QStringLiteral("El usuario no tiene permiso para modificar los archivos INI"));
}

TEST_P(WriteChecks, NotesChangeOnlyAsTheirOwnerAndThePermissionsAllow) {
    auto nomina = app->session(QStringLiteral("NOMINA"), 1);
    auto supervisor = app->session(QStringLiteral("SUPERVIS"), 1);
    auto auditor = app->session(QStringLiteral("AUDITOR"), 1);
    const QString form = QStringLiteral("TFrmEscritura");
    const QString others = QStringLiteral("La nota es de otro usuario: solo su dueño puede cambiarla");

    // This note stays stored for the rest of the test, and the later changes, deletions and mail
    // details all refer to it.
    EXPECT_EQ(failure(*nomina, "DtsPGnNotas", note(form, 1, "NOMINA")), QString());
    EXPECT_EQ(failure(*auditor, "DtsPGnNotas", note(form, 2, "AUDITOR")),
              QStringLiteral("El usuario no tiene permiso para insertar"));
    EXPECT_EQ(failure(*supervisor, "DtsPGnNotas", note(form, 3, "NOMINA")), others) << "in another's name";
    EXPECT_EQ(failure(*supervisor, "DtsPGnNotas", noteChange(form, 1, "NOMINA")), others);
    EXPECT_EQ(failure(*supervisor, "DtsPGnNotas", noteChange(form, 1, "SUPERVIS")), others)
        << "the stored owner counts, not the one the client claims";
    // SUPERVIS gets the owner message, but AUDITOR, who is not the owner either, gets the
    // permission message below: the letters are checked before the owner.
    EXPECT_EQ(failure(*supervisor, "DtsPGnNotas", noteDeletion(form, 1, "NOMINA")), others);
    EXPECT_EQ(failure(*auditor, "DtsPGnNotas", noteDeletion(form, 1, "NOMINA")),
              QStringLiteral("El usuario no tiene permiso para eliminar"));
    // The same packet was refused from SUPERVIS above; here the session belongs to the stored
    // owner.
    EXPECT_EQ(failure(*nomina, "DtsPGnNotas", noteChange(form, 1, "NOMINA")), QString());
    EXPECT_EQ(failure(*nomina, "DtsPGnNotas", noteDeletion(form, 1, "NOMINA")),
              QStringLiteral("El usuario no tiene permiso para eliminar"))
        << "NOMINA's letters give no delete";

    // a note's mail details: the note's owner, and a company of the user
    const QStringList conot{"FOR_NOTA", "RMT_NOTA", "COD_EMPR", "COD_EMPL"};
    // The third value is the company. With 2 the owner of the note is refused, and with 1 the same
    // row goes in.
    EXPECT_EQ(failure(*nomina, "DtsPGnConot", delta(conot, {{RowStatus::Inserted, {form, 1, 2, "77"}}})),
              QStringLiteral("El registro es de una empresa a la que el usuario no tiene acceso"));
    EXPECT_EQ(failure(*nomina, "DtsPGnConot", delta(conot, {{RowStatus::Inserted, {form, 1, 1, "77"}}})),
              QString());
    // SUPERVIS has company 1, so the note's owner decides. Code 78 keeps this row from repeating
    // the one just stored.
    EXPECT_EQ(failure(*supervisor, "DtsPGnConot", delta(conot, {{RowStatus::Inserted, {form, 1, 1, "78"}}})),
              others);
}

TEST_P(WriteChecks, OneCallChangesABoundedNumberOfRows) {
    auto supervisor = app->session(QStringLiteral("SUPERVIS"), 1);
    QList<QPair<RowStatus, VariantArray>> rows;
    // Counting from 0 to 10000 gives 10001 rows, one over the limit. SUPERVIS owns them all, so
    // ownership is no ground for refusal.
    for (int i = 0; i < 10001; ++i)
        rows << qMakePair(RowStatus::Inserted, VariantArray{"TFrmMuchas", i, "T", "SUPERVIS", "U"});
    const QString f = failure(*supervisor, "DtsPGnNotas",
                              delta({"FOR_NOTA", "RMT_NOTA", "TEM_NOTA", "USU_NOTA", "TIP_ALER"}, rows));
    EXPECT_EQ(f, QStringLiteral("El paquete de cambios trae 10001 registros; se admiten a lo sumo 10000"));
}

// Where one database cannot be had, SetUp skips its tests and those of the other still run.
INSTANTIATE_TEST_SUITE_P(Db, WriteChecks, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

}  // namespace
}  // namespace veltra::test
