#include "platform/cbor/cbor_writer.h"

namespace veltra::cbor {

CborWriter& CborWriter::startArray(quint64 n) {
    w_.startArray(n);
    if (n == 0) {
        w_.endArray();
        return item();
    }
    open_.push_back({n, false});
    return *this;
}

CborWriter& CborWriter::startMap(quint64 n) {
    w_.startMap(n);
    if (n == 0) {
        w_.endMap();
        return item();
    }
    open_.push_back({2 * n, true});
    return *this;
}

CborWriter& CborWriter::item() {
    while (!open_.empty() && --open_.back().remaining == 0) {
        if (open_.back().map)
            w_.endMap();
        else
            w_.endArray();
        open_.pop_back();
    }
    return *this;
}

}  // namespace veltra::cbor
