// When a worker writes its progress into the run's registration row: once at least `every`
// items (the client's <%__PROGRESSBUFFER%>) are pending and at least kMinIntervalMs have passed
// since the last write (or since the worker began), so that a buffer of 1 does not turn every
// item into an UPDATE; the caller writes what is left at the end whatever the pacer says.
// One per worker, on its thread.
#pragma once

#include <QElapsedTimer>
#include <algorithm>

namespace veltra::server {

class ProgressPacer {
  public:
    // A few writes a second at most: the status display reads the row every few seconds.
    static constexpr qint64 kMinIntervalMs = 250;

    explicit ProgressPacer(int every, qint64 minIntervalMs = kMinIntervalMs)
        : every_(std::max(1, every)), minIntervalMs_(minIntervalMs) {
        clock_.start();
    }
    // Whether `pending` items are to be written now; when it answers true the clock starts again.
    bool due(int pending) {
        if (pending < every_ || clock_.elapsed() < minIntervalMs_) return false;
        clock_.restart();
        return true;
    }

  private:
    int every_;
    qint64 minIntervalMs_;
    QElapsedTimer clock_;
};

}  // namespace veltra::server
