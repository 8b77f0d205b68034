// Raw deflate data as a ZIP entry holds it, with the CRC and size of what it stands for. A long
// document is compressed as pieces, each alone and on any thread (no back-references across
// pieces: a little larger than one stream, many times faster on many cores), then joined.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace veltra::server::xlsx {

struct Deflated {
    QByteArray bytes;  // raw deflate blocks
    quint32 crc = 0;   // CRC-32 of the uncompressed text
    quint64 size = 0;  // bytes of the uncompressed text

    // One piece of a stream at zlib's level (1 fastest, 9 smallest); only the last piece ends
    // the stream. Raises veltra::Error on a zlib fault.
    static Deflated piece(QByteArrayView text, bool last, int level);
    // The pieces, in order, as one stream; the last of them must have been made `last`.
    static Deflated join(const std::vector<Deflated>& pieces);
};

}  // namespace veltra::server::xlsx
