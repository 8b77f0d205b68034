#include "server/http/request_head.h"

namespace veltra::server {

namespace {

bool named(const QByteArray& header, const char* name) {
    return header.compare(name, Qt::CaseInsensitive) == 0;
}

RequestHead refused(int status, const char* reason) {
    RequestHead h;
    h.refusal = status;
    h.reason = reason;
    return h;
}

}  // namespace

RequestHead RequestHead::check(const Headers& headers, bool cbor) {
    RequestHead h;
    QList<QByteArray> lengths;
    QByteArray type, encoding, transfer;
    bool hasTransfer = false;
    for (const auto& [name, value] : headers) {
        const QByteArray v = value.trimmed();
        if (named(name, "Content-Length"))
            lengths << v;
        else if (named(name, "Content-Type"))
            type = v;
        else if (named(name, "Content-Encoding"))
            encoding = v.toLower();
        else if (named(name, "Transfer-Encoding")) {
            hasTransfer = true;
            transfer = v.toLower();
        } else if (named(name, "Authorization"))
            h.authorization = v;
    }
    if (cbor && type.split(';').first().trimmed().toLower() != "application/cbor")
        return refused(415, "el cuerpo debe ser application/cbor");
    if (!encoding.isEmpty() && encoding != "identity" && encoding != "deflate" && encoding != "gzip")
        return refused(415, "codificación del cuerpo no admitida");
    h.compressed = encoding == "deflate" || encoding == "gzip";
    if (hasTransfer) {
        if (!lengths.isEmpty()) return refused(400, "Content-Length junto con Transfer-Encoding");
        if (transfer != "chunked") return refused(400, "Transfer-Encoding no admitido");
        return h;
    }
    for (const QByteArray& l : lengths) {
        if (l != lengths.first()) return refused(400, "Content-Length repetido con otro valor");
        bool ok = !l.isEmpty() && l.size() <= 19;
        for (char ch : l) ok = ok && ch >= '0' && ch <= '9';
        if (!ok) return refused(400, "Content-Length no válido");
    }
    h.length = lengths.isEmpty() ? 0 : lengths.first().toULongLong();
    return h;
}

}  // namespace veltra::server
