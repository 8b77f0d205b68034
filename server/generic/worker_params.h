// A worker's special parameters, read once from its input array: its run's session, its number,
// its range of records, its progress buffer, the debug mode and the selection statement. A number
// that is absent or unreadable stays empty, for the caller's own default.
// A plain value; read() is pure and thread-safe.
#pragma once

#include "platform/variant.h"

#include <QString>
#include <optional>

namespace veltra::server {

struct WorkerParams {
    std::optional<QString> sessionId;  // as sent: the caller checks it against its runs
    std::optional<int> thread, first, last, progressBuffer;
    bool debug = false;
    QString sql;  // the selection statement, blanks and line breaks kept; empty when none

    static WorkerParams read(const VariantArray& input);
};

}  // namespace veltra::server
