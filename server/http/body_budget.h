// The bytes that all request bodies being received or served may take together: each request
// takes what it stores and gives it back when it ends; a take beyond the budget fails, and the
// listener answers 503 with Retry-After instead of growing until the machine runs out. A part of
// it (the reserve) is kept for small bodies, logins among them: large bodies cannot take it.
// Thread-safe.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace veltra::server {

class BodyBudget {
  public:
    explicit BodyBudget(std::size_t bytes, std::size_t reserve = 0)
        : limit_(bytes), reserve_(std::min(reserve, bytes)) {}

    // `small`: the body may use the reserve.
    bool take(std::size_t n, bool small = true) {
        const std::size_t limit = small ? limit_ : limit_ - reserve_;
        std::size_t used = used_.load();
        do {
            if (n > limit || used > limit - n) return false;
        } while (!used_.compare_exchange_weak(used, used + n));
        return true;
    }
    void give(std::size_t n) { used_ -= n; }
    std::size_t used() const { return used_.load(); }

  private:
    const std::size_t limit_;
    const std::size_t reserve_;
    std::atomic<std::size_t> used_{0};
};

}  // namespace veltra::server
