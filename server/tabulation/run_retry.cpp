/*
 * Finishes a run that ended with ranges or mails pending. Both entry points first pass through
 * ownRun, which checks the caller, the company, the state and the folder; pending then only
 * reports counts, while retry does the work. retry takes a lock per run, settles what an
 * interrupted run left, compares fingerprints, runs each unfinished range again in this thread
 * with the parameters stored in the run's record, sends the mails left over from finished ranges,
 * and closes the folder. What is still pending is read back from the record at the end, not
 * deduced from the workers' answers.
 */
#include "server/tabulation/run_retry.h"

#include "platform/db/thread_connections.h"
#include "platform/error.h"
#include "protocol/packed_params.h"
#include "protocol/parameter_tags.h"
#include "protocol/run_retry.h"
#include "protocol/selection_params.h"
#include "server/tabulation/contract_selection.h"
#include "server/tabulation/error_line.h"
#include "server/tabulation/run_record.h"
#include "server/tabulation/statement_mailer.h"
#include "server/tabulation/tabulation_folder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <mutex>

namespace veltra::server::tabulation {

namespace {

namespace names = protocol::retry;

// A missing, empty or unreadable number becomes 0, which ownRun refuses with its own message.
int runOf(const VariantArray& input) {
    if (input.isEmpty() || input[0].isEmptyOrNull()) return 0;
    try {
        return input[0].toInt();
    } catch (const Error&) {
        return 0;
    }
}

// One retry of a run at a time, held by the retrying request: on PostgreSQL a session lock of its
// connection (shared by every server, gone with a server that stopped), on SQLite (one server) a
// mark of this process. A retry cut short leaves the run retrying, and the next retry takes it.
class RetryLock {
  public:
    // Does not wait: a second retry learns at once through held() that it came late. The
    // two-number form of the PostgreSQL lock has a key space apart from the single-number keys
    // that RunRecord uses, so they cannot collide.
    RetryLock(db::Connection& c, int id) : c_(c), id_(id) {
        if (c.engine() == db::Engine::PostgreSQL) {
            held_ = c.scalar(QStringLiteral("SELECT pg_try_advisory_lock(4716, :EJEC)"),
                             {{QStringLiteral("EJEC"), data::FieldType::Integer, id}})
                        .toBool();
        } else {
            const std::lock_guard<std::mutex> lock(mutex_);
            held_ = !taken_.contains(id);
            if (held_) taken_.insert(id);
        }
    }
    ~RetryLock() {
        // An object that did not get the lock must leave it alone, or on SQLite it would remove
        // the mark of the retry that holds it.
        if (!held_) return;
        if (c_.engine() == db::Engine::PostgreSQL) {
            // The error stays here because a destructor must not throw.
            try {
                c_.scalar(QStringLiteral("SELECT pg_advisory_unlock(4716, :EJEC)"),
                          {{QStringLiteral("EJEC"), data::FieldType::Integer, id_}});
            } catch (const Error&) {
                // a connection lost takes its locks with it
            }
        } else {
            const std::lock_guard<std::mutex> lock(mutex_);
            taken_.remove(id_);
        }
    }
    RetryLock(const RetryLock&) = delete;
    RetryLock& operator=(const RetryLock&) = delete;
    bool held() const { return held_; }

