// StallWatch: tells a run when the application server has stopped answering. It keeps the time of
// the server's last answer (any call of the run that the server answered: the status poll, the
// workers' calls) and says when the server has been silent for the stall time-out; a user who
// chooses to keep waiting is asked again only after another stall time-out, and a server that
// answers again starts the count afresh. It also derives from the stall time-out how short the
// status poll's calls must be and how often they must run, so that a server that answers is never
// taken for a silent one. Times are milliseconds of one monotonic clock (rpc::CallControl::nowMs).
// A plain value; used by the main thread of a run.
#pragma once

#include <QString>
#include <QtGlobal>

namespace veltra::process {

class StallWatch {
  public:
    static constexpr qint64 kEsperaPorOmision = 120000;

    explicit StallWatch(qint64 stallTimeoutMs = kEsperaPorOmision);

    qint64 stallTimeoutMs() const { return stall_; }
    // The run starts: counts as an answer.
    void start(qint64 nowMs);
    // The server answered at atMs; an answer older than the one kept changes nothing.
    void answered(qint64 atMs);
    // Silent for the stall time-out, counted from the last answer or from the last choice to keep
    // waiting, whichever came later.
    bool due(qint64 nowMs) const;
    // Whole seconds since the last answer.
    qint64 silentSeconds(qint64 nowMs) const;
    // The user keeps waiting: due() again after another stall time-out.
    void keepWaiting(qint64 nowMs);

    // The read time-out of a short call such as the status poll: an eighth of the stall time-out,
    // from 1 to 5 seconds. A poll may wait that long to connect and as long again to read, and the
    // watch is not looked at meanwhile.
    qint64 shortCallTimeoutMs() const;
    // The status poll's interval: the usual one, but at most a third of the stall time-out.
    int pollIntervalMs(int usualMs) const;
    // How often the run looks at the watch.
    int checkIntervalMs() const;

    // "El servidor no responde desde hace N s"
    static QString message(qint64 seconds);
    // The message, a full stop and, on a line of its own, "¿Desea seguir esperando?"
    static QString question(qint64 seconds);

  private:
    // lastAnswer_: the latest answer known; countFrom_: the later of it and the last keepWaiting.
    qint64 stall_;
    qint64 lastAnswer_ = 0;
    qint64 countFrom_ = 0;
};

}  // namespace veltra::process
