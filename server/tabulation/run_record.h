// What the database keeps about a tabulation run so that a run that failed in part can be finished
// later, by any server of the installation: the run (SV_EJECU: its folder, owner, company and what
// its workers were sent), each worker's range with its state and a fingerprint of its data at the
// first failure (SV_EJRAN), and, for a run with mail, each statement's mail (SV_EJCOR). The rows
// go with the run's folder (RunFolderStore removes them).
// Thread-safe: each call works on the connection it is given; a run's row is created under a lock
// of its folder.
#pragma once

#include "platform/db/connection.h"
#include "server/tabulation/pay_statement.h"
#include "server/tabulation/tabulation_request.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <optional>

namespace veltra::server::tabulation {

struct RunRange {
    int first = 0, last = 0, thread = 0;
    QChar state;  // kUnderWay, kDone, kFailed, kNotStarted
    QString message, fingerprint;
};

struct RunMail {
    double codEmpl = 0;
    QString nroCont, nomEmpl, file;  // file: relative to the run's folder
    int first = 0;                   // its range
    QChar state;                     // kSent, kRefused, kNotTried
    QString answer;
};

struct RunInfo {
    int id = 0;
    int company = 0;
    QString user, folder, program;
    int session = 0;  // RMT_IPRO: the form's session the workers worked for
    QString json, sql, selectionParams;
    int progressBuffer = 10;
    int total = 0;  // rows of the employee statement
    QChar state;    // kRunning, kPending, kComplete, kRetrying
};

class RunRecord {
  public:
    // kRetrying: a retry took the run; one that was cut short (its server stopped) leaves it so.
    static constexpr QChar kRunning = u'A', kPending = u'P', kComplete = u'T', kRetrying = u'R';
    static constexpr QChar kUnderWay = u'C', kDone = u'T', kFailed = u'F', kNotStarted = u'N';
    // kSending is marked before the SMTP exchange and replaced by its outcome: one left so is a mail
    // whose worker stopped during the exchange; the SMTP server may or may not have taken it, and
    // a mail is never sent twice, so a retry leaves it (pendingMails does not count it; unsure
    // lists it).
    static constexpr QChar kSent = u'E', kRefused = u'R', kNotTried = u'N', kSending = u'S';

    // The run of the folder, created for its first worker; answers its number.
    static int open(db::Connection& c, int company, const QString& user, const QString& program, int session,
                    const QString& folder, const QString& json, const QString& sql,
                    const QString& selectionParams, int progressBuffer, int total);
    static std::optional<RunInfo> find(db::Connection& c, int id);
    static std::optional<int> byFolder(db::Connection& c, const QString& folder);
    static void setState(db::Connection& c, int id, QChar state);

    // Held by a worker while its range is under way, taken before the range is marked so: on
    // PostgreSQL a session lock of the worker's connection, which any server of the installation
    // can test and which goes with a server that stops (its connections close), on SQLite (one
    // server) a mark of this process, gone with it. Unlike a heartbeat it does not take a worker
    // that is only slow or frozen for a gone one, whose later statements and mails would then
    // mix with its retry's.
    class Claim {
      public:
        Claim(db::Connection& c, int id, int first);
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

      private:
        db::Connection& c_;
        int id_, first_;
    };
    // The run's ranges under way whose worker is gone are failed; answers how many are still
    // under way with their worker.
    static int cutRanges(db::Connection& c, int id);
    // The form's session of the run is still open: its client may still send ranges or the close.
    static bool sessionOpen(db::Connection& c, int session);
    // Every position of the statement was handed to a worker.
    static bool covered(const QList<RunRange>& ranges, int total);

    // A worker begins its range (another attempt when the range is known).
    static void startRange(db::Connection& c, int id, int company, int thread, int first, int last);
    // Kept only the first time (its first failure): what a retry compares with.
    static void keepFingerprint(db::Connection& c, int id, int first, const QString& fingerprint);
    static void endRange(db::Connection& c, int id, int first, QChar state,
                         const QString& message = QString());
    static QList<RunRange> ranges(db::Connection& c, int id);

    // The range's statements whose mail is not recorded yet, as not tried.
    static void expectMails(db::Connection& c, int id, int company, int first, const QList<RunMail>& mails);
    static void markMail(db::Connection& c, int id, double codEmpl, const QString& nroCont, QChar state,
                         const QString& answer = QString());
    static QList<RunMail> mails(db::Connection& c, int id);
    // The contracts (ContractSelector::key) whose mail was sent, or may have been (kSending).
    static QSet<QString> sentMails(db::Connection& c, int id);
    // The mails whose worker stopped during their SMTP exchange (kSending), when no worker is at work.
    static QList<RunMail> unsure(const QList<RunMail>& mails);

    // The run's end: ranges still under way failed, the positions of the statement no worker
    // reported are ranges not started. Answers whether anything is pending (ranges or mails).
    static bool settle(db::Connection& c, int id);
    static int pendingRanges(const QList<RunRange>& ranges);
    static int pendingMails(const QList<RunRange>& ranges, const QList<RunMail>& mails, bool mailing);

    // The data a range's statements are made of: the range's contracts and the count, last change
    // and sums of their employees' movements of the period in the source table.
    static QString fingerprint(db::Connection& c, const TabulationRequest& request, int company,
                               const QList<ContractRow>& contracts);
};

}  // namespace veltra::server::tabulation