  private:
    db::Connection& c_;
    int id_;
    bool held_ = false;
    // Static, so that all requests of this process share one set of marks and one mutex.
    static inline std::mutex mutex_;
    static inline QSet<int> taken_;
};

// The run, when the caller may retry it; the refusal otherwise.
std::optional<RunInfo> ownRun(GenericContext& ctx, int id, QString& refusal) {
    // The checks go from the cheapest to the ones that touch ranges or the disk, and the first
    // that fails sets the refusal text. What is returned is a snapshot: its state may be out of
    // date by the time the caller holds the lock, which is why retry reads it again.
    if (id <= 0) {
        refusal = QStringLiteral("No se indicó el número del proceso a reintentar");
        return std::nullopt;
    }
    std::optional<RunInfo> run = RunRecord::find(ctx.connection(), id);
    if (!run) {
        refusal = QStringLiteral("No existe el proceso %1 en el servidor (o su carpeta ya se borró)").arg(id);
        return std::nullopt;
    }
    // The record holds the user in upper case, hence the comparison without case.
    if (run->user.compare(ctx.session.user.trimmed(), Qt::CaseInsensitive) != 0) {
        refusal = QStringLiteral("El proceso %1 es del usuario %2: solo él puede reintentarlo")
                      .arg(id)
                      .arg(run->user);
        return std::nullopt;
    }
    if (run->company != ctx.session.company) {
        refusal = QStringLiteral(
                      "El proceso %1 es de la empresa %2: inicie la sesión en esa empresa para reintentarlo")
                      .arg(id)
                      .arg(run->company);
        return std::nullopt;
    }
    if (run->state == RunRecord::kRunning || run->state == RunRecord::kRetrying) {
        // A run whose client or server stopped never gets its close: what its workers left is the
        // retry's, once none of them is at work and its client cannot send any more of it.
        const int live = RunRecord::cutRanges(ctx.connection(), id);
        // Ranges whose worker is gone have just been marked failed, so those counted here have a
        // worker that still holds its claim. Running one of them again would have two workers
        // writing the same statements.
        if (live > 0) {
            refusal = QStringLiteral(
                          "El proceso %1 tiene %2 rangos en curso en el servidor: espere a que terminen "
                          "para reintentarlo")
                          .arg(id)
                          .arg(live);
            return std::nullopt;
        }
        // Refused only while all three hold: the run never closed, some positions were not handed
        // out, and the client's session is open, so more ranges may still arrive. With 1-200
        // reported of 300 and an expired session the retry goes ahead. A run left retrying skips
        // this test, as its ranges were handed out by retry and not by a client.
        if (run->state == RunRecord::kRunning &&
            !RunRecord::covered(RunRecord::ranges(ctx.connection(), id), run->total) &&
            RunRecord::sessionOpen(ctx.connection(), run->session)) {
            refusal = QStringLiteral("El proceso %1 no ha terminado: espere a que termine para reintentarlo")
                          .arg(id);
            return std::nullopt;
        }
    }
    if (run->state == RunRecord::kComplete) {
        refusal =
            QStringLiteral("El proceso %1 terminó completo: no tiene rangos ni correos pendientes").arg(id);
        return std::nullopt;
    }
    if (!QDir(run->folder).exists()) {
        refusal = QStringLiteral("La carpeta del proceso %1 ya no está en el servidor").arg(id);
        return std::nullopt;
    }
    return run;
}

// Uses the separate reading database when one is configured and the request's own otherwise, in
// both cases read-only and with the denied columns.
db::Connection& readerOf(GenericContext& ctx, const TabulationEnvironment& env) {
    return db::threadConnection(env.readerUrl.isEmpty() ? ctx.databaseUrl() : env.readerUrl,
                                db::Access::ReadOnly, env.deniedColumns);
}

// The pending ranges whose data is not what their first attempt read. A range that never
// started has no fingerprint: nothing of it was read, so nothing of it can be mixed.
int changedRanges(GenericContext& ctx, const TabulationEnvironment& env, const RunInfo& run,
                  const QList<RunRange>& ranges) {
    // Rebuilds the selection from the stored request, company and parameters, so that the ranges
    // are cut from the same statement as in the first attempt.
    const TabulationRequest request = TabulationRequest::parse(run.json);
    SelectionScope scope;
    scope.company = run.company;
    scope.timeoutMs = env.statementTimeoutMs;
    if (!run.selectionParams.isEmpty())
        scope.selectionParams = protocol::decodeSelectionParams(run.selectionParams);
    // Running the employee statement is the costly part, so it is skipped when no pending range
    // has a fingerprint to compare.
    const bool any = std::any_of(ranges.cbegin(), ranges.cend(), [](const RunRange& r) {
        return r.state != RunRecord::kDone && !r.fingerprint.isEmpty();
    });
    if (!any) return 0;
    // the statement once, on its own: the run's shared selection is its workers' alone
    const SortedSelection all = ContractSelector::selectAll(readerOf(ctx, env), run.sql, request, scope);
    int changed = 0;
    for (const RunRange& r : ranges) {
        if (r.state == RunRecord::kDone || r.fingerprint.isEmpty()) continue;
        // Ranges are positions, not lists of contracts. If a new contract now sorts at position
        // 50, the range 101-200 starts with the one that used to be number 100, so its fingerprint
        // differs and it counts as changed, even though its own movements are the same.
        const ContractSelection now = ContractSelector::range(all, r.first, r.last);
        if (RunRecord::fingerprint(ctx.connection(), request, run.company, now.rows) != r.fingerprint)
            ++changed;
    }
    return changed;
}

// The defaults of -1 mean "not applicable": pending leaves them so and its answer has no such
// entries, while a retry reports them even when they are 0. Unsure mails are named only when there
// are some.
VariantArray counts(int ranges, int mails, int changed, const QString& folder, int retried = -1,
                    int mailed = -1, int unsure = 0) {
    QList<QPair<QString, Variant>> out{{names::kRanges, Variant(ranges)},
                                       {names::kMails, Variant(mails)},
                                       {names::kChanged, Variant(changed)},
                                       {names::kFolder, Variant(folder)}};
    if (unsure > 0) out << qMakePair(names::kUnsure, Variant(unsure));
    if (retried >= 0) out << qMakePair(names::kRetried, Variant(retried));
    if (mailed >= 0) out << qMakePair(names::kMailed, Variant(mailed));
    return protocol::SpecialParams::pack(out);
}

QString changedMessage(int changed, int pending, int id) {
    return QStringLiteral(
               "Los movimientos del período cambiaron desde el primer intento en %1 de los %2 rangos "
               "pendientes del proceso %3: reintentarlo mezclaría dos estados de la nómina en sus archivos")
        .arg(changed)
        .arg(pending)
        .arg(id);
}

}  // namespace

GenericResult RunRetry::pending(GenericContext& ctx, const VariantArray& input,
                                const TabulationEnvironment& env) {
    // Takes no retry lock and runs nothing, yet it can write: ownRun fails the abandoned ranges of
    // a run that looks unfinished.
    QString refusal;
    const std::optional<RunInfo> run = ownRun(ctx, runOf(input), refusal);
    if (!run) return GenericResult::failed(refusal);
    const QList<RunRange> ranges = RunRecord::ranges(ctx.connection(), run->id);
    const bool mailing = TabulationRequest::parse(run->json).envMail;
    // the comparison runs the employee statement: only when asked for
    const bool check = input.size() > 1 && !input[1].isEmptyOrNull() &&
                       input[1].toString().trimmed().compare(names::kCheckChanged, Qt::CaseInsensitive) == 0;
    return GenericResult::ok(
        counts(RunRecord::pendingRanges(ranges),
               RunRecord::pendingMails(ranges, RunRecord::mails(ctx.connection(), run->id), mailing),
               check ? changedRanges(ctx, env, *run, ranges) : 0, run->folder));
}

GenericResult RunRetry::retry(GenericContext& ctx, const VariantArray& input,
                              const TabulationEnvironment& env, const CloseFolder& close) {
    QString refusal;
    const std::optional<RunInfo> run = ownRun(ctx, runOf(input), refusal);
    if (!run) return GenericResult::failed(refusal);
    const bool allowChanged =
        input.size() > 1 && !input[1].isEmptyOrNull() &&
        input[1].toString().trimmed().compare(names::kAllowChanged, Qt::CaseInsensitive) == 0;
    db::Connection& c = ctx.connection();
    // Held until the function returns, including the mails and the close. It has to be a named
    // object: a temporary would release the lock at the end of this line.
    const RetryLock lock(c, run->id);
    if (!lock.held())
        return GenericResult::failed(QStringLiteral("El proceso %1 ya se está reintentando").arg(run->id));
    // what another retry may have finished meanwhile
    if (const std::optional<RunInfo> now = RunRecord::find(c, run->id);
        !now || now->state == RunRecord::kComplete)
        return GenericResult::failed(
            QStringLiteral("El proceso %1 terminó completo: no tiene rangos ni correos pendientes")
                .arg(run->id));
    // Past the check above the run exists, so the value can be used directly. The state is read
    // under the lock, because another retry may have settled the run since ownRun looked.
    if (const std::optional<RunInfo> now = RunRecord::find(c, run->id);
        now->state == RunRecord::kRunning || now->state == RunRecord::kRetrying) {
        // Tested once more, as a worker may have started a range between ownRun's check and the
        // lock.
        if (RunRecord::cutRanges(c, run->id) > 0)
            return GenericResult::failed(
                QStringLiteral("El proceso %1 tiene rangos en curso en el servidor: espere a que terminen "
                               "para reintentarlo")
                    .arg(run->id));
        // the close that never came: the positions no worker was given are ranges not started
        RunRecord::settle(c, run->id);
    }
    const TabulationRequest request = TabulationRequest::parse(run->json);
    // Taken after settle, so that it includes the positions nobody had started. This list is both
    // the work to do and, further down, the record of which ranges were done before this retry.
    const QList<RunRange> before = RunRecord::ranges(c, run->id);
    const int pendingBefore = RunRecord::pendingRanges(before);
    const int changed = changedRanges(ctx, env, *run, before);
    // The refusal comes before the run is marked and its folder touched, so the caller can look at
    // the counts and ask again with the changes allowed.
    if (changed > 0 && !allowChanged)
        return GenericResult::failed(
            changedMessage(changed, pendingBefore, run->id),
            counts(pendingBefore,
                   RunRecord::pendingMails(before, RunRecord::mails(c, run->id), request.envMail), changed,
                   run->folder));
    // From here on the run is in the hands of this retry. If the server stops, the state stays so
    // and ownRun lets a later retry take it.
    RunRecord::setState(c, run->id, RunRecord::kRetrying);
    // Works on copies, leaving the caller's context and environment as they were. The run number
    // is the session of the original run, and the folder is its folder, so the new files join the
    // old ones.
    GenericContext g = ctx;
    g.runNumber = run->session;
    TabulationEnvironment again = env;
    again.retryOf = run->id;
    again.folder = run->folder;
    // The mark goes before any worker writes into the folder again. A run that was never closed
    // has none, and the result is ignored for that reason.
    QFile::remove(QDir(run->folder).filePath(TabulationFolder::kClosedMark));

    QStringList problems;
    int retried = 0;
    // Counts sent and possibly sent mails alike; the difference between two calls gives what this
    // retry added.
    const auto sentCount = [&] { return int(RunRecord::sentMails(c, run->id).size()); };
    const int sentBefore = sentCount();
    try {
        // One range after another in this thread. Each gets the parameters a worker receives: the
        // stored request and statement, with its own limits.
        for (const RunRange& r : before) {
            if (r.state == RunRecord::kDone) continue;
            QList<QPair<QString, Variant>> named{{QStringLiteral("json"), Variant(run->json)}};
            if (!run->selectionParams.isEmpty())
                named << qMakePair(protocol::kSelectionParamsName, Variant(run->selectionParams));
            VariantArray worker = protocol::SpecialParams::pack(named);
            // Ranges that settle inserted for missing positions have thread 0; they run as thread
            // 1.
            protocol::SpecialParams::append(worker, ParamTag::ThreadId,
                                            QString::number(std::max(1, r.thread)));
            protocol::SpecialParams::append(worker, ParamTag::IdxMinimo, QString::number(r.first));
            protocol::SpecialParams::append(worker, ParamTag::IdxMaximo, QString::number(r.last));
            protocol::SpecialParams::append(worker, ParamTag::DebugMode, QStringLiteral("0"));
            protocol::SpecialParams::append(worker, ParamTag::Sql, run->sql);
            protocol::SpecialParams::append(worker, ParamTag::ProgressBuffer,
                                            QString::number(run->progressBuffer));
            // Counted before the run, so the figure means ranges attempted and not ranges that
            // succeeded.
            ++retried;
            // Caught for each range, so that one failure does not stop those after it. The text is
            // kept for the answer; whether the range is still pending is read from the record
            // later.
            try {
                const GenericResult r2 = TabulationRun::run(g, worker, again);
                if (r2.code != 0) problems << unaLinea(r2.error);
            } catch (const Error& e) {
                problems << unaLinea(e.message());
            }
        }
        // the mails of the ranges that were done before: their statements are in the folder
        QList<RunMail> left;
        // Read after the ranges have run, but tested against the list from before: mails of the
        // ranges just run again are left out, and only those of ranges that were already finished
        // remain.
        for (const RunMail& m : RunRecord::mails(c, run->id)) {
            if (m.state == RunRecord::kSent || m.state == RunRecord::kSending) continue;
            const bool rangeDone = std::any_of(before.cbegin(), before.cend(), [&](const RunRange& r) {
                return r.first == m.first && r.state == RunRecord::kDone;
            });
            if (rangeDone) left << m;
        }
        // The mailer and the addresses are prepared only when there is something to send and the
        // request asks for mail.
        if (!left.isEmpty() && request.envMail) {
            StatementMailer mailer(c, run->company, ctx.session.user, env.serverKey);
            mailer.loadAddresses(c, run->company);
            for (const RunMail& m : left) {
                // Marked before the exchange starts. If the server stops during it, the mail stays
                // as being sent and no later retry sends it again; marked afterwards, it would
                // look untried and could go out twice.
                RunRecord::markMail(c, run->id, m.codEmpl, m.nroCont, RunRecord::kSending);
                try {
                    mailer.send(m.codEmpl, m.nomEmpl, request.maiAsun, request.maiMens,
                                QDir(run->folder).filePath(m.file));
                } catch (const Error& e) {
                    // A refused mail is pending again and its reason is kept in the record. The
                    // loop goes on with the next one.
                    RunRecord::markMail(c, run->id, m.codEmpl, m.nroCont, RunRecord::kRefused,
                                        unaLinea(e.message()));
                    problems << unaLinea(e.message());
                    continue;
                }
                // Outside the inner try on purpose: if this update fails, the mail is out but
                // still marked as being sent, and must not be recorded as refused, because a later
                // retry would then send it again.
                RunRecord::markMail(c, run->id, m.codEmpl, m.nroCont, RunRecord::kSent);
            }
        }
        // Last, once the workers and mails are through. On this path retry does not set the run's
        // state again itself, so leaving the retrying state depends on what the callback does.
        close(g, run->session, run->folder);
    } catch (const Error& e) {
        // Takes the run out of the retrying state after an error that stopped the whole retry:
        // ranges left open become failed, and the run ends pending or complete by what its rows
        // say.
        RunRecord::settle(c, run->id);
        return GenericResult::failed(
            QStringLiteral("El reintento del proceso %1 falló: %2").arg(run->id).arg(e.message()));
    }

    // Read after the close, so the answer reflects the rows as they finally stand.
    const QList<RunRange> after = RunRecord::ranges(c, run->id);
    const QList<RunMail> mailsAfter = RunRecord::mails(c, run->id);
    const int rangesLeft = RunRecord::pendingRanges(after);
    const int mailsLeft = RunRecord::pendingMails(after, mailsAfter, request.envMail);
    // what the mail servers answered to the mails still pending
    for (const RunMail& m : mailsAfter)
        if (m.state == RunRecord::kRefused && !m.answer.isEmpty()) problems << m.answer;
    // Reported apart, since pendingMails does not count them: a retry can end well and still have
    // mails whose arrival is unknown.
    const int unsure = int(RunRecord::unsure(mailsAfter).size());
    // With 40 mails sent before and 55 now, the answer says 15 mailed.
    VariantArray out =
        counts(rangesLeft, mailsLeft, changed, run->folder, retried, sentCount() - sentBefore, unsure);
    protocol::SpecialParams::append(out, ParamTag::RegProc, QString::number(retried));
    // Success depends on what is left and not on the problems collected: a worker's error text is
    // dropped if nothing remains pending.
    if (rangesLeft == 0 && mailsLeft == 0) return GenericResult::ok(out);
    problems.removeDuplicates();
    // Repeated texts are removed first, so the limit applies to different ones: seven distinct
    // problems give the first five and "...".
    if (problems.size() > 5) problems = problems.mid(0, 5) << QStringLiteral("...");
    return GenericResult::failed(
        QStringLiteral("El reintento del proceso %1 dejó %2 rangos y %3 correos pendientes: %4")
            .arg(run->id)
            .arg(rangesLeft)
            .arg(mailsLeft)
            .arg(problems.join(QStringLiteral("; "))),
        out);
}

}  // namespace veltra::server::tabulation
