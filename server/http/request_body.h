// The body of one request as it arrives: stored up to a limit, expanded on the way when it came
// compressed (deflate or gzip), so that the limit counts what the call will decode. The bytes it
// stores are taken from the budget of all bodies and, for a call of a session, from that
// session's share of it; a small body may use the budget's reserve.
// One per request; used by the listener's event loop, then read by the request thread.
#pragma once

#include "server/http/body_budget.h"

#include <QByteArray>
#include <cstddef>
#include <memory>

namespace veltra::server {

class RequestBody {
  public:
    enum class Status { Ok, TooLarge, OverBudget, BadEncoding };

    RequestBody(BodyBudget& budget, std::size_t limit, bool compressed,
                std::shared_ptr<BodyBudget> session = nullptr, std::size_t smallBytes = 0);
    ~RequestBody();  // gives its bytes back
    RequestBody(const RequestBody&) = delete;
    RequestBody& operator=(const RequestBody&) = delete;

    // Takes `n` more bytes as sent. Once it answers something else than Ok, further bytes are only
    // counted (sent(): a client that goes on and on is cut off).
    Status add(const char* data, std::size_t n);
    Status finish();  // the compressed stream must have ended
    Status status() const { return status_; }
    std::size_t sent() const { return sent_; }
    std::size_t limit() const { return limit_; }
    const QByteArray& bytes() const { return bytes_; }

  private:
    Status store(const char* data, std::size_t n);

    BodyBudget& budget_;
    std::shared_ptr<BodyBudget> session_;
    std::size_t limit_;
    std::size_t smallBytes_;
    std::size_t taken_ = 0;
    std::size_t sent_ = 0;
    Status status_ = Status::Ok;
    QByteArray bytes_;
    struct Inflater;
    std::unique_ptr<Inflater> inflater_;
};

}  // namespace veltra::server
