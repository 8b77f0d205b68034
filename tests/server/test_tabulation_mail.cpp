// Mailing the pay statements: one message per contract to the employee's address through the
// company's SMTP settings, with the statement attached; an employee without an address and an
// address the server refuses are error rows of the run (XML errors and GN_DLOGE), not a failed run.
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "support/smtp_peer.h"
#include "test_tabulation_fixture.h"

#include <gtest/gtest.h>

namespace veltra::test {
namespace {

using data::FieldType;

// Runs one tabulation with mailing switched on against a local SMTP peer and derives the expected
// counts from the data itself. The two lowest employee codes in the run's own query become the
// failing cases: one loses its address, the other's is put on the peer's refusal list. Both tables
// are changed before the run, and the removed address goes back right after it. The workers' XML,
// the messages the peer received and the rows in GN_DLOGE must then agree on the same number of
// failed contracts.
class TabulationMail : public TabulationServerTest {};

TEST_P(TabulationMail, everyEmployeeGetsTheStatementAndUndeliverableOnesBecomeErrorRows) {
    db::Connection& db = testDb(*server);
    const QString sender =
        db.scalar("SELECT USU_MBOX FROM GN_USUAR WHERE COD_USUA = 'SUPERVIS'").toString().trimmed();
    TabulationCase month;
    month.envMail = true;
    month.asunto = "Desprendible de marzo";
    month.mensaje = "Adjunto su desprendible de pago.\nCordialmente, Nómina";

    // the first employee keeps no address; the second one's is refused by the server
    const data::Packet people = db.select(
        month.statement(), {{"pFEC_INIC", FieldType::DateTime, Variant::date(dt::fromQDate(month.fecInic))},
                            {"pFEC_FINA", FieldType::DateTime, Variant::date(dt::fromQDate(month.fecFina))},
                            {"pCOD_PROT", FieldType::Integer, -1}});
    // The query gives a row per contract, so an employee with several contracts would repeat here;
    // the list keeps each code once.
    QList<double> ids;
    for (const VariantArray& r : people.rows)
        if (!ids.contains(r[1].toDouble())) ids << r[1].toDouble();
    // Two employees are made to fail, so a third is needed for at least one message to arrive.
    ASSERT_GE(ids.size(), 3);
    std::sort(ids.begin(), ids.end());
    const double noAddress = ids[0], refused = ids[1];
    const QString refusedAddress =
        db.scalar("SELECT MAI_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 AND COD_EMPL = :E",
                  {{"E", FieldType::Float, refused}})
            .toString()
            .trimmed();
    // Read before the update sets it to NULL, and left untrimmed so that the same text is put
    // back.
    const QString keptAddress =
        db.scalar("SELECT MAI_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 AND COD_EMPL = :E",
                  {{"E", FieldType::Float, noAddress}})
            .toString();

    SmtpPeerOptions options;
    options.user = sender;
    options.password = kAppPassword;
    options.mechanisms = QStringList{"LOGIN"};
    options.refuse = QStringList{refusedAddress};
    SmtpPeer peer(options);
    // The skip comes before the first UPDATE, so a peer that cannot start leaves the database as
    // it was.
    if (!peer.started()) GTEST_SKIP() << peer.error().toStdString();
    db.execute("UPDATE GN_EMPRE SET SER_CORR = '127.0.0.1', PUE_RTOC = :P, USA_ETLS = 'N' WHERE COD_EMPR = 1",
               {{"P", FieldType::Integer, peer.port()}});
    db.execute("UPDATE BI_EMPLE SET MAI_EMPL = NULL WHERE COD_EMPR = 1 AND COD_EMPL = :E",
               {{"E", FieldType::Float, noAddress}});

    const TabulationOutcome o = runTabulation(*server, month, 2);
    // Restored before the first assertion on the outcome, because a failing ASSERT leaves the test
    // at once and would keep the address NULL.
    db.execute("UPDATE BI_EMPLE SET MAI_EMPL = :M WHERE COD_EMPR = 1 AND COD_EMPL = :E",
               {{"M", FieldType::String, keptAddress}, {"E", FieldType::Float, noAddress}});

    // Counts contracts, not employees: if one of the two had two contracts and the other one,
    // three messages would be missing and three error rows expected.
    int contractsOfTwo = 0;
    for (const VariantArray& r : people.rows)
        if (r[1].toDouble() == noAddress || r[1].toDouble() == refused) ++contractsOfTwo;
    // Either worker may have handled either employee, so the XML of both is joined before
    // searching it.
    QString errors;
    for (const WorkerAnswer& w : o.workers) {
        ASSERT_EQ(w.code, 0) << w.error.toStdString();
        errors += w.xmlErrors;
    }
    EXPECT_EQ(o.processed, o.contracts) << "the run goes on past the failed mails";
    const QList<ReceivedMail> mails = peer.messages();
    EXPECT_EQ(mails.size(), o.contracts - contractsOfTwo);
    for (const ReceivedMail& m : mails) {
        EXPECT_EQ(m.from, sender);
        EXPECT_EQ(m.user, sender) << "logged in with the user's mailbox and its opened password";
        EXPECT_TRUE(m.raw.contains("Subject: Desprendible de marzo"));
        EXPECT_TRUE(m.raw.contains("application/pdf"));
        EXPECT_TRUE(m.raw.contains("filename=\"Desprendible_"));
    }
    // Format 'f' with no decimals writes every digit; the default format would turn 1234567 into
    // 1.23457e+06.
    const QString id = QString::number(noAddress, 'f', 0);
    EXPECT_TRUE(errors.contains("El empleado " + id)) << errors.toStdString();
    EXPECT_TRUE(errors.contains("no tiene dirección de correo"));
    EXPECT_TRUE(errors.contains("550")) << "the server's refusal is the error row's text";

    // Filtering by run number keeps error rows of other runs out of the count.
    const data::Packet logged = db.select("SELECT TXT_ERRO FROM GN_DLOGE WHERE RMT_LOGP = :RUN",
                                          {{"RUN", FieldType::Integer, o.runNumber}});
    EXPECT_EQ(logged.rows.size(), contractsOfTwo);
    QString text;
    for (const VariantArray& r : logged.rows) text += r[0].toString();
    EXPECT_TRUE(text.contains("<b>" + id + ":</b>  Contrato ")) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, TabulationMail, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

}  // namespace
}  // namespace veltra::test
