#include "server/xlsx/deflated.h"

#include "platform/error.h"

#include <zlib.h>

namespace veltra::server::xlsx {

Deflated Deflated::piece(QByteArrayView text, bool last, int level) {
    Deflated out;
    out.size = quint64(text.size());
    out.crc = quint32(crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), size_t(text.size())));
    z_stream z{};
    // negative window bits: raw deflate, no zlib header or trailer
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error(QStringLiteral("No se pudo iniciar la compresión"));
    // a piece that does not end the stream ends on a byte boundary (sync flush), so pieces join
    out.bytes.resize(qsizetype(deflateBound(&z, uLong(text.size())) + 16));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.bytes.data());
    z.avail_out = uInt(out.bytes.size());
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool done = last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0;
    out.bytes.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    if (!done) throw Error(QStringLiteral("No se pudo comprimir el documento (zlib %1)").arg(rc));
    return out;
}

Deflated Deflated::join(const std::vector<Deflated>& pieces) {
    Deflated out;
    qsizetype bytes = 0;
    for (const Deflated& p : pieces) bytes += p.bytes.size();
    out.bytes.reserve(bytes);
    for (const Deflated& p : pieces) {
        out.bytes += p.bytes;
        out.crc = quint32(crc32_combine64(out.crc, p.crc, z_off64_t(p.size)));
        out.size += p.size;
    }
    return out;
}

}  // namespace veltra::server::xlsx
