// Runs of very different sizes on one server: while a run has workers going, the workers of a run
// many times its size give way between their items, so that a small run started beside a big
// one ends about as soon as alone (it holds the processors a short while; the big one loses that
// while and no more). Runs of like sizes never wait on each other. A worker gives way for a
// bounded time over its whole call, so a stream of small runs cannot hold a big one back for good.
// Thread-safe; the check a worker makes per item is one atomic read while no smaller run goes.
#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>

namespace veltra::server {

class RunPrecedence {
  public:
    // A run gives way to runs at most this fraction of its size.
    static constexpr qint64 kRatio = 4;
    // What one worker gives way for at most, over its call.
    static constexpr std::chrono::milliseconds kMaxWait{60000};

    // One worker of the run `key` (unique per server: the database and the run's number) of
    // `size` items, while it lives.
    class Worker {
      public:
        Worker(QString key, qint64 size);
        ~Worker();
        Worker(const Worker&) = delete;
        Worker& operator=(const Worker&) = delete;

        // Whether giveWay() would wait now.
        bool due() const;
        // Waits while a run of at most size / kRatio has workers going, until `stop` answers true
        // (looked at every few tenths of a second) or the worker's bound is spent. Whether it waited.
        bool giveWay(const std::function<bool()>& stop = {});

      private:
        QString key_;
        qint64 size_;
        std::chrono::milliseconds left_ = kMaxWait;
    };

    // The smallest size among the runs with workers going (0 when none), for tests and the log.
    static qint64 smallestRunning();
};

}  // namespace veltra::server
