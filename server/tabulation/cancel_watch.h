// Watches a run's cancellation mark while one long reading call runs on the worker's thread: a
// thread of its own polls the mark on its own connection and, once the run is cancelled, ends the
// call through the reader's interrupter (sqlite3_interrupt, pg_cancel_backend), so that the first
// cancellation ends even a selection statement that is still executing.
// Create and destroy it on the thread that owns the reader; the destructor stops and joins the
// watching thread before the call's result is used.
#pragma once

#include "platform/db/connection.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace veltra::server::tabulation {

class CancelWatch {
  public:
    // `databaseUrl`: where the run's mark lives; `run`: the run's session number.
    CancelWatch(db::Connection& reader, const QString& databaseUrl, int run, int pollMs = 250);
    ~CancelWatch();
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;

    // The mark was seen and the call interrupted.
    bool fired() const { return fired_; }

  private:
    void watch(QString databaseUrl, int run, int pollMs);

    std::function<void()> interrupt_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

}  // namespace veltra::server::tabulation
