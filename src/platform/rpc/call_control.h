// What the calls of one or more connections share so that another thread can act on them: abort()
// makes every call in progress fail at once and every later one fail at its start, until reset();
// and the connections note here when the server last answered them and how many of their calls
// got no answer at all (refused, cut, timed out, aborted). A connection has one of its own; a
// run's workers share one, so that the main thread can release them all together.
// Thread-safe: any thread may call any member while the connections' threads make their calls.
#pragma once

#include <QtGlobal>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace httplib {
class Client;
}

namespace veltra::rpc {

class CallControl {
  public:
    CallControl() = default;
    CallControl(const CallControl&) = delete;
    CallControl& operator=(const CallControl&) = delete;

    // May be repeated; a call that was just starting when it came may need a second one.
    void abort();
    void reset();
    bool aborted() const;

    // The monotonic clock every time here is read from, in milliseconds.
    static qint64 nowMs();
    // When the server last answered one of these calls (any answer, also an error); 0 before the
    // first one.
    qint64 lastAnswerMs() const { return lastAnswer_.load(std::memory_order_acquire); }
    // How many of these calls got no answer from the server.
    quint64 unansweredCalls() const { return unanswered_.load(std::memory_order_acquire); }

    // ---- for the transports ------------------------------------------------------------------
    // A client starts a call: false when aborted (the call must not start; it counts as
    // unanswered). Every successful begin is followed by end().
    bool begin(httplib::Client* client);
    void end(httplib::Client* client, bool answered);

  private:
    // inFlight_ lists the clients inside a call, for abort() to stop; guarded by mutex_.
    mutable std::mutex mutex_;
    bool aborted_ = false;
    std::vector<httplib::Client*> inFlight_;
    std::atomic<qint64> lastAnswer_{0};
    std::atomic<quint64> unanswered_{0};
};

}  // namespace veltra::rpc
