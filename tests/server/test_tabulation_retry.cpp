// A run that failed in part is finished by its retry: only the failed ranges run again and only
// the mails the SMTP server did not accept go out, and the run's files are then those of one
// clean run; a retry over changed movements, or by another user, is refused.
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "protocol/packed_params.h"
#include "protocol/remote_names.h"
#include "protocol/run_retry.h"
#include "server/tabulation/run_record.h"
#include "support/smtp_peer.h"
#include "test_tabulation_fixture.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>

namespace veltra::test {
namespace {

using data::FieldType;
namespace retry = protocol::retry;

// Environment variable with the statement position at which a worker is made to fail. It is set
// only around a first attempt, so the retries run without it.
const char* const kFailAt = "VELTRA_PRUEBA_FALLA_POSICION";

// The run's files by name, as the server left them.
QMap<QString, QByteArray> contents(const TabulationOutcome& o) {
    // Keyed by file name without its folder, so that runs kept in different folders can be
    // compared. A file that cannot be read is left out and shows up as a missing key.
    QMap<QString, QByteArray> out;
    for (const QString& f : o.files) {
        QFile file(f);
        if (file.open(QIODevice::ReadOnly)) out.insert(QFileInfo(f).fileName(), file.readAll());
    }
    return out;
}

// What differs between two runs of the same data on the same day: the PDF writers' creation
// stamps and the document identifiers made from them, and the spreadsheet's creation time.
QByteArray withoutStamps(QByteArray bytes, const QString& name) {
    // Both sides of a comparison become empty here, so for a spreadsheet only its presence among
    // the names is checked.
    if (name.endsWith(".xlsx")) return QByteArray();  // compressed: compared through its CSV twin
    // Removes pieces such as /CreationDate (D:20240301120000-05'00') and the bracketed list after
    // /ID. Anything else that differs between the two files still counts as a difference.
    static const QRegularExpression stamps(
        QStringLiteral("/(CreationDate|ModDate) *\\(D:[0-9+\\-Z']*\\)|/ID *\\[[^\\]]*\\]"));
    // Latin-1 maps each byte to one character and back, so the binary parts of a PDF go through
    // the replacement unchanged.
    QString text = QString::fromLatin1(bytes);
    text.replace(stamps, QString());
    return text.toLatin1();
}

// Takes the run's number from the first worker that reports one, whether that worker failed or
// not. The result is 0 when none does, which is why the tests require a number above 0 before they
// go on.
int runIdOf(const TabulationOutcome& o) {
    for (const WorkerAnswer& w : o.workers)
        if (auto id = protocol::SpecialParams::named(w.output, retry::kRunId); id && !id->isEmptyOrNull())
            return id->toInt();
    return 0;
}

// An absent or empty count gives -1, so a reply that lacks the count cannot pass for one that says
// 0.
int countOf(const AppServerFixture::Call& c, const QString& name) {
    const std::optional<Variant> v = protocol::SpecialParams::named(c.output, name);
    return v && !v->isEmptyOrNull() ? v->toInt() : -1;
}

// The listed files of a folder after a retry.
QStringList listed(rpc::DCOMConnection& c, const QString& folder) {
    const AppServerFixture::Call list =
        AppServerFixture::generic(c, protocol::function::GetFileList, {Variant(folder)});
    return list.output.value(0).toString().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

class TabulationRetry : public TabulationServerTest {
  protected:
    // A run of three workers whose second range fails its first attempt.
    TabulationOutcome failedRun(const TabulationCase& month) {
        // The guard takes the variable away when the function returns. The server reads the
        // environment of this same process, so a value left behind would make the retry and the
        // later tests fail too.
        const auto unset = qScopeGuard([] { qunsetenv(kFailAt); });
        // the second range starts after the first third of the statement
        qputenv(kFailAt, QByteArray::number(int(contracts(month).size()) / 3 + 1));
        return runTabulation(*server, month, 3);
    }
    // The statement's contracts in the client's order (what the ranges' positions count).
    QList<QPair<double, QString>> contracts(const TabulationCase& t) {
        // Pairs of employee and contract number. They are sorted here, by number first and then by
        // contract text, so the order is the same under either database's sorting rules.
        QList<QPair<double, QString>> out;
        for (const VariantArray& r : testDb(*server).select(t.statement(), statementParams(t)).rows)
            out << qMakePair(r[1].toDouble(), r[4].toString().trimmed());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The values the employee statement needs. The end date is the last moment of the final day,
    // so movements later on that day are found as well.
    static db::Params statementParams(const TabulationCase& t) {
        return {{"pFEC_INIC", FieldType::DateTime, Variant::date(dt::fromQDate(t.fecInic))},
                {"pFEC_FINA", FieldType::DateTime, Variant::date(dt::endOfDay(t.fecFina))},
                {"pCOD_PROT", FieldType::Integer, t.codProt}};
    }
    // The address is trimmed because the tests use it as a key and compare it with the recipients
    // that the SMTP peer recorded.
    QString addressOf(double empl) {
        return testDb(*server)
            .scalar("SELECT MAI_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 AND COD_EMPL = :E",
                    {{"E", FieldType::Float, empl}})
            .toString()
            .trimmed();
    }
};

TEST_P(TabulationRetry, theFailedRangeRunsAgainAndTheFilesAreThoseOfOneCleanRun) {
    TabulationCase month;
    // An undisturbed run over the same month and with the same number of workers comes first; its
    // files are the measure for those of the retried run.
    const TabulationOutcome clean = runTabulation(*server, month, 3);
    ASSERT_EQ(clean.close.code, 0) << clean.close.error.toStdString();
    const QMap<QString, QByteArray> expected = contents(clean);
    ASSERT_FALSE(expected.isEmpty());

    const TabulationOutcome failed = failedRun(month);
    int failures = 0;
    for (const WorkerAnswer& w : failed.workers)
        if (w.code != 0) {
            ++failures;
            EXPECT_TRUE(w.error.contains("Falla de prueba")) << w.error.toStdString();
        }
    ASSERT_EQ(failures, 1);
    const int run = runIdOf(failed);
    ASSERT_GT(run, 0) << "every worker names its run";
    EXPECT_NE(contents(failed), expected) << "the failed range's statements are missing";

    // The retry is asked for from a session of its own, not the one that ran the tabulation: the
    // run is found by its number and its user.
    auto form = server->session("SUPERVIS", 1);
    // This call only reports what is left to do. With kCheckChanged it also compares the movements
    // with those of the first attempt.
    const AppServerFixture::Call pending = AppServerFixture::generic(
        *form, protocol::function::PendientesProceso, {Variant(run), Variant(retry::kCheckChanged)});
    ASSERT_EQ(pending.code, 0) << pending.error.toStdString();
    EXPECT_EQ(countOf(pending, retry::kRanges), 1);
    EXPECT_EQ(countOf(pending, retry::kMails), 0);
    EXPECT_EQ(countOf(pending, retry::kChanged), 0);

    const AppServerFixture::Call again =
        AppServerFixture::generic(*form, protocol::function::ReintentarProceso, {Variant(run)});
    ASSERT_EQ(again.code, 0) << again.error.toStdString();
    // The counts tell the work done from the work left: one range was run again and no range is
    // pending any more.
    EXPECT_EQ(countOf(again, retry::kRetried), 1) << "only the failed range ran again";
    EXPECT_EQ(countOf(again, retry::kRanges), 0);

    TabulationOutcome retried;
    // A retry answers with counts, not with a TabulationOutcome, so one is filled in with just the
    // files. They are listed from the failed run's folder because the retry completes that folder
    // in place.
    retried.files = listed(*form, failed.ruta);
    const QMap<QString, QByteArray> got = contents(retried);
    // Names are compared before contents, so a missing or an additional file is reported as such.
    EXPECT_EQ(got.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(withoutStamps(got.value(it.key()), it.key()), withoutStamps(it.value(), it.key()))
            << it.key().toStdString();

    // complete now: nothing more to retry
    const AppServerFixture::Call twice =
        AppServerFixture::generic(*form, protocol::function::ReintentarProceso, {Variant(run)});
    // A further retry of a finished run is answered with an error, not with a success that did
    // nothing.
    EXPECT_NE(twice.code, 0);
    EXPECT_TRUE(twice.error.contains("terminó completo")) << twice.error.toStdString();
}

TEST_P(TabulationRetry, changedMovementsOfAPendingRangeStopTheRetryUnlessAllowed) {
    TabulationCase month;
    const TabulationOutcome failed = failedRun(month);
    const int run = runIdOf(failed);
    ASSERT_GT(run, 0);
    db::Connection& db = testDb(*server);
    // a movement added to an employee of the failed range, inside the period
    const QList<QPair<double, QString>> all = contracts(month);
    // Six contracts give each third at least two rows, so the index used below falls inside the
    // second range.
    ASSERT_GE(all.size(), 6);
    // The list counts from 0 and the positions from 1. With 12 contracts the index is 5, the sixth
    // row, while the range that failed covers rows 5 to 8.
    const double empl = all[all.size() / 3 + 1].first;
    const QString cont = all[all.size() / 3 + 1].second;
    // Set up before the insert, so the added row is removed even when an assertion leaves the test
    // early. The other tests on this server use the same movements, and the concept 9999 marks the
    // row as this test's.
    const auto added = qScopeGuard([&] {
        db.execute("DELETE FROM NM_ACUMU WHERE COD_EMPR = 1 AND COD_EMPL = :E AND COD_CONC = 9999",
                   {{"E", FieldType::Float, empl}});
    });
    db.execute(
        "INSERT INTO NM_ACUMU (COD_EMPR, COD_EMPL, NRO_CONT, FEC_ACUM, TIP_NOMI, COD_CONC, SEC_CONC, "
        "TIP_CONC, CAN_CONC, VAL_CONC, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, :E, :C, :F, 'N', 9999, 1, "
        "'D', 1, 12345, 'PRUEBA', :F, 'A')",
        {{"E", FieldType::Float, empl},
         {"C", FieldType::String, cont},
         {"F", FieldType::DateTime, Variant::date(dt::fromQDate(QDate(2024, 3, 15)))}});

    auto form = server->session("SUPERVIS", 1);
    const AppServerFixture::Call pending = AppServerFixture::generic(
        *form, protocol::function::PendientesProceso, {Variant(run), Variant(retry::kCheckChanged)});
    ASSERT_EQ(pending.code, 0) << pending.error.toStdString();
    // The change is reported before anything runs, so the user can decide whether to allow it.
    EXPECT_EQ(countOf(pending, retry::kChanged), 1);

    // Without kAllowChanged the retry stops, since the new range would rest on other movements
    // than the ranges already finished.
    const AppServerFixture::Call refused =
        AppServerFixture::generic(*form, protocol::function::ReintentarProceso, {Variant(run)});
    EXPECT_NE(refused.code, 0);
    EXPECT_TRUE(refused.error.contains("Los movimientos del período cambiaron desde el primer intento"))
        << refused.error.toStdString();

    // The refusal has left the range pending, so the same run can still be retried once the change
    // is allowed.
    const AppServerFixture::Call allowed = AppServerFixture::generic(
        *form, protocol::function::ReintentarProceso, {Variant(run), Variant(retry::kAllowChanged)});
    EXPECT_EQ(allowed.code, 0) << allowed.error.toStdString();
}

TEST_P(TabulationRetry, anotherUsersRetryIsRefused) {
    TabulationCase month;
    const TabulationOutcome failed = failedRun(month);
    const int run = runIdOf(failed);
    ASSERT_GT(run, 0);
    // A user of the same company, so it is the run's owner and not the company that decides.
    // Looking at the pending work is refused in the same way as the retry itself.
    auto other = server->session("NOMINA", 1);
    for (const QString& function :
         {protocol::function::PendientesProceso, protocol::function::ReintentarProceso}) {
        const AppServerFixture::Call r = AppServerFixture::generic(*other, function, {Variant(run)});
        EXPECT_NE(r.code, 0);
        EXPECT_EQ(
            r.error,
            QStringLiteral("El proceso %1 es del usuario SUPERVIS: solo él puede reintentarlo").arg(run));
    }
    // the owner still can
    auto form = server->session("SUPERVIS", 1);
    // The two refusals must not have used up or altered the run: its owner's retry still completes
    // it.
    EXPECT_EQ(AppServerFixture::generic(*form, protocol::function::ReintentarProceso, {Variant(run)}).code,
              0);
}

TEST_P(TabulationRetry, refusedMailsGoOutOnceTheServerAcceptsAndNoEmployeeGetsTwo) {
    db::Connection& db = testDb(*server);
    // The peer accepts a login only as this mailbox, with the password the fixture stored for it.
    const QString sender =
        db.scalar("SELECT USU_MBOX FROM GN_USUAR WHERE COD_USUA = 'SUPERVIS'").toString().trimmed();
    TabulationCase month;
    month.envMail = true;
    month.asunto = "Desprendible de marzo";
    month.mensaje = "Adjunto su desprendible.";
    const QList<QPair<double, QString>> all = contracts(month);
    // half of the employees' addresses are refused by the first server
    QStringList refuse;
    // Several contracts can share one address, so the test counts statements per address and not
    // just the addresses reached.
    QMap<QString, int> statements;  // statements per address
    for (int i = 0; i < all.size(); ++i) {
        const QString address = addressOf(all[i].first);
        ASSERT_FALSE(address.isEmpty());
        statements[address] += 1;
        // Every second contract has its address refused. An address is listed once, though its
        // refusal stops each statement that goes to it.
        if (i % 2 == 1 && !refuse.contains(address)) refuse << address;
    }
    // Added up per address for that reason: a refused address with two statements counts as two,
    // even if only one of them had an odd index.
    int refusedStatements = 0;
    for (const QString& a : refuse) refusedStatements += statements.value(a);
    SmtpPeerOptions options;
    options.user = sender;
    options.password = kAppPassword;
    options.mechanisms = QStringList{"LOGIN"};
    options.refuse = refuse;
    QMap<QString, int> received;
    {
        SmtpPeer down(options);
        if (!down.started()) GTEST_SKIP() << down.error().toStdString();
        // Points the company at the peer on this machine, without TLS. Each peer listens on a port
        // of its own, so the port is updated again before each retry.
        db.execute(
            "UPDATE GN_EMPRE SET SER_CORR = '127.0.0.1', PUE_RTOC = :P, USA_ETLS = 'N' WHERE COD_EMPR = 1",
            {{"P", FieldType::Integer, down.port()}});
        const TabulationOutcome first = runTabulation(*server, month, 2);
        // A refused mail does not make the worker fail; it is recorded as pending and the range
        // counts as done.
        for (const WorkerAnswer& w : first.workers) ASSERT_EQ(w.code, 0) << w.error.toStdString();
        for (const ReceivedMail& m : down.messages())
            for (const QString& to : m.to) received[to] += 1;
        ASSERT_LT(received.size(), statements.size()) << "the first server refused some";

        const int run = runIdOf(first);
        ASSERT_GT(run, 0);
        auto form = server->session("SUPERVIS", 1);
        const AppServerFixture::Call pending = AppServerFixture::generic(
            *form, protocol::function::PendientesProceso, {Variant(run), Variant(retry::kCheckChanged)});
        ASSERT_EQ(pending.code, 0) << pending.error.toStdString();
        // No range is left to run, only mails, so the retry has to send statements without
        // producing the ranges again.
        EXPECT_EQ(countOf(pending, retry::kRanges), 0);
        EXPECT_EQ(countOf(pending, retry::kMails), refusedStatements);

        // a first retry while the server still refuses one address: the others go, that one stays
        const QString stubborn = refuse.first();
        options.refuse = QStringList{stubborn};
        int mails = 0;
        {
            SmtpPeer partly(options);
            ASSERT_TRUE(partly.started()) << partly.error().toStdString();
            db.execute("UPDATE GN_EMPRE SET PUE_RTOC = :P WHERE COD_EMPR = 1",
                       {{"P", FieldType::Integer, partly.port()}});
            const AppServerFixture::Call part =
                AppServerFixture::generic(*form, protocol::function::ReintentarProceso, {Variant(run)});
            // A retry that leaves mails behind answers with an error but still returns its counts.
            // If 5 statements were refused and the stubborn address has 1 of them, 4 are mailed
            // and 1 stays pending.
            EXPECT_NE(part.code, 0);
            EXPECT_TRUE(part.error.contains("correos pendientes")) << part.error.toStdString();
            EXPECT_EQ(countOf(part, retry::kMails), statements.value(stubborn));
            EXPECT_EQ(countOf(part, retry::kMailed), refusedStatements - statements.value(stubborn));
            for (const ReceivedMail& m : partly.messages()) {
                ++mails;
                for (const QString& to : m.to) received[to] += 1;
            }
        }
        // the server accepts again
        options.refuse.clear();
        SmtpPeer up(options);
        ASSERT_TRUE(up.started()) << up.error().toStdString();
        db.execute("UPDATE GN_EMPRE SET PUE_RTOC = :P WHERE COD_EMPR = 1",
                   {{"P", FieldType::Integer, up.port()}});
        const AppServerFixture::Call again =
            AppServerFixture::generic(*form, protocol::function::ReintentarProceso, {Variant(run)});
        EXPECT_EQ(again.code, 0) << again.error.toStdString();
        EXPECT_EQ(countOf(again, retry::kMailed), statements.value(stubborn));
        for (const ReceivedMail& m : up.messages()) {
            ++mails;
            for (const QString& to : m.to) received[to] += 1;
        }
        // Adds up the mails of both retries. A higher number would mean that a statement already
        // accepted had gone out again.
        EXPECT_EQ(mails, refusedStatements) << "only the refused ones went out again";
        // once more: nothing is pending, nothing is sent
        EXPECT_NE(
            AppServerFixture::generic(*form, protocol::function::ReintentarProceso, {Variant(run)}).code, 0);
        // The peer is still listening, so a mail sent by the refused third retry would raise this
        // count.
        EXPECT_EQ(up.messages().size(), statements.value(stubborn));
    }
    // each statement reached its employee exactly once across both servers
    EXPECT_EQ(received, statements);
}

// A mail whose worker stopped during its SMTP exchange (marked as being sent, never marked with
// its outcome) may have reached its employee: the retry never sends it again, says so, and sends
// the others.
TEST_P(TabulationRetry, aMailCutDuringItsExchangeIsNeverSentAgain) {
    db::Connection& db = testDb(*server);
    const QString sender =
        db.scalar("SELECT USU_MBOX FROM GN_USUAR WHERE COD_USUA = 'SUPERVIS'").toString().trimmed();
    TabulationCase month;
    month.envMail = true;
    month.asunto = "Desprendible de marzo";
    month.mensaje = "Adjunto su desprendible.";
    const QList<QPair<double, QString>> all = contracts(month);
    ASSERT_GE(all.size(), 4);
    SmtpPeerOptions options;
    options.user = sender;
    options.password = kAppPassword;
    options.mechanisms = QStringList{"LOGIN"};
    // the first server refuses every address
    for (const auto& [empl, cont] : all)
        if (const QString a = addressOf(empl); !options.refuse.contains(a)) options.refuse << a;
    // This peer refuses every recipient, so the first run leaves all of its statements pending and
    // the retry has the full list to work on.
    SmtpPeer down(options);
    if (!down.started()) GTEST_SKIP() << down.error().toStdString();
    db.execute("UPDATE GN_EMPRE SET SER_CORR = '127.0.0.1', PUE_RTOC = :P, USA_ETLS = 'N' WHERE COD_EMPR = 1",
               {{"P", FieldType::Integer, down.port()}});
    const TabulationOutcome first = runTabulation(*server, month, 2);
    const int run = runIdOf(first);
    ASSERT_GT(run, 0);
    // what a worker killed between the SMTP server's acceptance and its mark leaves
    const auto [cutEmpl, cutCont] = all.first();
    // Writes the mark straight into the run's record of that one statement. 'S' is the state
    // between the start of the exchange and its outcome, which a stopped worker would leave as it
    // is.
    db.execute("UPDATE SV_EJCOR SET EST_CORR = 'S' WHERE ID_EJEC = :R AND COD_EMPL = :E AND NRO_CONT = :C",
               {{"R", FieldType::Integer, run},
                {"E", FieldType::Float, cutEmpl},
                {"C", FieldType::String, cutCont}});

    options.refuse.clear();
    SmtpPeer up(options);
    ASSERT_TRUE(up.started()) << up.error().toStdString();
    db.execute("UPDATE GN_EMPRE SET PUE_RTOC = :P WHERE COD_EMPR = 1",
               {{"P", FieldType::Integer, up.port()}});
    auto form = server->session("SUPERVIS", 1);
    // Asked without kCheckChanged, since only the number of pending mails matters here.
    const AppServerFixture::Call pending =
        AppServerFixture::generic(*form, protocol::function::PendientesProceso, {Variant(run)});
    ASSERT_EQ(pending.code, 0) << pending.error.toStdString();
    EXPECT_EQ(countOf(pending, retry::kMails), int(all.size()) - 1) << "the cut one is not pending";
    const AppServerFixture::Call again =
        AppServerFixture::generic(*form, protocol::function::ReintentarProceso, {Variant(run)});
    // The doubtful mail does not make the retry fail. It is counted apart under kUnsure, so the
    // user learns of it, while the others are counted as mailed.
    EXPECT_EQ(again.code, 0) << again.error.toStdString();
    EXPECT_EQ(countOf(again, retry::kUnsure), 1);
    EXPECT_EQ(countOf(again, retry::kMailed), int(all.size()) - 1);
    const QString cutAddress = addressOf(cutEmpl);
    // Other contracts may share the cut statement's address and are rightly mailed, so the
    // expected number is that of those others and not simply 0.
    int toCut = 0;
    for (const ReceivedMail& m : up.messages())
        for (const QString& to : m.to)
            if (to == cutAddress) ++toCut;
    int othersOfThatAddress = 0;
    // Employee and contract are compared together, because an employee with two contracts has two
    // statements and only one of them was cut.
    for (const auto& [empl, cont] : all)
        if (!(empl == cutEmpl && cont == cutCont) && addressOf(empl) == cutAddress) ++othersOfThatAddress;
    EXPECT_EQ(toCut, othersOfThatAddress) << "the cut statement was not mailed again";
}

// What a run remembers is the server's own: no client statement reaches it, whatever its form.
// Whether the run's form session may still hand out ranges: open until it expires.
TEST_P(TabulationRetry, aSessionIsOpenUntilItExpires) {
    int number = 0;
    // The session's number comes back through the last argument; it is the key of the row in
    // SV_SESIO.
    auto form = server->session("SUPERVIS", 1, &number);
    // A connection of its own, opened from the server's database address, looks the session up
    // directly instead of through a client session.
    db::Connection owner(db::DatabaseUrl::parse(server->databaseUrl()));
    EXPECT_TRUE(server::tabulation::RunRecord::sessionOpen(owner, number));
    // Date values count days, so 1.0 / 86400 is one second: the session is made to expire a second
    // ago.
    owner.execute("UPDATE SV_SESIO SET FEC_EXPI = :EXPI WHERE RMT_SESI = :N",
                  {{"EXPI", FieldType::DateTime, Variant::date(dt::now() - 1.0 / 86400)},
                   {"N", FieldType::Integer, number}});
    EXPECT_FALSE(server::tabulation::RunRecord::sessionOpen(owner, number));
    // A number without a session counts as closed too, not as an error.
    EXPECT_FALSE(server::tabulation::RunRecord::sessionOpen(owner, number + 1000));
}

TEST_P(TabulationRetry, noClientStatementReadsTheRunsRecords) {
    TabulationCase month;
    const TabulationOutcome failed = failedRun(month);
    ASSERT_GT(runIdOf(failed), 0);
    db::Connection& db = testDb(*server);
    // Without rows in the table the checks below would pass with nothing to hide, so a failed run
    // is made first and its records are counted.
    ASSERT_GT(db.scalar("SELECT COUNT(*) FROM SV_EJRAN").toInt(), 0) << "the rows are there to be read";
    auto form = server->session("SUPERVIS", 1);
    // The schema in front of the table is called main in SQLite and public in PostgreSQL.
    const bool sqlite = GetParam() == ServerDb::SQLite;
    QStringList statements;
    for (const char* table : {"SV_EJECU", "SV_EJRAN", "SV_EJCOR"}) {
        // Four forms for each of the three tables: the plain name, inside a WITH, nested in the
        // select list of another table, and with its schema. A check that looked only at the start
        // of the statement or at the bare name would miss some of them.
        statements
            << QStringLiteral("SELECT COUNT(*) AS N FROM %1").arg(table)
            << QStringLiteral("WITH X AS (SELECT * FROM %1) SELECT COUNT(*) AS N FROM X").arg(table)
            << QStringLiteral("SELECT (SELECT MAX(COD_USUA) FROM %1) AS N FROM GN_EMPRE").arg(table)
            << QStringLiteral("SELECT COUNT(*) AS N FROM %1%2").arg(sqlite ? "main." : "public.", table);
    }
    for (const QString& sql : statements) {
        SCOPED_TRACE(sql.toStdString());
        bool refused = false;
        qint64 rows = 0;
        try {
            // Sent through the client session's provider, the way a client's own statement
            // travels, and not through the test's direct connection, which can read these tables.
            const data::Packet p = form->Provider().getRecords(QStringLiteral("DtsPTemporal"), sql, {});
            // A row counts only if its first value is neither empty nor 0. A COUNT(*) that answers
            // 0 has told nothing, while one that answers 3 has read the records.
            for (const VariantArray& r : p.rows)
                if (!r.value(0).isEmptyOrNull() && r.value(0).toString() != "0") ++rows;
        } catch (const Error&) {
            refused = true;
        }
        // Either outcome will do: the server rejects the statement with an error, or it answers
        // without any of the records.
        EXPECT_TRUE(refused || rows == 0);
    }
}

// Both database kinds are covered because the schema names and the error for a refused statement
// depend on the database.
INSTANTIATE_TEST_SUITE_P(Db, TabulationRetry, ::testing::Values(ServerDb::SQLite, ServerDb::PostgreSQL),
                         serverDbName);

}  // namespace
}  // namespace veltra::test
