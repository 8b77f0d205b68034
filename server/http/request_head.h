// What the head of a POST /rpc says about its body, and whether the head alone already refuses
// it: a type other than application/cbor (415), an encoding other than deflate or gzip (415),
// Content-Length repeated with other values, not a number, or together with Transfer-Encoding
// (400: two readers could split the stream differently), a transfer coding other than chunked
// (400).
// Pure; thread-safe.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <cstdint>
#include <optional>

namespace veltra::server {

struct RequestHead {
    // Header names as sent (any case) with their values, in order.
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    int refusal = 0;  // an HTTP status, 0 when the head is sound
    QByteArray reason;
    std::optional<std::uint64_t> length;  // declared; none for a chunked body
    bool compressed = false;              // deflate or gzip
    QByteArray authorization;

    // `cbor`: a call of the wire, whose body must be CBOR (other routes take any type).
    static RequestHead check(const Headers& headers, bool cbor = true);
};

}  // namespace veltra::server
