/*
 * Keeps a process-wide table of the runs with workers going and publishes the smallest size in an
 * atomic. Creating a Worker enters its run, and destroying the last one removes it and wakes those
 * waiting in giveWay().
 */
#include "server/generic/run_precedence.h"

#include <atomic>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>

namespace veltra::server {

namespace {

struct Running {
    qint64 size = 0;
    int workers = 0;
};

std::mutex mutex;
std::condition_variable changed;
std::map<QString, Running> running;
// the smallest size running, kept beside the map so that the check of every item needs no lock
std::atomic<qint64> smallest{0};

// The caller must hold the mutex, as this walks the map.
void recompute() {
    qint64 s = std::numeric_limits<qint64>::max();
    for (const auto& [key, r] : running) s = std::min(s, r.size);
    smallest = running.empty() ? 0 : s;
}

}  // namespace

RunPrecedence::Worker::Worker(QString key, qint64 size)
    : key_(std::move(key)), size_(std::max<qint64>(0, size)) {
    const std::lock_guard g(mutex);
    Running& r = running[key_];
    // Workers of one run may give different sizes; the largest stands for the run.
    r.size = std::max(r.size, size_);
    ++r.workers;
    recompute();
}

RunPrecedence::Worker::~Worker() {
    {
        const std::lock_guard g(mutex);
        auto it = running.find(key_);
        if (it != running.end() && --it->second.workers <= 0) running.erase(it);
        recompute();
    }
    changed.notify_all();
}

bool RunPrecedence::Worker::due() const {
    const qint64 s = smallest.load(std::memory_order_relaxed);
    // With a ratio of 4, a worker of size 1000 yields to a run of 250 (250 * 4 = 1000) but not to
    // one of 251 (1004).
    return left_.count() > 0 && s > 0 && s * kRatio <= size_;
}

bool RunPrecedence::Worker::giveWay(const std::function<bool()>& stop) {
    const auto smaller = [this] {
        const qint64 s = smallest.load(std::memory_order_relaxed);
        return s > 0 && s * kRatio <= size_;
    };
    if (!due()) return false;
    const auto started = std::chrono::steady_clock::now();
    std::unique_lock g(mutex);
    while (smaller()) {
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        if (spent >= left_) break;
        // The wait is cut to 200 ms so that stop is asked even when no worker ends.
        changed.wait_for(g, std::min(left_ - spent, std::chrono::milliseconds(200)));
        if (stop) {
            // Released while stop runs, since a slow callback would otherwise block every Worker
            // being created or destroyed.
            g.unlock();
            const bool stopped = stop();
            g.lock();
            if (stopped) break;
        }
    }
    g.unlock();
    left_ -=
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    return true;
}

qint64 RunPrecedence::smallestRunning() {
    return smallest.load();
}

}  // namespace veltra::server
