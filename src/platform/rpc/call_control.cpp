#include "platform/rpc/call_control.h"

#include "platform/rpc/httplib_config.h"

#include <QElapsedTimer>
#include <algorithm>

namespace veltra::rpc {

qint64 CallControl::nowMs() {
    // QElapsedTimer reads the monotonic clock; its reference is the same for the whole process
    QElapsedTimer t;
    t.start();
    return t.msecsSinceReference();
}

void CallControl::abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
    // httplib's stop() shuts a socket in use down from any thread: the blocked read fails
    for (httplib::Client* c : inFlight_) c->stop();
}

void CallControl::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = false;
}

bool CallControl::aborted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return aborted_;
}

bool CallControl::begin(httplib::Client* client) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (aborted_) {
        unanswered_.fetch_add(1, std::memory_order_acq_rel);
        return false;
    }
    inFlight_.push_back(client);
    return true;
}

void CallControl::end(httplib::Client* client, bool answered) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = std::find(inFlight_.begin(), inFlight_.end(), client);
        if (it != inFlight_.end()) inFlight_.erase(it);
    }
    if (answered) {
        const qint64 now = nowMs();
        qint64 seen = lastAnswer_.load(std::memory_order_relaxed);
        while (seen < now && !lastAnswer_.compare_exchange_weak(seen, now, std::memory_order_release)) {
        }
    } else {
        unanswered_.fetch_add(1, std::memory_order_acq_rel);
    }
}

}  // namespace veltra::rpc
