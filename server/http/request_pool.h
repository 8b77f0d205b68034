// The threads that serve complete requests: jobs run in the order they came, each thread closes
// its database connections as it ends. Slow or idle clients never reach it; only requests whose
// head and body have arrived (and token checks before a large body) are queued.
// enqueue() from any thread; shutdown() once, from the controlling thread: it runs what is queued
// and waits for every thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace veltra::server {

class RequestPool {
  public:
    explicit RequestPool(int threads);
    ~RequestPool();  // shuts down
    RequestPool(const RequestPool&) = delete;
    RequestPool& operator=(const RequestPool&) = delete;

    void enqueue(std::function<void()> job);
    void shutdown();

  private:
    void work();

    std::vector<std::thread> threads_;
    std::deque<std::function<void()>> jobs_;
    std::condition_variable cond_;
    std::mutex mutex_;
    bool shutdown_ = false;
};

}  // namespace veltra::server
