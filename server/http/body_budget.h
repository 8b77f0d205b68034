// The bytes that all request bodies being received or served may take together: each request
// takes what it stores and gives it back when it ends; a take beyond the budget fails, and the
// listener answers 503 with Retry-After instead of growing until the machine runs out.
// Thread-safe.
#pragma once

#include <atomic>
#include <cstddef>

namespace veltra::server {

class BodyBudget {
  public:
    explicit BodyBudget(std::size_t bytes) : limit_(bytes) {}

    bool take(std::size_t n) {
        std::size_t used = used_.load();
        do {
            if (n > limit_ || used > limit_ - n) return false;
        } while (!used_.compare_exchange_weak(used, used + n));
        return true;
    }
    void give(std::size_t n) { used_ -= n; }
    std::size_t used() const { return used_.load(); }

  private:
    const std::size_t limit_;
    std::atomic<std::size_t> used_{0};
};

}  // namespace veltra::server
