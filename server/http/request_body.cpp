#include "server/http/request_body.h"

#include <zlib.h>

namespace veltra::server {

struct RequestBody::Inflater {
    z_stream z{};
    bool ended = false;
    Inflater() { inflateInit2(&z, 15 + 32); }  // zlib or gzip framing, told by the header
    ~Inflater() { inflateEnd(&z); }
};

RequestBody::RequestBody(BodyBudget& budget, std::size_t limit, bool compressed,
                         std::shared_ptr<BodyBudget> session, std::size_t smallBytes)
    : budget_(budget), session_(std::move(session)), limit_(limit), smallBytes_(smallBytes) {
    if (compressed) inflater_ = std::make_unique<Inflater>();
}

RequestBody::~RequestBody() {
    budget_.give(taken_);
    if (session_) session_->give(taken_);
}

RequestBody::Status RequestBody::store(const char* data, std::size_t n) {
    if (std::size_t(bytes_.size()) + n > limit_) return Status::TooLarge;
    if (std::size_t(bytes_.size()) + n > taken_) {
        // Taken in steps, so that a large body does not ask the budget for every packet.
        const std::size_t want = qMin(limit_, qMax(std::size_t(bytes_.size()) + n, 2 * taken_)) - taken_;
        if (session_ && !session_->take(want)) return Status::OverBudget;
        if (!budget_.take(want, taken_ + want <= smallBytes_)) {
            if (session_) session_->give(want);
            return Status::OverBudget;
        }
        taken_ += want;
    }
    bytes_.append(data, qsizetype(n));
    return Status::Ok;
}

RequestBody::Status RequestBody::add(const char* data, std::size_t n) {
    sent_ += n;
    if (status_ != Status::Ok) return status_;
    if (!inflater_) return status_ = store(data, n);
    Inflater& f = *inflater_;
    if (f.ended) return status_ = n ? Status::BadEncoding : Status::Ok;
    f.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    f.z.avail_in = uInt(n);
    char out[16384];
    while (f.z.avail_in > 0 && !f.ended) {
        f.z.next_out = reinterpret_cast<Bytef*>(out);
        f.z.avail_out = sizeof out;
        const int rc = inflate(&f.z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return status_ = Status::BadEncoding;
        const Status s = store(out, sizeof out - f.z.avail_out);
        if (s != Status::Ok) return status_ = s;
        if (rc == Z_STREAM_END) f.ended = true;
        if (rc == Z_BUF_ERROR && f.z.avail_out != 0) break;
    }
    if (f.ended && f.z.avail_in > 0) return status_ = Status::BadEncoding;
    return status_;
}

RequestBody::Status RequestBody::finish() {
    if (status_ == Status::Ok && inflater_ && !inflater_->ended) status_ = Status::BadEncoding;
    return status_;
}

}  // namespace veltra::server
