#include "server/tabulation/cancel_watch.h"

#include "platform/db/thread_connections.h"
#include "platform/error.h"
#include "server/generic/run_state.h"

namespace veltra::server::tabulation {

CancelWatch::CancelWatch(db::Connection& reader, const QString& databaseUrl, int run, int pollMs)
    : interrupt_(reader.interrupter()) {
    thread_ = std::thread([this, databaseUrl, run, pollMs] { watch(databaseUrl, run, pollMs); });
}

CancelWatch::~CancelWatch() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void CancelWatch::watch(QString databaseUrl, int run, int pollMs) {
    try {
        db::Connection& c = db::threadConnection(databaseUrl);
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (!fired_) {
                lock.unlock();
                const bool cancelled = RunState::cancelled(c, run);
                lock.lock();
                if (cancelled) fired_ = true;
            }
            // Sent again at every poll: a cancel that reaches PostgreSQL before the statement has
            // started is lost.
            if (fired_ && !stop_) {
                lock.unlock();
                interrupt_();
                lock.lock();
            }
            wake_.wait_for(lock, std::chrono::milliseconds(pollMs), [this] { return stop_; });
        }
    } catch (const Error&) {
        // without its connection the watch cannot see the mark; the run checks it between contracts
    }
    db::closeThreadConnections();
}

}  // namespace veltra::server::tabulation
