/*
 * Keeps the state of a tabulation run in three tables, so that a partly failed run can be taken up
 * later. A worker's path through it is open for the run's number, a Claim, startRange, expectMails
 * and markMail around the mails, then endRange; settle closes the run and decides between pending
 * and complete. A retry reads the same rows through find, ranges and mails, after cutRanges has
 * failed the ranges whose worker is gone. Claims live outside the tables, as advisory locks on
 * PostgreSQL and in a set of this process otherwise. The counting methods work on lists already
 * read and touch no connection.
 */
#include "server/tabulation/run_record.h"

#include "platform/datetime.h"
#include "platform/error.h"
#include "server/tabulation/contract_selection.h"

#include <QCryptographicHash>
#include <algorithm>
#include <mutex>

namespace veltra::server::tabulation {

using data::FieldType;

namespace {

Variant now() {
    return Variant::date(dt::now());
}

// Null and empty columns both become an empty string, so callers can trim and compare without
// testing for null first.
QString text(const Variant& v) {
    return v.isEmptyOrNull() ? QString() : v.toString();
}

// States are stored as one character. An empty column gives a null QChar, which equals none of the
// state constants, so such a range counts as pending.
QChar stateOf(const Variant& v) {
    const QString s = text(v).trimmed();
    return s.isEmpty() ? QChar() : s.at(0);
}

data::ParamValue idParam(int id) {
    return {QStringLiteral("EJEC"), FieldType::Integer, id};
}

// One lock key per run and range, apart from the keys of the runs' numbers and retries.
qint64 claimKey(int id, int first) {
    // The tag 0x56 fills the top byte, the low 24 bits of the run's number the next three bytes,
    // and the first position the low 32 bits. Run 5 with first position 101 gives
    // 0x5600000500000065. Claim and claimed must build the key the same way, or a test would miss
    // the lock it looks for.
    return (qint64(0x56) << 56) | (qint64(id & 0xFFFFFF) << 32) | qint64(quint32(first));
}

// Guards claims below: workers on several threads add and remove their marks while a retry reads
// them.
std::mutex claimsMutex;
QSet<QPair<int, int>> claims;  // SQLite: the ranges under way in this process

// Tests a claim without keeping it. On PostgreSQL the test takes the lock and gives it back at
// once: failing to take it means that a worker holds it. Session locks can be taken again by the
// session that holds them, so this answers rightly only for claims held on another connection than
// c.
bool claimed(db::Connection& c, int id, int first) {
    if (c.engine() == db::Engine::PostgreSQL) {
        const data::ParamValue key{QStringLiteral("CLAVE"), FieldType::LargeInt, claimKey(id, first)};
        if (!c.scalar(QStringLiteral("SELECT pg_try_advisory_lock(:CLAVE)"), {key}).toBool()) return true;
        c.scalar(QStringLiteral("SELECT pg_advisory_unlock(:CLAVE)"), {key});
        return false;
    }
    const std::lock_guard<std::mutex> lock(claimsMutex);
    return claims.contains(qMakePair(id, first));
}

}  // namespace

// Finds or creates the run of a folder. The folder is what ties the workers of one run together:
// the first to arrive inserts the row, the others get its number and their remaining arguments are
// ignored.
int RunRecord::open(db::Connection& c, int company, const QString& user, const QString& program, int session,
                    const QString& folder, const QString& json, const QString& sql,
                    const QString& selectionParams, int progressBuffer, int total) {
    // the run's later workers find it without taking the lock
    if (const std::optional<int> known = byFolder(c, folder)) return *known;
    db::Transaction t(c);
    // one lock for every run's number: two runs starting at once must not take the same one
    if (c.engine() == db::Engine::PostgreSQL) c.select(QStringLiteral("SELECT pg_advisory_xact_lock(4715)"));
    // Looked up again under the lock: two workers of the same folder may both have missed it
    // above. The second one waits for the lock, finds the row the first has committed, and returns
    // that number instead of inserting another run.
    if (const std::optional<int> known = byFolder(c, folder)) {
        t.commit();
        return *known;
    }
    // Numbers follow the highest one in the table, starting at 1 when it is empty. With 41 as the
    // highest, the new run is 42. The lock is held until the commit, so the next reader of MAX
    // already sees this row.
    const Variant last = c.scalar(QStringLiteral("SELECT MAX(ID_EJEC) FROM SV_EJECU"));
    const int id = last.isEmptyOrNull() ? 1 : last.toInt() + 1;
    // The run is born in state 'A' (kRunning). The user is stored trimmed, in upper case and cut
    // to 8 characters, so later comparisons with a session's user have to ignore case.
    c.execute(
        QStringLiteral("INSERT INTO SV_EJECU (ID_EJEC, COD_EMPR, COD_USUA, RMT_IPRO, RUT_SERV, COD_PROG, "
                       "TXT_JSON, TXT_CONS, TXT_PARA, NUM_BUFF, NUM_REGI, EST_EJEC, FEC_CREA, ACT_USUA, "
                       "ACT_HORA, ACT_ESTA) VALUES (:EJEC, :EMPR, :USUA, :IPRO, :RUTA, :PROG, :JSON, "
                       ":CONS, :PARA, :BUFF, :TOTAL, 'A', :AHORA, :USUA, :AHORA, 'A')"),
        {idParam(id),
         {QStringLiteral("EMPR"), FieldType::SmallInt, company},
         {QStringLiteral("USUA"), FieldType::String, user.trimmed().toUpper().left(8)},
         {QStringLiteral("IPRO"), FieldType::Integer, session},
         {QStringLiteral("RUTA"), FieldType::String, folder},
         {QStringLiteral("PROG"), FieldType::String, program.left(8)},
         {QStringLiteral("JSON"), FieldType::String, json},
         {QStringLiteral("CONS"), FieldType::String, sql},
         {QStringLiteral("PARA"), FieldType::String, selectionParams},
         {QStringLiteral("BUFF"), FieldType::Integer, progressBuffer},
         {QStringLiteral("TOTAL"), FieldType::Integer, total},
         {QStringLiteral("AHORA"), FieldType::DateTime, now()}});
    // The commit also releases the transaction lock, which is why nothing unlocks it explicitly.
    t.commit();
    return id;
}

// Answers nothing when the run has no row. The values are read by position, so the order of the
// SELECT list and the indexes below must change together.
std::optional<RunInfo> RunRecord::find(db::Connection& c, int id) {
    const data::Packet p =
        c.select(QStringLiteral(
                     "SELECT ID_EJEC, COD_EMPR, COD_USUA, RUT_SERV, COD_PROG, RMT_IPRO, TXT_JSON, TXT_CONS, "
                     "TXT_PARA, NUM_BUFF, NUM_REGI, EST_EJEC FROM SV_EJECU WHERE ID_EJEC = :EJEC"),
                 {idParam(id)});
    if (p.rows.isEmpty()) return std::nullopt;
    const VariantArray& r = p.rows[0];
    RunInfo i;
    i.id = r[0].toInt();
    i.company = r[1].toInt();
    i.user = text(r[2]).trimmed();
    i.folder = text(r[3]).trimmed();
    i.program = text(r[4]).trimmed();
    i.session = r[5].toInt();
    // The request, the statement and its parameters are handed back untrimmed, since a retry sends
    // them to its workers again just as they were stored.
    i.json = text(r[6]);
    i.sql = text(r[7]);
    i.selectionParams = text(r[8]);
    i.progressBuffer = r[9].toInt();
    i.total = r[10].toInt();
    i.state = stateOf(r[11]);
    return i;
}

// MAX gives one row even when nothing matches, with a null value, hence the null test. Should a
// folder have several runs, the latest number wins.
std::optional<int> RunRecord::byFolder(db::Connection& c, const QString& folder) {
    const Variant v = c.scalar(QStringLiteral("SELECT MAX(ID_EJEC) FROM SV_EJECU WHERE RUT_SERV = :RUTA"),
                               {{QStringLiteral("RUTA"), FieldType::String, folder}});
    if (v.isEmptyOrNull()) return std::nullopt;
    return v.toInt();
}

// Writes the state whatever the previous one was; checking that the change makes sense is the
// caller's part.
void RunRecord::setState(db::Connection& c, int id, QChar state) {
    c.execute(QStringLiteral("UPDATE SV_EJECU SET EST_EJEC = :ESTA, ACT_HORA = :AHORA, ACT_ESTA = 'M' "
                             "WHERE ID_EJEC = :EJEC"),
              {{QStringLiteral("ESTA"), FieldType::FixedChar, QString(state)},
               {QStringLiteral("AHORA"), FieldType::DateTime, now()},
               idParam(id)});
}

// On PostgreSQL this waits until the lock is free, while on SQLite it only adds a mark and does
// not wait. The object keeps a reference to the connection, which must therefore outlive it.
RunRecord::Claim::Claim(db::Connection& c, int id, int first) : c_(c), id_(id), first_(first) {
    if (c.engine() == db::Engine::PostgreSQL) {
        // a retry testing it holds it for a moment only
        c.scalar(QStringLiteral("SELECT pg_advisory_lock(:CLAVE)"),
                 {{QStringLiteral("CLAVE"), FieldType::LargeInt, claimKey(id, first)}});
        return;
    }
    const std::lock_guard<std::mutex> lock(claimsMutex);
    claims.insert(qMakePair(id, first));
}

// The unlock has to go through the connection that took the lock, because a session lock belongs
// to its session. The error is swallowed since an exception leaving a destructor would end the
// process.
RunRecord::Claim::~Claim() {
    if (c_.engine() == db::Engine::PostgreSQL) {
        try {
            c_.scalar(QStringLiteral("SELECT pg_advisory_unlock(:CLAVE)"),
                      {{QStringLiteral("CLAVE"), FieldType::LargeInt, claimKey(id_, first_)}});
        } catch (const Error&) {
            // a connection lost takes its locks with it
        }
        return;
    }
    const std::lock_guard<std::mutex> lock(claimsMutex);
    claims.remove(qMakePair(id_, first_));
}

// Goes through the ranges marked under way and separates those whose claim is still held, which
// are counted, from those without one, which are failed with a message. It relies on workers
// taking the claim before startRange: in the reverse order, a range just started would look
// abandoned here.
int RunRecord::cutRanges(db::Connection& c, int id) {
    int live = 0;
    for (const RunRange& r : ranges(c, id)) {
        if (r.state != kUnderWay) continue;
        if (claimed(c, id, r.first)) {
            ++live;
            continue;
        }
        // only if it is still under way: its worker may have ended it meanwhile
        c.execute(QStringLiteral("UPDATE SV_EJRAN SET EST_RANG = 'F', MEN_RANG = :MENS, ACT_HORA = :AHORA, "
                                 "ACT_ESTA = 'M' WHERE ID_EJEC = :EJEC AND IDX_MINI = :MINI AND EST_RANG = "
                                 "'C'"),
                  {{QStringLiteral("MENS"), FieldType::String,
                    QStringLiteral("El rango no terminó: el servidor o el hilo que lo procesaba se detuvo")},
                   {QStringLiteral("AHORA"), FieldType::DateTime, now()},
                   idParam(id),
                   {QStringLiteral("MINI"), FieldType::Integer, r.first}});
    }
    return live;
}

// A run without a session number has no client to wait for, so it answers false without a query.
bool RunRecord::sessionOpen(db::Connection& c, int session) {
    if (session <= 0) return false;
    // compared in the statement: SQLite gives an aggregate of a timestamp back as text
    return c.scalar(
                QStringLiteral("SELECT COUNT(*) FROM SV_SESIO WHERE RMT_SESI = :NUM AND FEC_EXPI > :AHORA"),
                {{QStringLiteral("NUM"), FieldType::Integer, session},
                 {QStringLiteral("AHORA"), FieldType::DateTime, Variant::date(dt::now())}})
               .toInt() > 0;
}

// Walks the ranges with next as the first position not yet seen, so the list must be ordered by
// first position, as ranges() returns it. With a total of 250, ranges 1-100 and 101-200 leave next
// at 201 and the answer is false; adding 201-250 moves it to 251 and the answer is true. A total
// of 0 is covered even by an empty list.
bool RunRecord::covered(const QList<RunRange>& ranges, int total) {
    int next = 1;
    for (const RunRange& r : ranges) {
        if (r.first > next) return false;
        // The maximum keeps next from going back when a range lies inside an earlier one: after
        // 1-100, a range 20-50 leaves it at 101.
        next = std::max(next, r.last + 1);
    }
    return next > total;
}

// Tries the update first and inserts only when no row was touched, both in one transaction. The
// same call thus serves a first attempt and a retry.
void RunRecord::startRange(db::Connection& c, int id, int company, int thread, int first, int last) {
    const db::Params params{idParam(id),
                            {QStringLiteral("MINI"), FieldType::Integer, first},
                            {QStringLiteral("MAXI"), FieldType::Integer, last},
                            {QStringLiteral("EMPR"), FieldType::SmallInt, company},
                            {QStringLiteral("HILO"), FieldType::Integer, thread},
                            {QStringLiteral("AHORA"), FieldType::DateTime, now()}};
    db::Transaction t(c);
    // A new attempt clears the old message and adds one to the attempts, but leaves HUE_RANG
    // alone: the fingerprint of the first failure must survive for later comparisons. A thread
    // number of 0 or less keeps the one already stored.
    const qint64 known = c.execute(
        QStringLiteral("UPDATE SV_EJRAN SET EST_RANG = 'C', MEN_RANG = NULL, NUM_INTE = NUM_INTE + 1, "
                       "IDX_MAXI = :MAXI, NUM_HILO = CASE WHEN :HILO > 0 THEN :HILO ELSE NUM_HILO END, "
                       "ACT_HORA = :AHORA, ACT_ESTA = 'M' "
                       "WHERE ID_EJEC = :EJEC AND IDX_MINI = :MINI AND COD_EMPR = :EMPR"),
        params);
    // First attempt of this range: no fingerprint yet, and the attempts start at 1.
    if (known == 0)
        c.execute(
            QStringLiteral("INSERT INTO SV_EJRAN (ID_EJEC, IDX_MINI, IDX_MAXI, COD_EMPR, NUM_HILO, EST_RANG, "
                           "MEN_RANG, HUE_RANG, NUM_INTE, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (:EJEC, "
                           ":MINI, :MAXI, :EMPR, :HILO, 'C', NULL, NULL, 1, 'VELTRA', :AHORA, 'A')"),
            params);
    t.commit();
}

// The condition on a null HUE_RANG is what keeps the first value: later calls match no row and
// change nothing.
void RunRecord::keepFingerprint(db::Connection& c, int id, int first, const QString& fingerprint) {
    c.execute(
        QStringLiteral("UPDATE SV_EJRAN SET HUE_RANG = :HUEL WHERE ID_EJEC = :EJEC AND IDX_MINI = :MINI "
                       "AND HUE_RANG IS NULL"),
        {{QStringLiteral("HUEL"), FieldType::String, fingerprint},
         idParam(id),
         {QStringLiteral("MINI"), FieldType::Integer, first}});
}

// An empty message is stored as null, which erases the text of an earlier failure when the range
// ends well.
void RunRecord::endRange(db::Connection& c, int id, int first, QChar state, const QString& message) {
    c.execute(QStringLiteral("UPDATE SV_EJRAN SET EST_RANG = :ESTA, MEN_RANG = :MENS, ACT_HORA = :AHORA, "
                             "ACT_ESTA = 'M' WHERE ID_EJEC = :EJEC AND IDX_MINI = :MINI"),
              {{QStringLiteral("ESTA"), FieldType::FixedChar, QString(state)},
               {QStringLiteral("MENS"), FieldType::String, message.isEmpty() ? Variant() : Variant(message)},
               {QStringLiteral("AHORA"), FieldType::DateTime, now()},
               idParam(id),
               {QStringLiteral("MINI"), FieldType::Integer, first}});
}

// The order by first position is part of the contract: covered and settle walk the list once and
// would report false gaps without it.
QList<RunRange> RunRecord::ranges(db::Connection& c, int id) {
    const data::Packet p = c.select(
        QStringLiteral("SELECT IDX_MINI, IDX_MAXI, NUM_HILO, EST_RANG, MEN_RANG, HUE_RANG FROM SV_EJRAN "
                       "WHERE ID_EJEC = :EJEC ORDER BY IDX_MINI"),
        {idParam(id)});
    QList<RunRange> out;
    for (const VariantArray& r : p.rows)
        out << RunRange{r[0].toInt(), r[1].toInt(), r[2].toInt(), stateOf(r[3]), text(r[4]), text(r[5])};
    return out;
}

// Contracts already recorded for the run are skipped whatever their state. That keeps a retry from
// turning a mail already sent back into one not tried, which would send it twice.
void RunRecord::expectMails(db::Connection& c, int id, int company, int first, const QList<RunMail>& mails) {
    if (mails.isEmpty()) return;
    QSet<QString> known;
    for (const VariantArray& r :
         c.select(QStringLiteral("SELECT COD_EMPL, NRO_CONT FROM SV_EJCOR WHERE ID_EJEC = :EJEC"),
                  {idParam(id)})
             .rows)
        known.insert(ContractSelector::key(r[0].toDouble(), text(r[1])));
    db::Transaction t(c);
    const Variant at = now();
    for (const RunMail& m : mails) {
        if (known.contains(ContractSelector::key(m.codEmpl, m.nroCont))) continue;
        c.execute(
            QStringLiteral("INSERT INTO SV_EJCOR (ID_EJEC, COD_EMPL, NRO_CONT, COD_EMPR, IDX_MINI, EST_CORR, "
                           "RES_CORR, ARC_CORR, NOM_EMPL, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (:EJEC, "
                           ":EMPL, :CONT, :EMPR, :MINI, 'N', NULL, :ARCH, :NOMB, 'VELTRA', :AHORA, 'A')"),
            {idParam(id),
             {QStringLiteral("EMPL"), FieldType::Float, m.codEmpl},
             {QStringLiteral("CONT"), FieldType::String, m.nroCont},
             {QStringLiteral("EMPR"), FieldType::SmallInt, company},
             {QStringLiteral("MINI"), FieldType::Integer, first},
             {QStringLiteral("ARCH"), FieldType::String, m.file},
             {QStringLiteral("NOMB"), FieldType::String, m.nomEmpl.left(128)},
             {QStringLiteral("AHORA"), FieldType::DateTime, at}});
    }
    t.commit();
}

// Overwrites the state and the answer together, so marking a mail as being sent also clears the
// answer of an earlier refusal. The row must exist already, put there by expectMails; without it
// the update changes nothing and reports nothing.
void RunRecord::markMail(db::Connection& c, int id, double codEmpl, const QString& nroCont, QChar state,
                         const QString& answer) {
    c.execute(
        QStringLiteral("UPDATE SV_EJCOR SET EST_CORR = :ESTA, RES_CORR = :RESP, ACT_HORA = :AHORA, "
                       "ACT_ESTA = 'M' WHERE ID_EJEC = :EJEC AND COD_EMPL = :EMPL AND NRO_CONT = :CONT"),
        {{QStringLiteral("ESTA"), FieldType::FixedChar, QString(state)},
         {QStringLiteral("RESP"), FieldType::String, answer.isEmpty() ? Variant() : Variant(answer)},
         {QStringLiteral("AHORA"), FieldType::DateTime, now()},
         idParam(id),
         {QStringLiteral("EMPL"), FieldType::Float, codEmpl},
         {QStringLiteral("CONT"), FieldType::String, nroCont}});
}

QList<RunMail> RunRecord::mails(db::Connection& c, int id) {
    const data::Packet p = c.select(
        QStringLiteral(
            "SELECT COD_EMPL, NRO_CONT, NOM_EMPL, ARC_CORR, IDX_MINI, EST_CORR, RES_CORR FROM SV_EJCOR "
            "WHERE ID_EJEC = :EJEC ORDER BY IDX_MINI, COD_EMPL, NRO_CONT"),
        {idParam(id)});
    QList<RunMail> out;
    for (const VariantArray& r : p.rows)
        out << RunMail{r[0].toDouble(), text(r[1]).trimmed(), text(r[2]), text(r[3]),
                       r[4].toInt(),    stateOf(r[5]),        text(r[6])};
    return out;
}

// 'E' and 'S' are kSent and kSending. Both count, because a mail whose exchange was cut short may
// have arrived.
QSet<QString> RunRecord::sentMails(db::Connection& c, int id) {
    QSet<QString> out;
    for (const VariantArray& r :
         c.select(
              QStringLiteral(
                  "SELECT COD_EMPL, NRO_CONT FROM SV_EJCOR WHERE ID_EJEC = :EJEC AND EST_CORR IN ('E', 'S')"),
              {idParam(id)})
             .rows)
        out.insert(ContractSelector::key(r[0].toDouble(), text(r[1])));
    return out;
}

// Brings the rows of a run to a final state in one transaction: open ranges become failed, missing
// positions get rows of their own, and the run's state follows from what is left. Calling it again
// is harmless, since by then there are no open ranges or gaps to handle. A run that does not exist
// answers false, the same as nothing pending.
bool RunRecord::settle(db::Connection& c, int id) {
    const std::optional<RunInfo> run = find(c, id);
    if (!run) return false;
    db::Transaction t(c);
    // Unlike cutRanges this does not test the claims, so it must run when no worker of the run is
    // still at work; a live range would be marked failed under its worker.
    c.execute(QStringLiteral("UPDATE SV_EJRAN SET EST_RANG = 'F', MEN_RANG = :MENS WHERE ID_EJEC = :EJEC AND "
                             "EST_RANG = 'C'"),
              {{QStringLiteral("MENS"), FieldType::String,
                QStringLiteral("El rango no terminó: su hilo se detuvo antes de responder")},
               idParam(id)});
    // the positions between the reported ranges (and after the last) no worker ever asked for
    QList<RunRange> known = ranges(c, id);
    // The same walk as in covered, collecting the holes. With a total of 300 and ranges 1-100 and
    // 201-250, the loop finds 101-200 and the test after it adds 251-300.
    int next = 1;
    QList<QPair<int, int>> gaps;
    for (const RunRange& r : known) {
        if (r.first > next) gaps << qMakePair(next, r.first - 1);
        next = std::max(next, r.last + 1);
    }
    if (run->total >= next) gaps << qMakePair(next, run->total);
    for (const auto& [first, last] : gaps)
        c.execute(
            QStringLiteral("INSERT INTO SV_EJRAN (ID_EJEC, IDX_MINI, IDX_MAXI, COD_EMPR, NUM_HILO, EST_RANG, "
                           "MEN_RANG, HUE_RANG, NUM_INTE, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (:EJEC, "
                           ":MINI, :MAXI, :EMPR, 0, 'N', NULL, NULL, 0, 'VELTRA', :AHORA, 'A')"),
            {idParam(id),
             {QStringLiteral("MINI"), FieldType::Integer, first},
             {QStringLiteral("MAXI"), FieldType::Integer, last},
             {QStringLiteral("EMPR"), FieldType::SmallInt, run->company},
             {QStringLiteral("AHORA"), FieldType::DateTime, now()}});
    // Read again so that the gaps just inserted count as pending ranges.
    known = ranges(c, id);
    // Mailing can be passed as true for any run: a range not done already makes the run pending
    // through the first term, and once all are done only recorded mails count, of which a run
    // without mail rows has none.
    const bool pending = pendingRanges(known) > 0 || pendingMails(known, mails(c, id), true) > 0;
    setState(c, id, pending ? kPending : kComplete);
    t.commit();
    return pending;
}

QList<RunMail> RunRecord::unsure(const QList<RunMail>& mails) {
    QList<RunMail> out;
    for (const RunMail& m : mails)
        if (m.state == kSending) out << m;
    return out;
}

// Whatever is not done counts: failed, not started and still under way alike.
int RunRecord::pendingRanges(const QList<RunRange>& ranges) {
    return int(
        std::count_if(ranges.cbegin(), ranges.cend(), [](const RunRange& r) { return r.state != kDone; }));
}

// Adds the recorded mails still to be sent and an estimate for ranges that recorded none. A failed
// range 101-200 without mail rows adds 100; if it had recorded its mails, only those not sent
// would count. A finished range without mail rows adds nothing, as its contracts had no mail to
// send.
int RunRecord::pendingMails(const QList<RunRange>& ranges, const QList<RunMail>& mails, bool mailing) {
    if (!mailing) return 0;
    QSet<int> recorded;
    int pending = 0;
    for (const RunMail& m : mails) {
        recorded.insert(m.first);
        if (m.state != kSent && m.state != kSending) ++pending;
    }
    // a range that never reached its statements has none recorded: each of its rows is one
    for (const RunRange& r : ranges)
        if (r.state != kDone && !recorded.contains(r.first) && r.last >= r.first)
            pending += r.last - r.first + 1;
    return pending;
}

// Hashes what the statements of a range depend on, so that two equal results mean the data looked
// the same both times. Values are compared as text, so any change in their format, order or
// separators makes the fingerprints already stored differ from new ones.
QString RunRecord::fingerprint(db::Connection& c, const TabulationRequest& request, int company,
                               const QList<ContractRow>& contracts) {
    QCryptographicHash h(QCryptographicHash::Sha1);
    // The keys go in the order of the selection, so a contract added, removed or moved changes the
    // result even if no movement did.
    for (const ContractRow& r : contracts)
        h.addData(ContractSelector::key(r.codEmpl, r.nroCont).toUtf8() + '\n');
    // Without contracts there are no employee codes to bound the query, and the result is the hash
    // of empty input, still a valid value to compare.
    if (!contracts.isEmpty()) {
        // The query takes the whole span between the lowest and the highest code, so movements of
        // employees who lie between them but are not in the range count too. The period ends
        // before the day after fecFina, which takes in movements with a time of day on the last
        // date.
        double low = contracts.first().codEmpl, high = low;
        for (const ContractRow& r : contracts) {
            low = std::min(low, r.codEmpl);
            high = std::max(high, r.codEmpl);
        }
        // Every movement of the range's employees in the period, whatever its payroll type: an
        // added, removed or changed one moves the count, the sums or the last change. The table
        // name is one of the request's two fixed choices.
        const data::Packet p = c.select(
            QStringLiteral(
                "SELECT COUNT(*), MAX(ACT_HORA), CAST(SUM(CAST(ROUND(VAL_CONC * 100) AS BIGINT)) AS "
                "BIGINT), SUM(CAN_CONC), SUM(COD_CONC), MAX(FEC_ACUM) FROM %1 WHERE COD_EMPR = :EMPR "
                "AND COD_EMPL >= :DESDE AND COD_EMPL <= :HASTA AND FEC_ACUM >= :INIC AND FEC_ACUM < "
                ":SIGU")
                .arg(request.sourceTable()),
            {{QStringLiteral("EMPR"), FieldType::SmallInt, company},
             {QStringLiteral("DESDE"), FieldType::Float, low},
             {QStringLiteral("HASTA"), FieldType::Float, high},
             {QStringLiteral("INIC"), FieldType::DateTime, Variant::date(dt::fromQDate(request.fecInic))},
             {QStringLiteral("SIGU"), FieldType::DateTime,
              Variant::date(dt::fromQDate(request.fecFina.addDays(1)))}});
        // Each value becomes text with a fixed number of decimals, so equal data gives equal
        // bytes. The sums and maxima of no rows are null and become "-". The string branch takes
        // the date that SQLite answers as text. The closing '|' keeps neighbours apart: 1 and 23
        // would otherwise read like 12 and 3.
        for (const Variant& v : p.rows.value(0)) {
            QString part;
            if (v.isEmptyOrNull())
                part = QStringLiteral("-");
            else if (v.isString())
                part = v.toString();
            else if (v.type() == VarType::Date)
                part = QString::number(v.toDateTime(), 'f', 8);
            else
                part = QString::number(v.toDouble(), 'f', 4);
            h.addData(part.toUtf8() + '|');
        }
    }
    return QString::fromLatin1(h.result().toHex());
}

}  // namespace veltra::server::tabulation
