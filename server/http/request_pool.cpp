#include "server/http/request_pool.h"

#include "platform/db/thread_connections.h"
#include "server/http/event_log.h"

namespace veltra::server {

RequestPool::RequestPool(int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

RequestPool::~RequestPool() {
    shutdown();
}

void RequestPool::enqueue(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    cond_.notify_one();
}

void RequestPool::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (shutdown_ && threads_.empty()) return;
        shutdown_ = true;
    }
    cond_.notify_all();
    for (auto& t : threads_) t.join();
    threads_.clear();
}

void RequestPool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cond_.wait(lock, [&] { return !jobs_.empty() || shutdown_; });
            if (shutdown_ && jobs_.empty()) break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
        setLogSession(0);
        db::releaseThreadConnections();
    }
    db::closeThreadConnections();
}

}  // namespace veltra::server
